/*
 * Tests the catalog CSV package reader, the package writer and the money text helpers. PackageDir
 * writes a temporary package folder from a table of file bytes. Any of the six package files the
 * test does not give gets the default manifest or a header-only file, and Read hands the folder to
 * TMenuCatalogCsvParser::ReadPackage. ErrorOf turns the parser's exception into its message so
 * that fault cases compare plain strings. Reader tests feed the same rows in many byte layouts,
 * and a set of broken packages. Writer tests check exact bytes, the trip back through the reader,
 * and that a failed write leaves nothing behind.
 */
#include "catalog/menu_catalog_csv_parser.h"
#include "catalog/menu_catalog_csv_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace MenuCatalogImportTypes;

// The currency code is lower case and currency_display_decimals is "x", so reading this manifest
// also checks the reader's upper-casing and its fallback for the display decimals.
const char* const kManifest =
    "format_version,exported_at,store_profile_id,store_name,currency_code,currency_minor_unit,"
    "currency_display_decimals,import_mode_hint\r\n1,2026-12-01T10:00:00,store-1,Cafe,krw,0,x,merge_upsert";

// A package folder written byte for byte from a table of files; the files not
// given get a header row only.
class PackageDir {
 public:
  // The map is taken by value and try_emplace only adds a name that is absent, so a file the test
  // passes, even a null one, keeps its bytes and only the remaining files get defaults.
  explicit PackageDir(std::map<QString, QByteArray> files) {
    files.try_emplace(kManifestFile, kManifest);
    files.try_emplace(kCategoriesFile, "category_code,name");
    files.try_emplace(kMenusFile, "menu_code,name");
    files.try_emplace(kOptionGroupsFile, "group_code,name");
    files.try_emplace(kOptionItemsFile, "group_code,item_code");
    files.try_emplace(kMenuOptionLinksFile, "menu_code,group_code");
    for (const auto& [name, bytes] : files) {
      // A null QByteArray is not the same as an empty one: empty writes a zero-byte file, which
      // the reader refuses as having no header, while null writes no file and gives the "not
      // found" error.
      if (bytes.isNull()) continue;  // a file left out on purpose
      QFile f(dir_.filePath(name));
      // A failed open is reported, but the loop still goes on to the remaining files.
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
  }
  QString Path() const { return dir_.path(); }
  TMenuCatalogImportPackage Read() const { return TMenuCatalogCsvParser::ReadPackage(Path()); }

 private:
  // QTemporaryDir deletes the folder and everything in it when the PackageDir goes away, so no
  // case sees another case's files.
  QTemporaryDir dir_;
};

// A read that succeeds returns "<no error>", so a case that expected a message fails with a
// readable difference.
std::string ErrorOf(const std::map<QString, QByteArray>& files) {
  PackageDir dir(files);
  try {
    dir.Read();
  } catch (const EMenuCatalogCsvException& e) {
    return e.Message().toStdString();
  }
  return "<no error>";
}

// Each category becomes "row:code:name". RowNumber counts records with the header as 1 and skips
// comment and blank rows. In the comment-first variant below, COFFEE is still row 2 and TEA, whose
// quoted name spans two lines, is row 3.
QStringList Names(const TMenuCatalogImportPackage& p) {
  QStringList names;
  for (const auto& c : p.Categories) names << QStringLiteral("%1:%2:%3").arg(c.RowRef.RowNumber).arg(c.CategoryCode, c.Name);
  return names;
}

// Each variant must give the same list. The variants cover a BOM, three line-end styles, and
// comment, blank or all-empty rows before the header and between rows. They also cover headers
// matched after trimming and case-folding with unknown columns ignored, a repeated column where
// the later one wins, and a name in decomposed jamo that must equal the composed expected text. A
// final line break is optional, and doubled quotes inside a quoted field read as one quote.
TEST(CsvPackageReader, LineEndsBomQuotingCommentsAndColumnOrderAllReadTheSameRows) {
  const QStringList expected = {"2:COFFEE:커피", "3:TEA:Tea, \"hot\"\nand cold"};
  const std::map<std::string, QByteArray> variants = {
      {"CR LF with BOM", "\xEF\xBB\xBF" "category_code,name\r\nCOFFEE,커피\r\nTEA,\"Tea, \"\"hot\"\"\nand cold\""},
      {"LF only", "category_code,name\nCOFFEE,커피\nTEA,\"Tea, \"\"hot\"\"\nand cold\"\n"},
      {"CR only", "category_code,name\rCOFFEE,커피\rTEA,\"Tea, \"\"hot\"\"\nand cold\""},
      {"comment and blank rows first", "# exported by hand\r\n\r\n,,\r\ncategory_code,name\r\nCOFFEE,커피\r\n"
                                       "# a note between rows\r\nTEA,\"Tea, \"\"hot\"\"\nand cold\""},
      {"other column order, padded header", " Name , CATEGORY_CODE ,extra\r\n커피,COFFEE,x\r\n"
                                             "\"Tea, \"\"hot\"\"\nand cold\",TEA,y"},
      {"duplicated header: the later wins", "category_code,name,name\r\nCOFFEE,old,커피\r\nTEA,old,"
                                             "\"Tea, \"\"hot\"\"\nand cold\""},
      {"decomposed Hangul", "category_code,name\r\nCOFFEE,\xE1\x84\x8F\xE1\x85\xA5\xE1\x84\x91\xE1\x85\xB5\r\n"
                            "TEA,\"Tea, \"\"hot\"\"\nand cold\""},
  };
  // The label is streamed into the failure, so a mismatch names its variant.
  for (const auto& [label, bytes] : variants) {
    PackageDir dir({{kCategoriesFile, bytes}});
    EXPECT_EQ(Names(dir.Read()), expected) << label;
  }
}

TEST(CsvPackageReader, ARowWithABlankFirstCellIsKeptForTheValidator) {
  // Row 2 has a blank first cell and row 3 has no menu_code, yet both are kept. " ,," holds only
  // blanks and whitespace and is dropped, so two menus remain.
  PackageDir dir({{kMenusFile, "description,menu_code,name\r\n,LATTE,Latte\r\nnice,,Mocha\r\n ,,\r\n"}});
  const TMenuCatalogImportPackage p = dir.Read();
  ASSERT_EQ(p.Menus.size(), 2u);
  EXPECT_EQ(p.Menus[0].MenuCode, "LATTE");
  EXPECT_EQ(p.Menus[1].Name, "Mocha");
  EXPECT_EQ(p.Menus[1].MenuCode, "");
  EXPECT_EQ(p.Menus[1].RowRef.RowNumber, 3);
  EXPECT_EQ(p.Menus[0].BasePrice, "");  // a missing column reads blank
}

TEST(CsvPackageReader, ManifestIsReadWithItsDefaults) {
  PackageDir dir({});
  const TMenuCatalogImportManifest m = dir.Read().Manifest;
  EXPECT_EQ(m.FormatVersion, 1);
  // "krw" in kManifest comes back upper-cased.
  EXPECT_EQ(m.CurrencyCode, "KRW");
  EXPECT_EQ(m.CurrencyMinorUnit, 0);
  EXPECT_EQ(m.CurrencyDisplayDecimals, 0);  // "x" falls back to the minor unit
  EXPECT_EQ(m.StoreProfileId, "store-1");
}

TEST(CsvPackageReader, PackageFaultsAreRefusedWithTheirMessages) {
  // The header has no store_name or display-decimals column. The cases below still expect no
  // complaint about them, only about the cells that are present.
  const QByteArray header = "format_version,exported_at,store_profile_id,currency_code,currency_minor_unit\r\n";
  struct Case {
    std::map<QString, QByteArray> files;
    std::string message;
  };
  // Each case replaces a single file and keeps the defaults for the rest, so every message comes
  // from the one fault put in it.
  const Case cases[] = {
      {{{kManifestFile, header}}, "manifest.csv must contain a header row and one data row"},
      {{{kManifestFile, header + "v1,x,s,KRW,0"}}, "manifest.csv: invalid format_version"},
      {{{kManifestFile, header + "2,x,s,KRW,0"}}, "Unsupported format_version 2 (expected 1)"},
      {{{kManifestFile, header + "1,x,s,KRW,two"}}, "manifest.csv: invalid currency_minor_unit"},
      {{{kManifestFile, header + "1,x,s,KRW,30"}}, "manifest.csv line 2: currency_minor_unit must be between 0 and 3, not 30."},
      // The line is the file's own, comment and blank lines included.
      {{{kManifestFile, "# exported by hand\r\n" + header + "\r\n1,x,s,KRW,-1"}},
       "manifest.csv line 4: currency_minor_unit must be between 0 and 3, not -1."},
      {{{kManifestFile, header + "1,,s,KRW,0"}}, "manifest.csv: exported_at is required"},
      {{{kManifestFile, header + "1,x,,KRW,0"}}, "manifest.csv: store_profile_id is required"},
      {{{kManifestFile, header + "1,x,s,,0"}}, "manifest.csv: currency_code is required"},
      {{{kMenusFile, "# only a comment\r\n\r\n"}}, "menus.csv must contain a header row"},
      {{{kOptionItemsFile, ""}}, "option_items.csv must contain a header row"},
      {{{kCategoriesFile, "category_code,name\r\nA,\"Coffee\r\nB,Tea\r\nC,Juice"}},
       "categories.csv line 2: a quoted field is never closed."},
      // "아메리카노" as a spreadsheet's plain CSV save writes it in CP949.
      {{{kMenusFile, "menu_code,name\r\nA,Latte\r\nB,\xBE\xC6\xB8\xDE\xB8\xAE\xC4\xAB\xB3\xEB"}},
       "menus.csv line 3: the text is not UTF-8. Save the file as \"CSV UTF-8\" and import again."},
  };
  // The expected message is streamed as the trace, to tell the cases apart.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.files), c.message) << c.message;
}

TEST(CsvPackageReader, MissingFilesAndFolder) {
  PackageDir dir({{kMenuOptionLinksFile, QByteArray()}});
  // rfind with position 0 is a starts-with test: the rest of the message is a temporary path that
  // changes on each run.
  EXPECT_EQ(ErrorOf({{kMenuOptionLinksFile, QByteArray()}}).rfind("menu_option_links.csv not found: ", 0), 0u);
  EXPECT_THROW(TMenuCatalogCsvParser::ReadPackage(dir.Path() + "/nope"), EMenuCatalogCsvException);
  // The kitchen printer list is optional.
  EXPECT_TRUE(PackageDir({}).Read().KitchenPrinters.empty());
}

TEST(CsvPackageReader, AFileLargerThanTheCapIsRefusedBeforeReading) {
  PackageDir dir({});
  QFile f(QDir(dir.Path()).filePath(kMenusFile));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // resize grows the file to one byte over kMaxFileBytes without writing content. The refusal must
  // therefore come from the size check, not from parsing.
  ASSERT_TRUE(f.resize(kMaxFileBytes + 1));
  f.close();
  EXPECT_THROW(dir.Read(), EMenuCatalogCsvException);
}

// The package is built to stress quoting. The store name holds a comma and quotes, the menu
// description holds CR LF and quotes, and the option item has only its group code with every other
// cell blank.
TMenuCatalogImportPackage SamplePackage() {
  TMenuCatalogImportPackage p;
  p.Manifest = {1, "2026-12-01T10:00:00", "store-1", "카페, \"본점\"", "KRW", 0, 0, "merge_upsert"};
  p.Categories.push_back({{}, "COFFEE", "커피", "1", "true", "", ""});
  TMenuCatalogImportMenuRow menu;
  menu.MenuCode = "LATTE";
  menu.Name = "Latte, large";
  menu.Description = "line one\r\nline \"two\"";
  menu.BasePrice = "4500";
  p.Menus.push_back(menu);
  p.OptionItems.push_back({{}, "SIZE", "", "", "", "", "", ""});
  return p;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  // A missing file yields "<missing>", so it never compares equal to an expected empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A file with no rows is its BOM and header alone. Empty trailing cells are written as ",,". Only
// cells with a comma or quote are quoted, with inner quotes doubled, and no file ends in a line
// break.
TEST(CsvPackageWriter, WritesBomCrLfMinimalQuotingAndNoFinalLineBreak) {
  QTemporaryDir root;
  const QString folder = root.filePath("pkg");
  TMenuCatalogCsvWriter::WritePackage(folder, SamplePackage());
  EXPECT_EQ(FileBytes(folder + "/categories.csv"),
            "\xEF\xBB\xBF" "category_code,name,sort_order,is_active,default_tax_treatment,kitchen_printer_profile_code"
            "\r\nCOFFEE,커피,1,true,,");
  EXPECT_EQ(FileBytes(folder + "/option_groups.csv"),
            "\xEF\xBB\xBF" "group_code,name,selection_type,min_select_count,max_select_count,allow_duplicate,"
            "sort_order,is_active");
  EXPECT_TRUE(FileBytes(folder + "/manifest.csv").endsWith("\r\n1,2026-12-01T10:00:00,store-1,\"카페, \"\"본점\"\"\",KRW,0,0,merge_upsert"));
  // With no kitchen printers in the package, the lookup file is not written at all.
  EXPECT_FALSE(QFile::exists(folder + "/kitchen_printers_lookup.csv"));
  const QByteArray readme = FileBytes(folder + "/README.txt");
  EXPECT_TRUE(readme.startsWith("\xEF\xBB\xBFVelto-POS AI Menu Catalog CSV Package\r\nformat_version=1\r\n"));
  EXPECT_TRUE(readme.endsWith("Do not remove header rows.\r\nSave as UTF-8 CSV if editing in Excel."));
  // Fifteen CR LF separators and no final line break mean the README has sixteen lines.
  EXPECT_EQ(readme.count("\r\n"), 15);
  // Nothing but the package is left beside it.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"pkg"});
}

TEST(CsvPackageWriter, WrittenPackageReadsBackCellForCell) {
  QTemporaryDir root;
  const TMenuCatalogImportPackage written = SamplePackage();
  TMenuCatalogCsvWriter::WritePackage(root.path(), written);  // an existing folder: files replaced in it
  // The description comes back with its CR LF inside the field, so line breaks in quoted cells are
  // not rewritten on the way out or in.
  const TMenuCatalogImportPackage read = TMenuCatalogCsvParser::ReadPackage(root.path());
  EXPECT_EQ(read.Manifest.StoreName, written.Manifest.StoreName);
  ASSERT_EQ(read.Menus.size(), 1u);
  EXPECT_EQ(read.Menus[0].Name, "Latte, large");
  EXPECT_EQ(read.Menus[0].Description, "line one\r\nline \"two\"");
  ASSERT_EQ(read.Categories.size(), 1u);
  EXPECT_EQ(read.Categories[0].Name, "커피");
  // A row holding only its key survives the trip as well.
  ASSERT_EQ(read.OptionItems.size(), 1u);
  EXPECT_EQ(read.OptionItems[0].GroupCode, "SIZE");
}

// Two failures are covered: a parent path that is a file, and a target name already taken by a
// file.
TEST(CsvPackageWriter, AFailedWriteLeavesNoFolderBehind) {
  QTemporaryDir root;
  // A file where the package's parent folder should be: nothing can be created.
  QFile blocker(root.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_ANY_THROW(TMenuCatalogCsvWriter::WritePackage(root.filePath("blocked/pkg"), SamplePackage()));
  // A target that cannot take the package (a file of that name): the staged
  // files are removed again and the file is left as it was.
  const QString target = root.filePath("taken");
  QFile taken(target);
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("keep");
  taken.close();
  EXPECT_ANY_THROW(TMenuCatalogCsvWriter::WritePackage(target, SamplePackage()));
  // The writer must not touch the file it could not replace: its bytes are still "keep".
  EXPECT_EQ(FileBytes(target), "keep");
  // Only the two files the test made remain; nothing staged by either failed write is left.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"blocked", "taken"}));
}

TEST(CsvMoneyText, FormatsAndParsesMajorUnits) {
  // FormatMoneyText places the point the given number of digits from the right and pads with
  // zeros, so 5 with 2 digits is "0.05". With 0 digits it prints a plain integer.
  EXPECT_EQ(FormatMoneyText(2, 12345), "123.45");
  EXPECT_EQ(FormatMoneyText(2, 5), "0.05");
  EXPECT_EQ(FormatMoneyText(2, -5), "-0.05");
  EXPECT_EQ(FormatMoneyText(2, 0), "0.00");
  EXPECT_EQ(FormatMoneyText(0, 4500), "4500");
  EXPECT_EQ(FormatMoneyText(0, -120), "-120");
  // INT64_MIN has no positive int64 counterpart. The expected text shows every digit, with the
  // last three after the point.
  EXPECT_EQ(FormatMoneyText(3, INT64_MIN), "-9223372036854775.808");

  struct Case {
    const char* text;
    int digits;
    bool ok;
    std::int64_t amount;
  };
  const Case cases[] = {
      {"45", 2, true, 4500},      {"45.5", 2, true, 4550},   {"1 234.5", 2, true, 123450},
      {".5", 2, true, 50},        {"-3", 2, true, -300},     {"4,500", 2, true, 450000},
      {"4,500", 0, true, 4500},   {"1,234.50", 2, true, 123450},
      // "," is never a decimal point: "45,50" is a misgrouped number, not 45.50.
      {"45,50", 2, false, 0},     {"1,5", 2, false, 0},
      // More fraction digits than the currency has are refused, not cut.
      {"0.129", 2, false, 0},     {"45.999", 2, false, 0},   {"1.0", 0, false, 0},
      // An empty fraction is the whole number where the currency has minor digits.
      {"1.", 2, true, 100},       {"1.", 3, true, 1000},     {"-1.", 2, true, -100},
      {"1,234.", 2, true, 123400}, {"1.", 0, false, 0},      {"1..", 2, false, 0},
      {".", 2, false, 0},         {"-.", 2, false, 0},
      {"1.2.3", 2, false, 0},     {"abc", 2, false, 0},      {"", 2, false, 0},
      {"-", 2, false, 0},         {"KRW 45", 0, false, 0},   {"45", 4, false, 0},
      {"45", -1, false, 0},       {"92233720368547758.07", 2, true, INT64_MAX},
      {"92233720368547758.08", 2, false, 0}, {"99999999999999999999", 0, false, 0},
  };
  for (const Case& c : cases) {
    // The preset -1 shows that the parser writes the amount in every case: each refused text
    // expects 0.
    std::int64_t amount = -1;
    // 92233720368547758.07 at 2 digits is exactly INT64_MAX in minor units, so .08 overflows and
    // is refused. Digits outside 0 to 3 are refused whatever the text.
    EXPECT_EQ(TryParseMoneyText(QString::fromUtf8(c.text), c.digits, amount), c.ok) << c.text << " / " << c.digits;
    EXPECT_EQ(amount, c.amount) << c.text << " / " << c.digits;
  }
}

}  // namespace
