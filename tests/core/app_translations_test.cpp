/*
 * Checks the translation lookup. TranslateText maps an exact English key to the text of the
 * language set through AppLocale, and returns any other text unchanged. The table for a language
 * is built through a fill step that a test hook can extend or make fail. A failed build raises
 * AppError and leaves nothing cached, so the next lookup builds again. Pairs and Batches expose
 * the rows, which lets the last test check that every translated language has the same keys in the
 * same order, with matching placeholders, line breaks and edge blanks.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_translations.h"
#include "core/app_translations_data.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

// Every test switches the language or sets a fill hook. TearDown puts back Korean and an empty
// hook, so the next test does not inherit a table built for the wrong language or a hook that
// throws.
class TranslationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    AppTranslations::SetFillHookForTests({});
  }
};

// Short helper so the UTF-8 expectations below read as plain literals.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The order Japanese, Chinese, Vietnamese, Spanish matches the ja, zh, vi, es columns of the rows
// below. The loops pair kTranslated[i] with column i, so the two must be changed together.
constexpr TAppLanguage kTranslated[] = {TAppLanguage::Japanese, TAppLanguage::Chinese, TAppLanguage::Vietnamese,
                                        TAppLanguage::Spanish};

// Fixed rows the lookup must return word for word. They include keys that differ only in trailing
// blanks, keys with placeholders, and one key with CRLF inside.
TEST_F(TranslationTest, RowsEveryBuildMustReproduce) {
  struct Row {
    const char* key;
    const char* ja;
    const char* zh;
    const char* vi;
    const char* es;
  } rows[] = {
      {"Save", "保存", "保存", "Lưu", "Guardar"},
      {"OK", "OK", "确认", "OK", "Aceptar"},
      {"Split", "割り勘", "分账", "Chia bill", "Dividir"},
      {"Dutch", "割り勘", "分摊", "Chia bill", "Dividir"},
      {"Merge", "合席", "并桌", "Gộp bàn", "Unir"},
      {"Collapse", "閉じる", "收起", "Thu gọn", "Ocultar"},
      {"R E C E I P T", "領  収  書", "收  据", "H Ó A  Đ Ơ N", "R E C I B O"},
      {"Subtotal", "小計", "小计", "Tạm tính", "Subtotal"},
      {"Subtotal  ", "小計  ", "小计  ", "Tạm tính  ", "Subtotal  "},
      {" item(s)", "点", "件", " mục", " art."},
      {"Owner ", "オーナー ", "负责人 ", "Chủ ", "Propietario "},
      {"Port   ", "ポート   ", "端口   ", "Cổng   ", "Puerto   "},
      {"Speed   ", "速度   ", "速度   ", "Tốc độ   ", "Velocidad   "},
      {"Menu Options - ", "メニューオプション - ", "菜品选项 - ", "Tùy chọn món - ", "Opciones de menú - "},
      {"%s · %d menus", "%s · %dメニュー", "%s · %d个菜品", "%s · %d món", "%s · %d menús"},
      {"%d menus total", "全%dメニュー", "共%d个菜品", "Tổng %d món", "%d menús en total"},
      {"Order Amount (%d items)", "注文金額（%d件）", "订单金额（%d件）", "Tổng đơn (%d mục)", "Pedido (%d artículos)"},
      {"No option groups are connected. Use [%s] to create one.",
       "オプショングループが未接続です。[%s]で作成してください。", "未关联选项组。使用[%s]创建。",
       "Chưa có nhóm tùy chọn. Dùng [%s] để tạo.", "Sin grupos de opciones. Use [%s] para crear uno."},
      {"Guests: %d", "人数: %d名", "人数: %d", "Số khách: %d", "Comensales: %d"},
      {"Total guests: %d", "合計人数: %d名", "合计人数: %d", "Tổng khách: %d", "Total comensales: %d"},
      {"Merge \"%s\" with \"%s\"?\r\n%sCombined total: %s", "\"%s\"と\"%s\"を合席しますか？\r\n%s合計金額: %s",
       "是否将\"%s\"与\"%s\"并桌？\r\n%s合计金额: %s", "Gộp \"%s\" với \"%s\"?\r\n%sTổng cộng: %s",
       "¿Unir \"%s\" con \"%s\"?\r\n%sTotal combinado: %s"},
      {"Kitchen printing is set per category or menu in Menu Management.\r\n(by the kitchen printer code in Import CSV; Export CSV lists the codes. Menus without one print on the first enabled kitchen printer.)",
       "キッチン出力はメニュー管理でカテゴリーまたはメニューごとに設定します。\r\n（CSVインポートのキッチンプリンターコードで指定し、コードはCSVエクスポートに含まれます。指定のないメニューは有効な最初のキッチンプリンターに出力されます。）",
       "厨房打印在菜单管理中按分类或菜品设置。\r\n（通过CSV导入中的厨房打印机代码指定，代码见CSV导出。未指定的菜品打印到第一台启用的厨房打印机。）",
       "In bếp được đặt theo danh mục hoặc món trong Quản lý thực đơn.\r\n(bằng mã máy in bếp khi Nhập CSV; Xuất CSV liệt kê các mã. Món không có mã sẽ in ở máy in bếp đang bật đầu tiên.)",
       "La impresión de cocina se define por categoría o menú en Gestión del menú.\r\n(con el código de impresora de cocina en Importar CSV; Exportar CSV lista los códigos. Los menús sin código se imprimen en la primera impresora de cocina activada.)"},
      {"Total", "合計", "合计", "Tổng", "Total"},
      {"Total: %s", "合計: %s", "合计: %s", "Tổng: %s", "Total: %s"},
      {"VAN / Terminal", "VAN / 端末", "VAN / 终端", "VAN / Thiết bị", "VAN / Terminal"},
      {"Cash", "現金", "现金", "Tiền mặt", "Efectivo"},
      {"Card", "カード", "银行卡", "Thẻ", "Tarjeta"},
      {"Orders in preparation %d", "調理中の注文 %d", "准备中的订单 %d", "Đơn đang chuẩn bị %d",
       "Pedidos en preparación %d"},
      {"Table split is coming soon.", "テーブル分割機能は準備中です。", "拆桌功能即将推出。",
       "Tính năng tách bàn đang được chuẩn bị.", "La división de mesas estará disponible pronto."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // Built in the same order as kTranslated, so expected[i] is the text for kTranslated[i].
    const char* expected[] = {row.ja, row.zh, row.vi, row.es};
    for (int i = 0; i < 4; ++i) {
      AppLocale::SetCurrentLanguage(kTranslated[i]);
      EXPECT_EQ(TranslateText(U(row.key)), U(expected[i])) << AppLocale::LanguageCode(kTranslated[i]).toStdString();
    }
  }
}

TEST_F(TranslationTest, KeysAreExactAndUnknownTextsStayEnglish) {
  // Keys match exactly. The table has "Subtotal" and "Subtotal  " with two blanks, so a key with
  // one blank, a lower-case "save" or an unknown sentence comes back unchanged.
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  EXPECT_EQ(TranslateText(QStringLiteral("Subtotal ")), QStringLiteral("Subtotal "));  // one blank: no key
  EXPECT_EQ(TranslateText(QStringLiteral("save")), QStringLiteral("save"));
  EXPECT_EQ(TranslateText(QStringLiteral("No text of the program reads like this.")),
            QStringLiteral("No text of the program reads like this."));
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  // "Speed" alone is no key, while "Speed   " with three blanks is one, and its blanks carry over
  // into the Japanese text.
  EXPECT_EQ(TranslateText(QStringLiteral("Speed")), QStringLiteral("Speed"));
  EXPECT_EQ(TranslateText(QStringLiteral("Speed   ")), U("速度   "));
  // An empty text comes back empty.
  EXPECT_EQ(TranslateText(QString()), QString());
}

// Each language change is followed by a lookup in the new language, ending back in Japanese, so a
// table left over from the earlier language would return the wrong text.
TEST_F(TranslationTest, ChangingTheLanguageRebuildsTheTable) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  EXPECT_EQ(TranslateText(QStringLiteral("Save")), U("保存"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  EXPECT_EQ(TranslateText(QStringLiteral("Save")), QStringLiteral("Guardar"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  EXPECT_EQ(TranslateText(QStringLiteral("Cash")), U("現金"));
}

TEST_F(TranslationTest, AFailedBuildRaisesLeavesNothingAndIsTriedAgain) {
  int calls = 0;
  // The hook runs once per build and throws only on its first call, so calls counts how many
  // builds were started.
  AppTranslations::SetFillHookForTests([&](TAppLanguage) {
    if (++calls == 1) throw AppError(QStringLiteral("boom"));
  });
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  try {
    TranslateText(QStringLiteral("Save"));
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    // The message joins the current language's code with the hook's own message.
    EXPECT_EQ(e.Message(), QStringLiteral("Failed to load translations for ja: boom"));
  }
  // The second lookup starts a new build instead of reusing a half-filled table, which brings
  // calls to 2.
  EXPECT_EQ(TranslateText(QStringLiteral("Save")), U("保存"));
  EXPECT_EQ(calls, 2);
  // Built once, then served from the table.
  EXPECT_EQ(TranslateText(QStringLiteral("Cancel")), U("キャンセル"));
  EXPECT_EQ(calls, 2);
}

TEST_F(TranslationTest, ADuplicateKeyIsRefused) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Chinese);
  // Filling the screen texts from the hook makes the Chinese build meet a key it already holds.
  // The whole build is refused with an AppError naming zh.
  AppTranslations::SetFillHookForTests([](TAppLanguage language) { AppTranslations::FillTableScreenTexts(language); });
  try {
    TranslateText(QStringLiteral("Save"));
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Failed to load translations for zh: Duplicate translation key")))
        << e.Message().toStdString();
  }
}

// Collects every %s and %d in order of appearance. Comparing the two lists means a translation may
// not drop, add or reorder them.
QStringList Placeholders(const QString& text) {
  static const QRegularExpression re(QStringLiteral("%[sd]"));
  QStringList found;
  for (auto it = re.globalMatch(text); it.hasNext();) found.append(it.next().captured());
  return found;
}

// Counts the blanks before the first other character. A text of only blanks gives its whole
// length, for example 3 for "   ".
int Leading(const QString& s) {
  int n = 0;
  while (n < s.size() && s.at(n) == QLatin1Char(' ')) ++n;
  return n;
}

// Same count taken from the end: "Port   " gives 3.
int Trailing(const QString& s) {
  int n = 0;
  while (n < s.size() && s.at(s.size() - 1 - n) == QLatin1Char(' ')) ++n;
  return n;
}

TEST_F(TranslationTest, EveryLanguageHasTheSameKeysWithTheirPlaceholdersAndBlanks) {
  // The Japanese pairs serve as the reference list for every other language.
  const auto japanese = AppTranslations::Pairs(TAppLanguage::Japanese);
  namespace Data = AppTranslations::Data;
  std::size_t rows = 0;
  // Sum of all batch sizes; Pairs must yield one pair per row across every batch.
  for (const Data::TranslationBatch& batch : AppTranslations::Batches()) rows += batch.Size;
  ASSERT_EQ(japanese.size(), rows);
  // Fixed positions tie the order of Pairs to the order of rows in the batches. The last pair must
  // be the final row of the last batch.
  EXPECT_EQ(japanese.front().first, QStringLiteral("Save"));
  EXPECT_EQ(japanese[226].first, QStringLiteral("Tax settings have been saved."));
  EXPECT_EQ(japanese[227].first, QStringLiteral("Help"));
  EXPECT_EQ(japanese[285].first, U("[Move Table] — open the board and pick an empty destination table."));
  const Data::TranslationBatch& last = AppTranslations::Batches().back();
  EXPECT_EQ(japanese.back().first, QString::fromUtf8(last.Rows[last.Size - 1].English));
  // English and Korean have no pairs.
  EXPECT_TRUE(AppTranslations::Pairs(TAppLanguage::English).empty());
  EXPECT_TRUE(AppTranslations::Pairs(TAppLanguage::Korean).empty());

  QSet<QString> keys;
  for (const auto& pair : japanese) keys.insert(pair.first);
  // A set as large as the list means no key appears twice.
  EXPECT_EQ(static_cast<std::size_t>(keys.size()), japanese.size());  // no key twice

  for (TAppLanguage language : kTranslated) {
    const auto pairs = AppTranslations::Pairs(language);
    // ASSERT stops here if a language has a different row count, because the indexed loop below
    // would otherwise read past the reference list.
    ASSERT_EQ(pairs.size(), japanese.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& [key, text] = pairs[i];
      SCOPED_TRACE((AppLocale::LanguageCode(language) + QStringLiteral(": ") + key).toStdString());
      EXPECT_EQ(key, japanese[i].first);
      EXPECT_FALSE(text.isEmpty());
      EXPECT_EQ(Placeholders(text), Placeholders(key));
      // Each CRLF of the key must survive, counted as "\r\n" pairs.
      EXPECT_EQ(text.count(QStringLiteral("\r\n")), key.count(QStringLiteral("\r\n")));
      // " item(s)" is the one exception. Its Japanese and Chinese texts "点" and "件" are written
      // without the key's leading blank. Trailing blanks are still checked for them.
      const bool shortCounter = key == QLatin1String(" item(s)") &&
                                (language == TAppLanguage::Japanese || language == TAppLanguage::Chinese);
      if (!shortCounter) {
        EXPECT_EQ(Leading(text), Leading(key));
      }
      EXPECT_EQ(Trailing(text), Trailing(key));
    }
  }
}

}  // namespace
