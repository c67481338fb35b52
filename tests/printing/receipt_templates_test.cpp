/*
 * Checks the ESC/POS streams and text previews built by the receipt templates for customer
 * receipts, intermediate bills and kitchen tickets. SetUp writes the store details and tax
 * settings to the database, selects Korean, and builds an order with two lines, one option, one
 * manual discount, one VAT line and one card payment; its totals are set by hand to agree with one
 * another. Each test changes part of that order, builds a document into bytes_ and preview_, and
 * tokenizes the bytes, with Check failing on any tokenizer error. Expected lines are built with
 * local column helpers on 42-column paper, so layouts are compared against the column rule itself.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_money.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/store_tax_settings_repository.h"
#include "printing/receipt_templates.h"
#include "support/escpos_tokenizer.h"
#include "support/temp_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using ::testing::Contains;
using ::testing::Not;

// Column arithmetic of the printer, written out again here so the documents are
// checked against the rule rather than against the code that lays them out.
int Cols(const QString& s) {
  int n = 0;
  // Each UTF-16 unit above 127 counts as two columns and ASCII as one, e.g. "샷 추가" is 2+1+2+2 = 7
  // columns.
  for (QChar c : s) n += c.unicode() > 127 ? 2 : 1;
  return n;
}
// R pads on the right and L on the left up to w columns. A string already as wide as w or wider is
// neither padded nor cut, e.g. R("전화", 12) is the word followed by 8 blanks.
QString R(const QString& s, int w) { return s + QString(qMax(0, w - Cols(s)), QLatin1Char(' ')); }
QString L(const QString& s, int w) { return QString(qMax(0, w - Cols(s)), QLatin1Char(' ')) + s; }
const QString kSep(42, QLatin1Char('-'));

// T and LF spell tokens the way the tokenizer names them, so expected lists read in stream order.
QString T(const QString& text) { return QStringLiteral("TEXT ") + text; }
const QString LF = QStringLiteral("LF");

class ReceiptTemplatesTest : public DbTest {
 protected:
  // Korean is selected first because every expected label in these tests is the Korean one.
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TStoreContextService::EnsureLocalDefaults();
    TStoreContextService::InstallMoneyProvider();
    SetStore({QStringLiteral("카페 벨토"), QStringLiteral("123-45-67890"), QStringLiteral("김대표"),
              QStringLiteral("02-123-4567"), QStringLiteral("서울시 중구 1")});
    SetTax(true, true);

    // OrderNo equals OrderId here. BarcodeOfTheOrderNumber and SharedPieces blank DisplayOrderNo
    // and check what is used instead.
    order_.OrderId = QStringLiteral("8c1e2f9a-0000-4000-8000-000000000001");
    order_.OrderNo = order_.OrderId;
    order_.DisplayOrderNo = QStringLiteral("20260302-01-0007");
    order_.StoreProfileId = TStoreContextService::CurrentStoreProfileId();
    order_.OrderStatus = QStringLiteral("CONFIRMED");
    order_.PaymentMethod = QStringLiteral("card");
    order_.SettlementKind = QStringLiteral("full");
    order_.PlacedAt = QDateTime(QDate(2026, 3, 2), QTime(12, 34, 56));

    auto americano = std::make_unique<TCartLine>();
    americano->MenuName = QStringLiteral("아메리카노");
    americano->UnitPrice = 4500;
    americano->Quantity = 2;
    // The option costs 500 once per unit, so on a quantity of 2 it prints as 500 x 1 x 2 = 1,000.
    americano->AddOption({{}, {}, QStringLiteral("샷"), QStringLiteral("샷 추가"), 500, 1});
    auto latte = std::make_unique<TCartLine>();
    latte->MenuName = QStringLiteral("Latte");
    latte->UnitPrice = 5000;
    latte->Quantity = 1;
    // A 500 amount discount on the latte prints as its own "  - 할인" line under the item.
    latte->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 500, 0, {}};
    lines_.push_back(std::move(americano));
    lines_.push_back(std::move(latte));

    // The totals agree with the lines: subtotal 2 x (4,500 + 500) + 5,000 = 15,000; total 15,000 -
    // 500 = 14,500; and net 13,182 plus tax 1,318 is also 14,500.
    order_.Totals.Subtotal = 15000;
    order_.Totals.Discount = 500;
    order_.Totals.NetAmount = 13182;
    order_.Totals.TaxAmount = 1318;
    order_.Totals.Total = 14500;
    TOrderTaxLine vat;
    vat.TaxName = QStringLiteral("부가세");
    // 1000 basis points is 10%, which the receipt prints as "(10%)".
    vat.RateBp = 1000;
    vat.TaxAmount = 1318;
    order_.TaxLines = {vat};
    order_.Totals.TaxLines = order_.TaxLines;

    TOrderPaymentEntry card;
    card.PaymentMethod = QStringLiteral("card");
    card.Amount = 14500;
    payments_ = {card};
  }
  // Korean is restored on the way out because EnglishReceipt and the Spanish/Vietnamese test
  // change the current language through a static setter.
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }

  // The store info is always saved with "KRW" and 0.
  void SetStore(const TStoreInfo& info) { TStoreContextService::UpdateStoreInfo(info, QStringLiteral("KRW"), 0); }
  void SetTax(bool supply, bool detail) {
    TStoreTaxSettings s;
    s.ReceiptShowSupply = supply;
    s.ReceiptShowTaxDetail = detail;
    TStoreTaxSettingsRepository().Save(TStoreContextService::CurrentStoreProfileId(), s);
  }

  // Each build writes bytes_ and preview_. AmountsBeyond32BitsAreRefusedNotCut relies on bytes_
  // keeping its old contents when the build throws.
  EscPosDocument Receipt(bool barcode = false, std::int32_t remaining = 0,
                         const std::vector<TTablePriorPaymentEntry>& prior = {}) {
    TReceiptTemplates::BuildReceipt(order_, ViewOfLines(lines_), payments_, barcode, preview_, remaining, prior, bytes_);
    return Check();
  }
  EscPosDocument Bill() {
    TReceiptTemplates::BuildIntermediateBill(order_, ViewOfLines(lines_), preview_, bytes_);
    return Check();
  }
  EscPosDocument Kitchen() {
    TReceiptTemplates::BuildKitchenTicket(order_, ViewOfLines(lines_), preview_, bytes_);
    return Check();
  }
  EscPosDocument Check() {
    EscPosDocument doc = TokenizeEscPos(bytes_);
    EXPECT_EQ(doc.error, QString());
    return doc;
  }
  // The preview holds every printed line that has text, in order.
  void ExpectPreviewMatches(const EscPosDocument& doc) {
    // Blank lines are dropped on both sides before comparing. A printed "[CODE39 X" line is
    // compared as "[BARCODE:X", because mid(8) keeps everything after "[CODE39 ", including the
    // closing bracket.
    QStringList printed;
    for (const QString& line : doc.Lines())
      if (!line.isEmpty()) printed << (line.startsWith(QStringLiteral("[CODE39 ")) ? QStringLiteral("[BARCODE:") + line.mid(8) : line);
    QStringList previewed;
    for (const QString& line : preview_.split(QLatin1Char('\n')))
      if (!line.isEmpty()) previewed << line;
    EXPECT_EQ(previewed, printed);
  }

  // The header shared by the receipt and the bill: the store name centred, bold and at size 0x01,
  // then business number and owner in 26 + 16 columns, phone in 12 + 30, the address, a blank line
  // and a rule.
  QStringList HeaderTokens() const {
    return {QStringLiteral("INIT"),
            QStringLiteral("ALIGN 1"), QStringLiteral("BOLD 1"), QStringLiteral("SIZE 0x01"), T(QStringLiteral("카페 벨토")), LF,
            QStringLiteral("SIZE 0x00"), QStringLiteral("BOLD 0"), QStringLiteral("ALIGN 0"),
            T(R(QStringLiteral("123-45-67890"), 26) + L(QStringLiteral("대표 김대표"), 16)), LF,
            T(R(QStringLiteral("전화"), 12) + L(QStringLiteral("02-123-4567"), 30)), LF,
            T(QStringLiteral("서울시 중구 1")), LF,
            LF,
            T(kSep), LF};
  }

  // Built fresh by each SetUp and changed in place by the tests.
  TOrderDraft order_;
  TCartLineList lines_;
  std::vector<TOrderPaymentEntry> payments_;
  QString preview_;
  QByteArray bytes_;
};

TEST_F(ReceiptTemplatesTest, CustomerReceiptByteForByte) {
  const EscPosDocument doc = Receipt();
  QStringList expected = HeaderTokens();
  // Item rows use 22 + 6 + 14 columns, option and discount rows 28 + 14, and total rows 20 + 22.
  // The paid total uses 15 + 27 at size 0x01, which does not widen the text.
  expected << QStringLiteral("ALIGN 1") << T(QStringLiteral("영  수  증")) << LF << QStringLiteral("ALIGN 0")
           << T(R(QStringLiteral("2026-03-02 12:34"), 22) + L(QStringLiteral("#20260302-01-0007"), 20)) << LF
           << T(kSep) << LF
           << T(R(QStringLiteral("아메리카노"), 22) + L(QStringLiteral("2"), 6) + L(QStringLiteral("9,000"), 14)) << LF
           // the option at its share of the line: 500 x 1 x 2
           << T(R(QStringLiteral("  + 샷 추가"), 28) + L(QStringLiteral("1,000"), 14)) << LF
           << T(R(QStringLiteral("Latte"), 22) + L(QStringLiteral("1"), 6) + L(QStringLiteral("5,000"), 14)) << LF
           << T(R(QStringLiteral("  - 할인"), 28) + L(QStringLiteral("-500"), 14)) << LF
           << T(kSep) << LF
           << T(R(QStringLiteral("소계  3개"), 20) + L(QStringLiteral("15,000"), 22)) << LF
           << T(R(QStringLiteral("할인"), 20) + L(QStringLiteral("-500"), 22)) << LF
           << T(R(QStringLiteral("공급가액"), 20) + L(QStringLiteral("13,182"), 22)) << LF
           << T(R(QStringLiteral("부가세(10%)"), 20) + L(QStringLiteral("1,318"), 22)) << LF
           << LF
           << QStringLiteral("SIZE 0x01") << QStringLiteral("BOLD 1")
           << T(R(QStringLiteral("총 결제액"), 15) + L(QStringLiteral("14,500"), 27)) << LF
           << QStringLiteral("SIZE 0x00") << QStringLiteral("BOLD 0") << LF
           << T(QStringLiteral("결제내역")) << LF
           << T(R(QStringLiteral("카드"), 20) + L(QStringLiteral("14,500"), 22)) << LF
           << LF << LF
           << QStringLiteral("ALIGN 1") << T(QStringLiteral("이용해 주셔서 감사합니다")) << LF
           << LF << LF
           << QStringLiteral("FEED 4") << QStringLiteral("CUT");
  // The whole token list is compared, so any added, dropped or reordered token fails the test.
  EXPECT_EQ(doc.Tokens(), expected);
  ExpectPreviewMatches(doc);
}

TEST_F(ReceiptTemplatesTest, PrintedItemAndOptionAmountsAddUpToTheSubtotal) {
  // Two lines with options of several quantities: the amounts printed above the
  // subtotal, read back from paper, must make the printed subtotal.
  lines_[0]->Quantity = 3;
  // A second option at 300 x 2 per unit. With quantity 3 it prints as 300 x 2 x 3 = 1,800.
  lines_[0]->AddOption({{}, {}, QStringLiteral("시럽"), QStringLiteral("바닐라"), 300, 2});
  std::int64_t subtotal = 0;
  // The subtotal is taken from GrossAmount instead of being worked out here, so the test checks
  // only that the printed amounts add up.
  for (const auto& line : lines_) subtotal += line->GrossAmount();
  order_.Totals.Subtotal = subtotal;
  const QStringList printed = Receipt().Lines();
  // The item block lies between the second and the third rule: first is the line after the second
  // rule, and last is the third rule.
  const qsizetype first = printed.indexOf(kSep, printed.indexOf(kSep) + 1) + 1;
  const qsizetype last = printed.indexOf(kSep, first);
  std::int64_t sum = 0;
  for (qsizetype i = first; i < last; ++i) {
    // right(14) takes the amount column; grouping commas are removed before the amount is parsed.
    const QString amount = printed[i].right(14).trimmed().remove(QLatin1Char(','));
    if (amount.startsWith(QLatin1Char('-'))) continue;  // discount lines
    sum += amount.toLongLong();
  }
  EXPECT_EQ(sum, subtotal);
  EXPECT_THAT(printed, Contains(R(QStringLiteral("  + 바닐라"), 28) + L(QStringLiteral("1,800"), 14)));
}

TEST_F(ReceiptTemplatesTest, RefundReceiptSignsAmountsAndDiscounts) {
  // The lowercase status still gives the refund form: charges gain a minus sign and discounts a
  // plus.
  order_.OrderStatus = QStringLiteral("refunded");
  const QStringList printed = Receipt().Lines();
  for (const QString& line : {
           QStringLiteral("- 환불 영수증 -"),
           R(QStringLiteral("아메리카노"), 22) + L(QStringLiteral("2"), 6) + L(QStringLiteral("-9,000"), 14),
           R(QStringLiteral("  + 샷 추가"), 28) + L(QStringLiteral("-1,000"), 14),
           R(QStringLiteral("  - 할인"), 28) + L(QStringLiteral("+500"), 14),
           R(QStringLiteral("소계  3개"), 20) + L(QStringLiteral("-15,000"), 22),
           R(QStringLiteral("할인"), 20) + L(QStringLiteral("+500"), 22),
           R(QStringLiteral("공급가액"), 20) + L(QStringLiteral("-13,182"), 22),
           R(QStringLiteral("부가세(10%)"), 20) + L(QStringLiteral("-1,318"), 22),
           R(QStringLiteral("총 환불액"), 15) + L(QStringLiteral("-14,500"), 27),
           R(QStringLiteral("카드"), 20) + L(QStringLiteral("-14,500"), 22),
       })
    EXPECT_THAT(printed, Contains(line));
}

TEST_F(ReceiptTemplatesTest, LongMenuNameGoesOnItsOwnLine) {
  lines_[0]->MenuName = QStringLiteral("가나다라마바사아자차카타");  // twelve syllables, 24 columns
  const QStringList printed = Receipt().Lines();
  const qsizetype at = printed.indexOf(QStringLiteral("가나다라마바사아자차카타"));
  ASSERT_GE(at, 0);
  // At 24 columns the name is wider than its 22-column field, so it prints alone. Quantity and
  // amount follow on the next line, right-aligned within 28 and 14 columns.
  EXPECT_EQ(printed.value(at + 1), L(QStringLiteral("2"), 28) + L(QStringLiteral("9,000"), 14));
}

// Blank store fields print bracketed placeholders. The address line is left out entirely, so the
// blank line follows the phone line directly.
TEST_F(ReceiptTemplatesTest, StoreWithoutDetailsPrintsPlaceholdersAndNoAddress) {
  SetStore({QString(), QString(), QString(), QString(), QString()});
  const QStringList printed = Receipt().Lines();
  EXPECT_EQ(printed.value(0), QStringLiteral("[상호명 미설정]"));
  EXPECT_EQ(printed.value(1), R(QStringLiteral("[사업자번호 미설정]"), 26) + L(QStringLiteral("대표 [미설정]"), 16));
  EXPECT_EQ(printed.value(2), R(QStringLiteral("전화"), 12) + L(QStringLiteral("[미설정]"), 30));
  EXPECT_EQ(printed.value(3), QString());  // the blank line after the header, no address
  EXPECT_EQ(printed.value(4), kSep);
}

TEST_F(ReceiptTemplatesTest, TaxBlockBySettings) {
  const QString note = L(QStringLiteral("* 부가세 포함가"), 42);
  const QString supply = R(QStringLiteral("공급가액"), 20) + L(QStringLiteral("13,182"), 22);
  const QString vat = R(QStringLiteral("부가세(10%)"), 20) + L(QStringLiteral("1,318"), 22);

  // With detail off, no VAT line is printed. The tax-included note does not appear either while
  // the tax is above zero.
  SetTax(true, false);  // detail off, tax above 0: neither VAT lines nor the note
  QStringList printed = Receipt().Lines();
  EXPECT_THAT(printed, Contains(supply));
  EXPECT_THAT(printed, Not(Contains(vat)));
  EXPECT_THAT(printed, Not(Contains(note)));

  // With the stored tax lines cleared, the VAT line is rebuilt from the store's rate and still
  // reads 10% and 1,318.
  SetTax(false, true);  // no tax lines stored: one VAT line from the store's rate
  order_.TaxLines.clear();
  printed = Receipt().Lines();
  EXPECT_THAT(printed, Not(Contains(supply)));
  EXPECT_THAT(printed, Contains(vat));

  // A zero tax amount prints the "* 부가세 포함가" note, right-aligned across all 42 columns.
  order_.Totals.TaxAmount = 0;  // tax-free order: the note
  printed = Receipt().Lines();
  EXPECT_THAT(printed, Contains(note));
}

TEST_F(ReceiptTemplatesTest, EqualSplitWithAmountOpenPrintsTheCentredSplitLine) {
  order_.ParentTableOrderId = QStringLiteral("table-order-1");
  order_.SettlementKind = QStringLiteral("equal_split");
  // Order 370 has a parent table order, an equal split and 12,000 still to pay. The centred split
  // line must come right after a rule.
  const QStringList tokens = Receipt(false, 12000).Tokens();
  const QStringList splitTail = {T(kSep), LF, QStringLiteral("ALIGN 1"),
                                 T(QStringLiteral("더치페이(N분의1) · 잔여 12,000원")), LF};
  EXPECT_NE(std::search(tokens.begin(), tokens.end(), splitTail.begin(), splitTail.end()), tokens.end());

  // "FULL" is not a split kind, so no split line is printed even though an amount is still open.
  order_.SettlementKind = QStringLiteral("FULL");
  EXPECT_THAT(Receipt(false, 12000).Lines(), Not(Contains(QStringLiteral("더치페이(N분의1) · 잔여 12,000원"))));
}

TEST_F(ReceiptTemplatesTest, BarcodeOfTheOrderNumber) {
  const QStringList tokens = Receipt(true).Tokens();
  const QStringList barcode = {LF, QStringLiteral("ALIGN 1"), QStringLiteral("CODE39 20260302-01-0007"), LF,
                               T(QStringLiteral("20260302-01-0007")), LF};
  EXPECT_NE(std::search(tokens.begin(), tokens.end(), barcode.begin(), barcode.end()), tokens.end());
  EXPECT_TRUE(preview_.contains(QStringLiteral("[BARCODE:20260302-01-0007]\n20260302-01-0007\n")));

  // With a blank display number and an empty OrderNo there is nothing to encode, so no CODE39
  // token may appear.
  order_.DisplayOrderNo = QStringLiteral("  ");
  order_.OrderNo = QString();
  const QStringList none = Receipt(true).Tokens();
  EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const QString& t) { return t.startsWith(QStringLiteral("CODE39")); }));
}

TEST_F(ReceiptTemplatesTest, PriorPaymentsThenPaymentsOrThePaymentMethod) {
  TTablePriorPaymentEntry prior;
  prior.Label = QStringLiteral("선결제");
  prior.PaymentMethod = QStringLiteral("CASH");
  prior.Amount = 4000;
  TTablePriorPaymentEntry unnamed = prior;
  // A blank label still prints as "선결제". The method "voucher" has no mapped text and prints as it
  // is.
  unnamed.Label = QStringLiteral(" ");
  unnamed.PaymentMethod = QStringLiteral("voucher");
  QStringList printed = Receipt(false, 0, {prior, unnamed}).Lines();
  const qsizetype at = printed.indexOf(QStringLiteral("결제내역"));
  ASSERT_GE(at, 0);
  // Prior payments are listed first, joined as "label · method", and the current payments follow
  // them.
  EXPECT_EQ(printed.value(at + 1), R(QStringLiteral("선결제 · 현금"), 20) + L(QStringLiteral("4,000"), 22));
  EXPECT_EQ(printed.value(at + 2), R(QStringLiteral("선결제 · voucher"), 20) + L(QStringLiteral("4,000"), 22));
  EXPECT_EQ(printed.value(at + 3), R(QStringLiteral("카드"), 20) + L(QStringLiteral("14,500"), 22));

  // With no payment entries the "결제내역" block is not printed. A single "결제수단" row shows the order's
  // method instead, and "Mixed" maps to "복합".
  payments_.clear();
  order_.PaymentMethod = QStringLiteral("Mixed");
  printed = Receipt().Lines();
  EXPECT_THAT(printed, Not(Contains(QStringLiteral("결제내역"))));
  EXPECT_THAT(printed, Contains(R(QStringLiteral("결제수단"), 20) + L(QStringLiteral("복합"), 22)));
}

// Switching the language changes every fixed word while the column layout stays the same.
TEST_F(ReceiptTemplatesTest, EnglishReceipt) {
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  const QStringList printed = Receipt().Lines();
  for (const QString& line : {
           QStringLiteral("R E C E I P T"),
           R(QStringLiteral("Subtotal  3 item(s)"), 20) + L(QStringLiteral("15,000"), 22),
           R(QStringLiteral("Total Paid"), 15) + L(QStringLiteral("14,500"), 27),
           QStringLiteral("Thank you for your visit"),
       })
    EXPECT_THAT(printed, Contains(line));
}

TEST_F(ReceiptTemplatesTest, AmountsBeyond32BitsAreRefusedNotCut) {
  // 1,500,000,000 x 2 = 3,000,000,000, which is above the 32-bit maximum of 2,147,483,647.
  lines_[0]->UnitPrice = 1'500'000'000;  // x 2 = 3,000,000,000
  order_.Totals.Subtotal = lines_[0]->GrossAmount() + 5000;
  bytes_ = "untouched";
  EXPECT_THROW(Receipt(), AppError);
  EXPECT_EQ(bytes_, QByteArray("untouched"));

  // The lines are in range again, so only the total is out of range. Both the receipt and the bill
  // must refuse 2,147,483,648.
  lines_[0]->UnitPrice = 4500;
  order_.Totals.Subtotal = 15000;
  order_.Totals.Total = 2'147'483'648LL;
  EXPECT_THROW(Receipt(), AppError);
  EXPECT_THROW(Bill(), AppError);

  // 2,147,483,647 is the 32-bit maximum and fills 13 of the 27 columns.
  order_.Totals.Total = 2'147'483'647LL;  // the largest amount still prints
  EXPECT_THAT(Receipt().Lines(), Contains(R(QStringLiteral("총 결제액"), 15) + L(QStringLiteral("2,147,483,647"), 27)));
}

// With no lines and zeroed totals the receipt still has its header, a zero subtotal and the final
// cut.
TEST_F(ReceiptTemplatesTest, OrderWithoutLinesStillGivesAWholeDocument) {
  lines_.clear();
  order_.Totals = TCartTotals{};
  order_.TaxLines.clear();
  const EscPosDocument doc = Receipt();
  const QStringList printed = doc.Lines();
  EXPECT_EQ(printed.value(0), QStringLiteral("카페 벨토"));
  EXPECT_THAT(printed, Contains(R(QStringLiteral("소계  0개"), 20) + L(QStringLiteral("0"), 22)));
  EXPECT_EQ(doc.Tokens().last(), QStringLiteral("CUT"));
}

TEST_F(ReceiptTemplatesTest, IntermediateBillByteForByte) {
  order_.RequestNote = QStringLiteral("얼음 적게");
  // The bill ignores the refund status: amounts keep their normal signs and the title stays "중간
  // 계산서".
  order_.OrderStatus = QStringLiteral("REFUNDED");  // never in refund form
  const EscPosDocument doc = Bill();
  QStringList expected = HeaderTokens();
  expected << QStringLiteral("ALIGN 1") << QStringLiteral("SIZE 0x11") << QStringLiteral("BOLD 1")
           << T(QStringLiteral("중간 계산서")) << LF << QStringLiteral("SIZE 0x00") << QStringLiteral("BOLD 0") << LF
           << QStringLiteral("ALIGN 0")
           << T(R(QStringLiteral("일시"), 12) + L(QStringLiteral("2026-03-02 12:34:56"), 30)) << LF
           << T(R(QStringLiteral("주문번호"), 12) + L(QStringLiteral("20260302-01-0007"), 30)) << LF
           << T(QStringLiteral("요청사항: 얼음 적게")) << LF
           << LF << T(kSep) << LF
           << QStringLiteral("BOLD 1")
           << T(R(QStringLiteral("메뉴명"), 22) + L(QStringLiteral("수량"), 6) + L(QStringLiteral("금액"), 14)) << LF
           << QStringLiteral("BOLD 0") << T(kSep) << LF
           << T(R(QStringLiteral("아메리카노"), 22) + L(QStringLiteral("2"), 6) + L(QStringLiteral("9,000"), 14)) << LF
           << T(R(QStringLiteral("  + 샷 추가"), 28) + L(QStringLiteral("1,000"), 14)) << LF
           << T(R(QStringLiteral("Latte"), 22) + L(QStringLiteral("1"), 6) + L(QStringLiteral("5,000"), 14)) << LF
           << T(R(QStringLiteral("  - 할인"), 28) + L(QStringLiteral("-500"), 14)) << LF
           << T(kSep) << LF
           << T(R(QStringLiteral("소계"), 20) + L(QStringLiteral("15,000"), 22)) << LF
           << T(R(QStringLiteral("할인"), 20) + L(QStringLiteral("-500"), 22)) << LF
           << T(L(QStringLiteral("* 부가세 포함가"), 42)) << LF
           << QStringLiteral("SIZE 0x01") << QStringLiteral("BOLD 1")
           << T(R(QStringLiteral("현재 합계"), 15) + L(QStringLiteral("14,500"), 27)) << LF
           << QStringLiteral("SIZE 0x00") << QStringLiteral("BOLD 0")
           << LF << LF
           << QStringLiteral("ALIGN 1") << T(QStringLiteral("결제 완료 전 중간 계산서입니다")) << LF
           << LF << LF
           << QStringLiteral("FEED 4") << QStringLiteral("CUT");
  EXPECT_EQ(doc.Tokens(), expected);
  ExpectPreviewMatches(doc);
}

// The kitchen ticket has no prices. Items print at size 0x11 as "quantity X name", and options
// print at normal size.
TEST_F(ReceiptTemplatesTest, KitchenTicketByteForByte) {
  lines_[1]->Quantity = 3;
  // A request note of a single blank is not treated as empty and prints after the label.
  order_.RequestNote = QStringLiteral(" ");  // not empty: printed as it is
  const EscPosDocument doc = Kitchen();
  const QStringList expected = {
      QStringLiteral("INIT"), QStringLiteral("ALIGN 1"), QStringLiteral("SIZE 0x11"), QStringLiteral("BOLD 1"),
      T(QStringLiteral("*** 주방 주문서 ***")), LF, QStringLiteral("SIZE 0x00"), QStringLiteral("BOLD 0"), LF,
      QStringLiteral("ALIGN 0"),
      T(QStringLiteral("주문번호: 20260302-01-0007")), LF,
      T(QStringLiteral("주문일시: 2026-03-02 12:34:56")), LF,
      T(QStringLiteral("요청사항:  ")), LF,
      T(kSep), LF, LF,
      QStringLiteral("SIZE 0x11"), QStringLiteral("BOLD 1"), T(QStringLiteral("2 X 아메리카노")), LF,
      QStringLiteral("SIZE 0x00"), QStringLiteral("BOLD 0"), T(QStringLiteral("  + 샷 추가")), LF, LF,
      QStringLiteral("SIZE 0x11"), QStringLiteral("BOLD 1"), T(QStringLiteral("3 X Latte")), LF,
      QStringLiteral("SIZE 0x00"), QStringLiteral("BOLD 0"), LF,
      T(kSep), LF, QStringLiteral("FEED 4"), QStringLiteral("CUT")};
  EXPECT_EQ(doc.Tokens(), expected);
  ExpectPreviewMatches(doc);
}

// What the printer does with the stream: every line, measured in printed
// columns at the size each piece of it was sent at, stays within the 42 columns
// of the paper, and every character arrives whole (a half character decodes to
// U+FFFD, one the code page lacks to '?').
void ExpectFitsThePaper(const EscPosDocument& doc, const char* what) {
  // size follows the last SIZE token and is reset by INIT. Text adds its columns, doubled while
  // bit 0x10 is set, and LF, FEED and CODE39 each end a line, which must not exceed 42 columns.
  int size = 0;
  int used = 0;
  QString line;
  for (const EscPosToken& t : doc.tokens) {
    switch (t.kind) {
      case EscPosToken::Init: size = 0; break;
      case EscPosToken::Size: size = t.value; break;
      case EscPosToken::Text:
        used += Cols(t.text) * ((size & 0x10) ? 2 : 1);
        line += t.text;
        // A '?' in the text counts as a lost character, so menu names in these tests must not
        // contain one.
        EXPECT_FALSE(t.text.contains(QChar(0xFFFD)) || t.text.contains(QLatin1Char('?'))) << what << ": " << t.text.toStdString();
        break;
      case EscPosToken::Lf:
      case EscPosToken::Feed:
      case EscPosToken::Code39:
        EXPECT_LE(used, 42) << what << ": " << line.toStdString();
        used = 0;
        line.clear();
        break;
      default: break;
    }
  }
  // Text left after the last line end would be printed without ever being measured.
  EXPECT_EQ(used, 0) << what << ": unterminated " << line.toStdString();
}

// Wrapped text gains indent blanks at each break, so blanks are removed before looking for the
// whole text.
QString WithoutBlanks(QString s) { return s.remove(QLatin1Char(' ')); }

TEST_F(ReceiptTemplatesTest, LongTextsLargeQuantitiesAndAmountsFitThePaperOnEveryDocument) {
  const QString syllables = QStringLiteral("가나다라마바사아자차카타파하");
  QString longName;
  // Cycles through 14 syllables to make 200 syllables, 400 columns, far wider than any field.
  for (int i = 0; i < 200; ++i) longName += syllables.at(i % syllables.size());  // 400 columns
  struct Case {
    const char* what;
    std::function<void()> change;
    QString mustPrint;  // text that has to reach paper whole, blanks aside
    bool onKitchenTicket = true;  // false for an amount: the ticket has no prices
  };
  // Each change is made on a fresh fixture and then checked on all three documents.
  const std::vector<Case> cases = {
      {"200-syllable menu name", [&] { lines_[0]->MenuName = longName; }, longName},
      {"long option", [&] { lines_[0]->Options[0].OptionItemName = longName.left(60); }, longName.left(60)},
      {"long Latin name with blanks",
       [&] { lines_[1]->MenuName = QStringLiteral("Iced Vanilla Oat Milk Latte With Extra Caramel Drizzle And Cream"); },
       QStringLiteral("Iced Vanilla Oat Milk Latte With Extra Caramel Drizzle And Cream")},
      {"quantity 1,000,000",
       [&] {
         lines_[1]->Quantity = 1'000'000;
         lines_[1]->UnitPrice = 2000;
         order_.Totals.Subtotal = 2'000'010'000;
       },
       QStringLiteral("1000000")},  // the bill and the ticket show it too
      {"refund of -2,147,483,647",
       [&] {
         order_.OrderStatus = QStringLiteral("REFUNDED");
         lines_.pop_back();
         lines_[0]->Quantity = 1;
         lines_[0]->UnitPrice = 2'147'483'647;
         lines_[0]->Options.clear();
         order_.Totals.Subtotal = order_.Totals.Total = 2'147'483'647;
         payments_[0].Amount = 2'147'483'647;
       },
       QStringLiteral("2,147,483,647"), false},  // signed on the receipt only: the bill is never a refund
      {"long request note and store details",
       [&] {
         order_.RequestNote = longName.left(50);
         SetStore({longName.left(30), longName.left(30), longName.left(30), longName.left(30), longName.left(30)});
       },
       longName.left(50)},
  };
  for (const Case& c : cases) {
    // All cases share one test body, so the fixture is rebuilt by hand; the first case uses the
    // one the framework already set up.
    if (&c != &cases.front()) {  // each case on a fresh fixture
      TearDown();
      SetUp();
    }
    c.change();
    // All three documents are built from the same changed order, one after the other, each
    // overwriting bytes_ and preview_.
    for (const auto& [kind, doc] : {std::pair{"receipt", Receipt()}, std::pair{"bill", Bill()}, std::pair{"kitchen", Kitchen()}}) {
      const std::string what = std::string(c.what) + " / " + kind;
      ExpectFitsThePaper(doc, what.c_str());
      // The kitchen ticket is checked for fit but not for amounts, since it prints none.
      if (std::string(kind) == "kitchen" && !c.onKitchenTicket) continue;
      EXPECT_TRUE(WithoutBlanks(doc.Lines().join(QString())).contains(WithoutBlanks(c.mustPrint))) << what;
    }
  }
}

TEST_F(ReceiptTemplatesTest, LongMenuNameBreaksIndentedAndTheNumbersFollowOnTheirColumns) {
  QString name;
  // 50 syllables, 100 columns.
  for (int i = 0; i < 50; ++i) name += QChar(0xAC00 + i);  // 100 columns
  lines_[0]->MenuName = name;
  const QStringList printed = Receipt().Lines();
  // The first line holds 21 syllables (42 columns). The next holds 2 blanks plus 20 syllables
  // (42), the third 2 blanks plus the last 9, and then the quantity and amount row.
  const qsizetype at = printed.indexOf(name.left(21));
  ASSERT_GE(at, 0);
  EXPECT_EQ(printed.mid(at, 4), (QStringList{name.left(21), QStringLiteral("  ") + name.mid(21, 20),
                                             QStringLiteral("  ") + name.mid(41),
                                             L(QStringLiteral("2"), 28) + L(QStringLiteral("9,000"), 14)}));
}

TEST_F(ReceiptTemplatesTest, LongOptionKeepsItsAmountOnTheLastLine) {
  QString option;
  // "  + " plus 19 syllables fills 4 + 38 = 42 columns. The last 11 syllables, indented 4, take 26
  // columns, which fits the 28-column field, so the amount shares that line.
  for (int i = 0; i < 30; ++i) option += QChar(0xAC00 + i);  // 60 columns after "  + "
  lines_[0]->Options[0].OptionItemName = option;
  const QStringList printed = Receipt().Lines();
  const qsizetype at = printed.indexOf(QStringLiteral("  + ") + option.left(19));
  ASSERT_GE(at, 0);
  // the continuation lines up under the name; the amount stays on its column
  EXPECT_EQ(printed.value(at + 1), R(QStringLiteral("    ") + option.mid(19), 28) + L(QStringLiteral("1,000"), 14));
}

TEST_F(ReceiptTemplatesTest, NumberColumnsKeepABlankBetweenThemAndTheirRightEdges) {
  // A quantity wider than its column takes room from the name, not from the amount.
  lines_[1]->Quantity = 1'000'000;
  // 1,000,000 x 2,000 = 2,000,000,000, plus the first line's 2 x (4,500 + 500) = 10,000, gives the
  // subtotal 2,000,010,000.
  lines_[1]->UnitPrice = 2000;
  order_.Totals.Subtotal = 2'000'010'000;
  // The 7-digit quantity takes 8 columns (one blank plus 7 digits) and the name field shrinks to
  // 20. The amount, 13 characters, keeps its 14 columns.
  EXPECT_THAT(Receipt().Lines(),
              Contains(R(QStringLiteral("Latte"), 20) + L(QStringLiteral("1000000"), 8) + L(QStringLiteral("2,000,000,000"), 14)));

  // An amount filling its whole column pushes the quantity one column left.
  order_.OrderStatus = QStringLiteral("REFUNDED");
  // The refund amount "-2,147,483,647" is 14 characters and would fill its whole column. The
  // column widens to 15 so a blank stays before it, the name drops to 21 columns and the quantity
  // keeps 6.
  lines_[1]->Quantity = 1;
  lines_[1]->UnitPrice = 2'147'483'647;
  lines_[1]->ManualDiscount = {};
  lines_.erase(lines_.begin());
  order_.Totals.Subtotal = order_.Totals.Total = 2'147'483'647;
  payments_[0].Amount = 2'147'483'647;
  const QStringList printed = Receipt().Lines();
  EXPECT_THAT(printed, Contains(R(QStringLiteral("Latte"), 21) + L(QStringLiteral("1"), 6) + L(QStringLiteral("-2,147,483,647"), 15)));
  EXPECT_THAT(printed, Contains(R(QStringLiteral("카드"), 20) + L(QStringLiteral("-2,147,483,647"), 22)));
}

TEST_F(ReceiptTemplatesTest, KitchenLinesBreakAtTheDoubleWidth) {
  // At size 0x11 each column is two on paper, so a line holds 21 columns. "1 X " plus 8 syllables
  // is 20; one more syllable would make 22, so the rest wraps after a 2-blank indent.
  lines_[0]->MenuName = QStringLiteral("가나다라마바사아자차카타");  // "1 X ..." is 28 columns, 56 on paper
  lines_[0]->Quantity = 1;
  lines_[0]->Options[0].OptionItemName = QString(45, QLatin1Char('x'));
  const QStringList tokens = Kitchen().Tokens();
  // The option prints at normal size: "  + " plus 38 x's fills 42 columns, and the remaining 7
  // continue after a 4-blank indent.
  const QStringList item = {QStringLiteral("SIZE 0x11"), QStringLiteral("BOLD 1"), T(QStringLiteral("1 X 가나다라마바사아")), LF,
                            T(QStringLiteral("  자차카타")), LF, QStringLiteral("SIZE 0x00"), QStringLiteral("BOLD 0"),
                            T(QStringLiteral("  + ") + QString(38, QLatin1Char('x'))), LF,
                            T(QStringLiteral("    ") + QString(7, QLatin1Char('x'))), LF};
  EXPECT_NE(std::search(tokens.begin(), tokens.end(), item.begin(), item.end()), tokens.end()) << tokens.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReceiptTemplatesTest, DecomposedNamesPrintAsHangul) {
  // as a spreadsheet on another system may store them
  lines_[0]->MenuName = QStringLiteral("아메리카노").normalized(QString::NormalizationForm_D);
  lines_[0]->Options[0].OptionItemName = QStringLiteral("샷 추가").normalized(QString::NormalizationForm_D);
  EXPECT_THAT(Receipt().Tokens(),
              Contains(T(R(QStringLiteral("아메리카노"), 22) + L(QStringLiteral("2"), 6) + L(QStringLiteral("9,000"), 14))));
  EXPECT_THAT(Receipt().Tokens(), Contains(T(R(QStringLiteral("  + 샷 추가"), 28) + L(QStringLiteral("1,000"), 14))));
  const QStringList kitchen = Kitchen().Tokens();
  EXPECT_THAT(kitchen, Contains(T(QStringLiteral("2 X 아메리카노"))));
  EXPECT_THAT(kitchen, Contains(T(QStringLiteral("  + 샷 추가"))));
}

// Printed from a Spanish or a Vietnamese screen, the receipt's own words and
// the menu names lose their accents, not their letters (code page 949 has no
// accented Latin letters), and every line still fits the paper.
TEST_F(ReceiptTemplatesTest, SpanishAndVietnameseDocumentsPrintWithoutQuestionMarks) {
  // "đ" must also become "d", as the kitchen line "1 X Ca phe sua da" shows.
  lines_[0]->MenuName = QStringLiteral("Café con leche");
  lines_[1]->MenuName = QStringLiteral("Cà phê sữa đá");
  for (TAppLanguage language : {TAppLanguage::Spanish, TAppLanguage::Vietnamese}) {
    AppLocale::SetCurrentLanguage(language);
    for (const auto& [kind, doc] : {std::pair{"receipt", Receipt()}, std::pair{"bill", Bill()}, std::pair{"kitchen", Kitchen()}}) {
      const std::string what = AppLocale::LanguageCode(language).toStdString() + " " + kind;
      ExpectFitsThePaper(doc, what.c_str());
    }
    // After the accents are removed, the name keeps the column width of its unaccented letters.
    EXPECT_THAT(Receipt().Tokens(),
                Contains(T(R(QStringLiteral("Cafe con leche"), 22) + L(QStringLiteral("2"), 6) + L(QStringLiteral("9,000"), 14))));
    EXPECT_THAT(Kitchen().Tokens(), Contains(T(QStringLiteral("1 X Ca phe sua da"))));
  }
}

TEST_F(ReceiptTemplatesTest, SharedPieces) {
  // Method names are matched without regard to case.
  EXPECT_EQ(TReceiptTemplates::PaymentMethodText(QStringLiteral("CASH")), QStringLiteral("현금"));
  EXPECT_EQ(TReceiptTemplates::PaymentMethodText(QStringLiteral("Card")), QStringLiteral("카드"));
  EXPECT_EQ(TReceiptTemplates::PaymentMethodText(QStringLiteral("Other")), QStringLiteral("기타"));
  // An unmapped method such as "point" is returned unchanged.
  EXPECT_EQ(TReceiptTemplates::PaymentMethodText(QStringLiteral("point")), QStringLiteral("point"));
  EXPECT_EQ(TReceiptTemplates::SplitLineText(QStringLiteral("item_split"), 500), QStringLiteral("더치페이(품목) · 잔여 500원"));
  EXPECT_EQ(TReceiptTemplates::SplitLineText(QStringLiteral("Amount_Split"), 500), QStringLiteral("더치페이(금액) · 잔여 500원"));
  // A settlement kind that is not a split gives an empty string.
  EXPECT_EQ(TReceiptTemplates::SplitLineText(QStringLiteral("pre_payment"), 500), QString());
  // The display number is trimmed. When it is empty, OrderNumberText falls back to OrderNo.
  order_.DisplayOrderNo = QStringLiteral(" 20260302-01-0001 ");
  EXPECT_EQ(TReceiptTemplates::OrderNumberText(order_), QStringLiteral("20260302-01-0001"));
  order_.DisplayOrderNo.clear();
  EXPECT_EQ(TReceiptTemplates::OrderNumberText(order_), order_.OrderNo);
}

}  // namespace
