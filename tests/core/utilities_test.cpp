/*
 * Tests small shared helpers: version parsing and ordering in AppVersion, SHA-256 digests and
 * UTF-8 text files in AppFileUtils, CSV quoting and parsing in AppCsvUtils, and query strings in
 * AppUrlUtils. Several tests check an ordering over every pair and triple of their inputs rather
 * than single cases, so a rule added to one comparison cannot break consistency unnoticed. Reading
 * errors arrive as AppError naming the file and line.
 */
#include "core/app_csv_utils.h"
#include "core/app_error.h"
#include "core/app_file_utils.h"
#include "core/app_url_utils.h"
#include "core/app_version.h"

#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------------ versions

TEST(AppVersionTest, ParsesThreeWholeNumbersAndAPreRelease) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t major, minor, patch;
    const char* pre;
  };
  // A version is exactly three whole numbers, after an optional v or V and surrounding blanks.
  // Everything after the hyphen that follows them is the pre-release, further hyphens included, as
  // in "rc-1". Two or four parts, an empty, signed or non-digit part, and a number too big for 64
  // bits are all refused.
  const Case cases[] = {
      {"1.2.3", true, 1, 2, 3, ""},
      {" v1.2.3-beta.2 ", true, 1, 2, 3, "beta.2"},
      {"V10.0.7-rc-1", true, 10, 0, 7, "rc-1"},
      {"v0.6.0-beta", true, 0, 6, 0, "beta"},
      {"1.2", false, 0, 0, 0, ""},
      {"1.2.3.4", false, 0, 0, 0, ""},
      {"1..3", false, 0, 0, 0, ""},
      {"1.2.x", false, 0, 0, 0, ""},
      {".1.2", false, 0, 0, 0, ""},
      {"1.-2.3", false, 0, 0, 0, ""},
      {"1.2.99999999999999999999", false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TVersionParts parts;
    ASSERT_EQ(AppVersion::TryParseVersion(QString::fromLatin1(c.text), parts), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(parts.Major, c.major) << c.text;
    EXPECT_EQ(parts.Minor, c.minor) << c.text;
    EXPECT_EQ(parts.Patch, c.patch) << c.text;
    EXPECT_EQ(parts.PreRelease, QString::fromLatin1(c.pre)) << c.text;
  }
  // CurrentAppVersion is pinned to a text that parses as 0.6.0 with pre-release beta.
  EXPECT_EQ(AppVersion::CurrentAppVersion(), QStringLiteral("v0.6.0-beta"));
}

TEST(AppVersionTest, ComparesReleasesAndPreReleases) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Each case is checked both ways. A release ranks above its pre-release, and a shorter
  // identifier list ranks below a longer one it starts. Numeric identifiers compare by value (2 <
  // 10) and rank below words, letters compare without case, and "01" equals "1", so "z" against
  // "a" decides the last case. Texts that do not parse, such as "latest" and "1.2", compare as
  // text without case.
  const Case cases[] = {
      {"v1.2.3", "1.2.3", 0},
      {"1.2.3", "1.2.3-beta", 1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3-alpha.2", "1.2.3-alpha.10", -1},
      {"1.2.3-1", "1.2.3-alpha", -1},
      {"1.2.10", "1.2.9", 1},
      {"2.0.0", "10.0.0", -1},
      {"Latest", "latest", 0},
      {"latest", "1.2", 1},
      {"1.2.3-beta", "1.2.3-BETA", 0},
      {"1.2.3-Beta.2", "1.2.3-beta.10", -1},
      {"1.2.3-alpha.01.z", "1.2.3-alpha.1.a", 1},
  };
  for (const Case& c : cases) {
    const QString a = QString::fromLatin1(c.a);
    const QString b = QString::fromLatin1(c.b);
    EXPECT_EQ(AppVersion::CompareVersions(a, b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(AppVersion::CompareVersions(b, a), -c.expected) << c.b << " vs " << c.a;
  }
}

// Antisymmetry and transitivity are checked over all 6859 ordered triples of these 19 identifiers.
// They include the empty one, leading zeros, mixed case and a number beyond 64 bits.
TEST(AppVersionTest, PreReleaseComparisonIsAConsistentOrder) {
  const char* const ids[] = {"",        "alpha",   "Alpha",  "alpha.1", "ALPHA.1", "alpha.01", "alpha.2",
                             "alpha.10", "alpha.b", "beta",  "BETA.2",  "1",       "01",       "2",
                             "rc",       "rc.1",    "rc.1.x", "rc.1.Y", "9999999999999999999999"};
  for (const char* x : ids)
    for (const char* y : ids) {
      const int xy = AppVersion::ComparePreRelease(QString::fromLatin1(x), QString::fromLatin1(y));
      ASSERT_EQ(xy, -AppVersion::ComparePreRelease(QString::fromLatin1(y), QString::fromLatin1(x))) << x << " / " << y;
      for (const char* z : ids) {
        const int yz = AppVersion::ComparePreRelease(QString::fromLatin1(y), QString::fromLatin1(z));
        const int xz = AppVersion::ComparePreRelease(QString::fromLatin1(x), QString::fromLatin1(z));
        if (xy <= 0 && yz <= 0) {
          ASSERT_LE(xz, 0) << x << " <= " << y << " <= " << z;
        }
        if (xy == 0 && yz == 0) {
          ASSERT_EQ(xz, 0) << x << " = " << y << " = " << z;
        }
      }
    }
}

// ------------------------------------------------------------------ files

class FileUtilsTest : public ::testing::Test {
 protected:
  // Files live in a QTemporaryDir that is removed with the fixture.
  QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  // An ASSERT inside this void helper only leaves the helper, so a failed open does not stop the
  // calling test.
  void Write(const char* name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QTemporaryDir dir_;
};

// Known digests of "abc" and of an empty file check the lower-case hex form; a missing file raises
// AppError.
TEST_F(FileUtilsTest, Sha256OfKnownContents) {
  Write("abc", "abc");
  Write("empty", "");
  Write("large", QByteArray(65536 + 3, 'a'));  // across the read block boundary
  EXPECT_EQ(AppFileUtils::FileSha256Hex(Path("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(AppFileUtils::FileSha256Hex(Path("empty")),
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  // Reference digest from coreutils' sha256sum.
  EXPECT_EQ(AppFileUtils::FileSha256Hex(Path("large")),
            QStringLiteral("2063eabf1a5e48a6a7569d05cbe722c522a6d050b1d07c5e70c906a5d0fceb18"));
  EXPECT_THROW(AppFileUtils::FileSha256Hex(Path("missing")), AppError);
}

TEST_F(FileUtilsTest, TextFilesWithAndWithoutByteOrderMark) {
  // Only the full three bytes EF BB BF count as a byte order mark.
  EXPECT_TRUE(AppFileUtils::HasUtf8Bom(QByteArray("\xEF\xBB\xBF")));
  EXPECT_FALSE(AppFileUtils::HasUtf8Bom(QByteArray("\xEF\xBB")));
  EXPECT_FALSE(AppFileUtils::HasUtf8Bom(QByteArray("abc")));

  Write("bom", "\xEF\xBB\xBF\xEC\xB9\xB4\xED\x8E\x98,1");
  Write("plain", "\xEC\xB9\xB4\xED\x8E\x98,1");
  // The mark is dropped when present, so both files read as the same text.
  EXPECT_EQ(AppFileUtils::ReadUtf8TextFile(Path("bom")), QStringLiteral("카페,1"));
  EXPECT_EQ(AppFileUtils::ReadUtf8TextFile(Path("plain")), QStringLiteral("카페,1"));

  const QString written = dir_.filePath(QStringLiteral("new/folder/menus.csv"));
  // Writing creates the missing folders and puts a byte order mark before the UTF-8 text, keeping
  // line ends as given.
  AppFileUtils::WriteUtf8TextFile(written, QStringLiteral("아메리카노,4500\r\n"));
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF\xEC\x95\x84\xEB\xA9\x94\xEB\xA6\xAC\xEC\xB9\xB4\xEB\x85\xB8,4500\r\n"));
  EXPECT_THROW(AppFileUtils::ReadUtf8TextFile(Path("missing")), AppError);
}

TEST_F(FileUtilsTest, InvalidUtf8IsRefusedWithItsLine) {
  struct Case {
    QByteArray bytes;
    int line;
  };
  // The reported line is counted from 1 by LF up to the bad sequence. The CRLF file's second line
  // gives 2, and a sequence cut off at the end of the third line gives 3.
  const Case cases[] = {
      {QByteArray("name\r\n\xC4\xBF\xC7\xC7,1\r\n"), 2},    // CP949 "커피"
      {QByteArray("a\nb\nc\xED\x95"), 3},                  // cut off at the end
      {QByteArray("\xC0\xAF"), 1},                         // over-long form
      {QByteArray("ok\n\xED\xA0\x80"), 2},                 // a surrogate
  };
  for (const Case& c : cases) {
    Write("bad", c.bytes);
    try {
      AppFileUtils::ReadUtf8TextFile(Path("bad"));
      ADD_FAILURE() << c.bytes.toHex().constData();
    } catch (const AppError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("The file %1 is not valid UTF-8 text (line %2).").arg(Path("bad")).arg(c.line));
    }
  }
}

// ------------------------------------------------------------------ CSV

TEST(CsvUtilsTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A field is quoted only when it holds a comma, a quote, LF or CR, with inner quotes doubled.
  // Blank and empty fields stay bare.
  for (const Case& c : {Case{"plain", "plain"}, Case{"   ", "   "}, Case{"a,b", "\"a,b\""},
                        Case{"say \"hi\"", "\"say \"\"hi\"\"\""}, Case{"two\nlines", "\"two\nlines\""},
                        Case{"cr\r", "\"cr\r\""}, Case{"", ""}})
    EXPECT_EQ(AppCsvUtils::QuoteCsvField(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
  // An empty last field leaves a trailing comma, and no fields give an empty line.
  EXPECT_EQ(AppCsvUtils::JoinCsvRow({QStringLiteral("아메리카노"), QStringLiteral("4,500"), QString()}),
            QStringLiteral("아메리카노,\"4,500\","));
  EXPECT_EQ(AppCsvUtils::JoinCsvRow({}), QString());
}

TEST(CsvUtilsTest, ParsesFieldsRowsAndQuotes) {
  using Rows = QList<QStringList>;
  struct Case {
    const char* text;
    Rows rows;
    int openQuoteLine;
  };
  // CRLF, LF and a lone CR each end a row. A final line end adds no row, while an empty line in
  // between is a row with one empty field. A quote in mid-field switches quoting on and off, so
  // "ab\"c,d\"e" gives "abc,de". An unclosed quote takes the rest of the text into its field, and
  // openLine reports the line where it opened, 2 here; otherwise openLine is set to 0.
  const Case cases[] = {
      {"a,\"b,c\"", {{"a", "b,c"}}, 0},
      {"x,,y", {{"x", "", "y"}}, 0},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, 0},
      {"a\n\nb", {{"a"}, {""}, {"b"}}, 0},
      {"a\rb\r\n", {{"a"}, {"b"}}, 0},
      {"\"he said \"\"no\"\"\",1", {{"he said \"no\"", "1"}}, 0},
      {"\"multi\r\nline\",2\nnext", {{"multi\r\nline", "2"}, {"next"}}, 0},
      {"ab\"c,d\"e", {{"abc,de"}}, 0},
      {"a,", {{"a", ""}}, 0},
      {"", {}, 0},
      {"a\r\n\"\"", {{"a"}, {""}}, 0},
      {"a\n\"\"\n", {{"a"}, {""}}, 0},
      {"1,2\n3,\"open\nrest,of\nfile", {{"1", "2"}, {"3", "open\nrest,of\nfile"}}, 2},
  };
  for (const Case& c : cases) {
    int openLine = -1;
    EXPECT_EQ(AppCsvUtils::ParseCsvText(QString::fromUtf8(c.text), &openLine), c.rows) << c.text;
    EXPECT_EQ(openLine, c.openQuoteLine) << c.text;
  }
  // Each row's first line, also after a field that runs over line ends and an empty line.
  QList<int> lines;
  EXPECT_EQ(AppCsvUtils::ParseCsvText(QStringLiteral("a\r\n\"x\ny\",1\r\n\rb\nc"), nullptr, &lines),
            (Rows{{"a"}, {"x\ny", "1"}, {""}, {"b"}, {"c"}}));
  EXPECT_EQ(lines, (QList<int>{1, 2, 4, 5, 6}));
  // A row written by JoinCsvRow reads back as the same fields.
  const QStringList fields = {QStringLiteral("a,b"), QStringLiteral("\"q\""), QStringLiteral("x\r\ny"), QString()};
  EXPECT_EQ(AppCsvUtils::ParseCsvText(AppCsvUtils::JoinCsvRow(fields)), Rows{fields});
  // A one-column file whose last row is empty keeps that row when written.
  const Rows oneColumn = {{"h"}, {""}};
  // A lone empty field must be written as something other than empty text, because a bare final
  // line end adds no row; read back, the file keeps its empty row.
  EXPECT_EQ(AppCsvUtils::ParseCsvText(AppCsvUtils::JoinCsvRow({"h"}) + "\r\n" + AppCsvUtils::JoinCsvRow({""})),
            oneColumn);
}

}  // namespace

namespace {

TEST(UrlUtilsTest, QueryParametersArePercentEncoded) {
  // Only letters, digits and - _ . ~ stay as they are. A blank becomes %20, the characters + & = #
  // / ? are escaped, and non-ASCII text is percent-encoded as UTF-8 bytes. An empty value still
  // writes "empty=".
  EXPECT_EQ(AppUrlUtils::QueryString({{QStringLiteral("storeId"), QStringLiteral("S 1&x=2")},
                                      {QStringLiteral("q"), QStringLiteral("a+b#c/d?")},
                                      {QStringLiteral("name"), QStringLiteral("카페")},
                                      {QStringLiteral("keep"), QStringLiteral("A-z_0.9~")},
                                      {QStringLiteral("empty"), QString()}}),
            QStringLiteral("storeId=S%201%26x%3D2&q=a%2Bb%23c%2Fd%3F&name=%EC%B9%B4%ED%8E%98&keep=A-z_0.9~&empty="));
  EXPECT_EQ(AppUrlUtils::QueryString({}), QString());

  const QString base = QStringLiteral("https://api.example/api/pos-updates/check");
  // WithQuery leaves the URL alone when there are no parameters. It adds "?" before the first
  // parameter, or "&" when the URL already has a query.
  EXPECT_EQ(AppUrlUtils::WithQuery(base, {}), base);
  EXPECT_EQ(AppUrlUtils::WithQuery(base, {{QStringLiteral("platform"), QStringLiteral("linux-x86_64")}}),
            base + QStringLiteral("?platform=linux-x86_64"));
  EXPECT_EQ(AppUrlUtils::WithQuery(base + QStringLiteral("?a=1"), {{QStringLiteral("b"), QStringLiteral("2 3")}}),
            base + QStringLiteral("?a=1&b=2%203"));
}

}  // namespace

// Texts that do not parse mixed with versions used to form a cycle: "1.10.0" >
// "1.9.0" by number, "1.9.0" > "1.5" and "1.5" > "1.10.0" as text.
TEST(AppVersionTest, VersionComparisonIsATotalOrderOverEveryText) {
  // 18 texts mix valid versions with ones that do not parse, including equal versions spelled
  // differently, such as " 1.9.0 " and "1.9.0" or "v1.5.0" and "1.5.0". Every ordered triple must
  // respect antisymmetry and transitivity.
  const char* const texts[] = {"1.10.0", "1.9.0", "1.5",  "1.5.0",        "v1.5.0", "latest", "",
                               "abc",    "ABC",   "2",    "0.6.0-beta",   "0.6.0",  "1.2.x",  "10.0.0-rc.1",
                               " 1.9.0 ", "1.9",  "-1.0.0", "1.0.0-alpha"};
  for (const char* x : texts)
    for (const char* y : texts) {
      const QString a = QString::fromLatin1(x);
      const QString b = QString::fromLatin1(y);
      const int xy = AppVersion::CompareVersions(a, b);
      ASSERT_EQ(xy, -AppVersion::CompareVersions(b, a)) << x << " / " << y;
      for (const char* z : texts) {
        const QString c = QString::fromLatin1(z);
        const int yz = AppVersion::CompareVersions(b, c);
        const int xz = AppVersion::CompareVersions(a, c);
        if (xy <= 0 && yz <= 0) {
          ASSERT_LE(xz, 0) << x << " <= " << y << " <= " << z;
        }
        if (xy == 0 && yz == 0) {
          ASSERT_EQ(xz, 0) << x << " = " << y << " = " << z;
        }
      }
    }
  // A text that is no version is never newer than one that is.
  EXPECT_EQ(AppVersion::CompareVersions(QStringLiteral("1.5"), QStringLiteral("1.10.0")), -1);
  EXPECT_EQ(AppVersion::CompareVersions(QStringLiteral("latest"), QStringLiteral("0.6.0-beta")), -1);
}
