/*
 * Builds and shows the help dialog for the table screens from four static tables of bilingual
 * rows. PageTitle and PageText pick a page by number; 1 to 3 have their own cases and any other
 * number gets the table board page. Join turns a table's rows into one text in the current
 * language, separated by CR LF. The constructor places a title label, a close button and a
 * read-only editor at fixed positions but leaves them empty. SetPage then fills them, and Execute
 * runs construction, SetPage and a modal loop in that order.
 */
#include "ui/tables/table_order_help.h"

#include "core/app_locale.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Join reads the kind to lay a row out. Heading and Line rows are added as they are, Indented rows
// get two leading spaces, and Blank rows only add a break, so their strings are never read.
enum class Kind { Heading, Line, Indented, Blank };

// One help line in both languages, as UTF-8 literals. Join converts both and lets LocalText choose
// which one is shown.
struct Row {
  Kind kind;
  const char* korean;
  const char* english;
};

// The table board page. It is shown for page 0 and for every page number that has no case of its
// own.
const Row kPage0[] = {
    {Kind::Heading, "■ 개요", "■ Overview"},
    {Kind::Line, "테이블 보드에서 매장 테이블 상태를 확인하고, 테이블을 선택해 주문·결제를 진행합니다.",
     "Use the table board to see status and start or resume table orders."},
    {Kind::Line, "빈 테이블을 누르면 새 주문이, 사용 중인 테이블을 누르면 기존 주문을 이어서 진행합니다.",
     "Tap an empty table to start; tap an occupied table to continue."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 그룹", "■ Table groups"},
    {Kind::Indented, "상단 버튼으로 테이블 그룹(예: 1층, 2층)을 전환합니다.", "Use the top buttons to switch table groups."},
    {Kind::Indented, "사이드 메뉴의 [테이블 관리]에서 그룹·테이블을 추가·수정·삭제할 수 있습니다.",
     "Use [Table Management] in the side menu to manage groups and tables."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 카드 표시", "■ Card indicators"},
    {Kind::Indented, "빈 테이블 — 주문이 없습니다.", "Empty — no active order."},
    {Kind::Indented, "사용 중 — 인원, 금액, 메뉴 요약이 표시됩니다.", "In use — guest count, total, and item summary."},
    {Kind::Indented, "선결제 — 일부 금액이 먼저 결제된 상태입니다.", "Prepaid — part of the bill was paid early."},
    {Kind::Indented, "더치페이 — 부분 결제가 진행된 상태입니다.", "Dutch pay — partial payment in progress."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 이동", "■ Move table"},
    {Kind::Indented, "1. [이동]을 누릅니다.", "1. Tap [Move]."},
    {Kind::Indented, "2. 이동할 사용 중인 테이블을 선택합니다.", "2. Select the occupied table to move."},
    {Kind::Indented, "3. 빈 테이블을 선택하고 확인합니다.", "3. Pick an empty destination table and confirm."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 합석", "■ Merge tables"},
    {Kind::Indented, "1. [합석]을 누릅니다.", "1. Tap [Merge]."},
    {Kind::Indented, "2. 첫 번째 사용 중인 테이블을 선택합니다.", "2. Select the first occupied table."},
    {Kind::Indented, "3. 두 번째 사용 중인 테이블을 선택하고 확인합니다.", "3. Select the second occupied table and confirm."},
    {Kind::Indented, "다른 그룹의 테이블도 선택할 수 있습니다.", "You can switch groups to pick tables."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 페이지 넘기기", "■ Paging"},
    {Kind::Indented, "한 화면에 최대 15개 테이블이 표시됩니다.", "Up to 15 tables per page."},
    {Kind::Indented, "16개 이상이면 < > 버튼으로 페이지를 넘깁니다.", "Use < > when you have more than 15 tables."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 주의", "■ Notes"},
    {Kind::Indented, "테이블 보드는 약 30초마다 자동으로 갱신됩니다.", "The board refreshes about every 30 seconds."},
};

// Page 1: the table layout editor. It has no trailing Blank row, so its text ends on its last
// line.
const Row kPage1[] = {
    {Kind::Heading, "■ 개요", "■ Overview"},
    {Kind::Line, "매장 테이블 그룹과 테이블 목록을 등록·정리하는 화면입니다.",
     "Register and organize table groups and table names for your store."},
    {Kind::Line,
     "여기서 하는 작업은 테이블 배치·이름 관리이며, 손님 주문을 다른 테이블로 옮기는 기능은 테이블 보드의 [테이블 "
     "이동]을 사용합니다.",
     "This screen manages layout and names. To move an active order to another table, use [Move Table] on the table "
     "board."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 그룹", "■ Table groups"},
    {Kind::Indented, "[그룹 추가] 새 그룹(층/구역)을 만듭니다.", "[Add group] creates a new floor/zone group."},
    {Kind::Indented, "[그룹 수정] 선택한 그룹 이름을 바꿉니다.", "[Edit group] renames the selected group."},
    {Kind::Indented, "[그룹 삭제] 그룹을 삭제합니다. 테이블이 남아 있거나 진행 중 주문이 있으면 삭제할 수 없습니다.",
     "[Delete group] removes the group when it has no tables and no active orders."},
    {Kind::Indented, "드래그 — 그룹 버튼을 끌어 표시 순서를 바꿉니다.", "Drag — reorder group tabs."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블", "■ Tables"},
    {Kind::Indented, "[테이블 추가] 선택한 그룹에 테이블을 추가합니다.", "[Add table] adds a table to the selected group."},
    {Kind::Indented, "[테이블 수정] 테이블 이름을 바꿉니다.", "[Edit table] renames the selected table."},
    {Kind::Indented, "[테이블 삭제] 테이블을 삭제합니다. 진행 중 주문이 있으면 삭제할 수 없습니다.",
     "[Delete table] removes the table when no active order exists."},
    {Kind::Indented, "드래그 — 테이블 카드를 끌어 표시 순서를 바꿉니다.", "Drag — reorder table cards on the board."},
};

// Page 2: checkout and payment on a table order.
const Row kPage2[] = {
    {Kind::Heading, "■ 기본 흐름", "■ Basic flow"},
    {Kind::Indented, "1. 테이블 보드에서 테이블 선택", "1. Select a table on the board"},
    {Kind::Indented, "2. 메뉴 담기 → 주문 확인", "2. Add items and review the cart"},
    {Kind::Indented, "3. [결제]로 전액 결제, 또는 [더보기]에서 선결제·더치페이",
     "3. Pay in full, or use More for prepay / Dutch pay"},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 결제 방식", "■ Payment options"},
    {Kind::Indented, "[결제] — 잔액 전액 결제 후 테이블 마감", "[Pay] — pay remaining balance and close the table"},
    {Kind::Indented, "선결제 — 일부 금액만 먼저 받습니다.", "Prepay — collect part of the bill early."},
    {Kind::Indented, "더치페이 — 품목 선택 / N분의 1 / 금액 지정으로 나눠 결제합니다.",
     "Dutch pay — split by items, equal shares, or amount."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 더치페이 중 카트 수정", "■ Cart lock during Dutch pay"},
    {Kind::Indented, "더치페이 화면이 열려 있는 동안 메뉴 추가·수량 변경·할인 변경이 제한됩니다.",
     "While Dutch pay is open, cart edits are blocked."},
    {Kind::Indented, "취소 후 카트를 수정하고 다시 결제를 진행하세요.", "Cancel Dutch pay, edit the cart, then pay again."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 테이블 이동·합석", "■ Move and merge tables"},
    {Kind::Indented, "[이동] — 사용 중인 테이블을 빈 테이블로 옮깁니다.", "[Move] — move an occupied table to an empty one."},
    {Kind::Indented, "[합석] — 사용 중인 두 테이블의 주문을 한 테이블로 합칩니다.",
     "[Merge] — combine two occupied tables into one."},
    {Kind::Indented, "선결제·더치페이 이력도 함께 반영됩니다.", "Prepay and Dutch pay history are preserved."},
    {Kind::Indented, "판매 화면이나 결제·더치페이 진행 중에는 이동·합석할 수 없습니다.",
     "Cannot move or merge while sales, payment, or Dutch pay is in progress."},
    {Kind::Indented, "주문 할인이 적용된 테이블은 합석할 수 없습니다.", "Tables with order-level discounts cannot be merged."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 아직 지원하지 않는 기능", "■ Not supported yet"},
    {Kind::Indented, "테이블 분리 (한 테이블 주문을 둘로 나누기)", "Table split (divide one order across tables)"},
};

// Page 3: active table sessions on the orders screen.
const Row kPage3[] = {
    {Kind::Heading, "■ 개요", "■ Overview"},
    {Kind::Line, "진행 중인 테이블 주문은 주문 관리의 진행 목록에 테이블 세션으로 표시됩니다.",
     "Active table sessions appear in the working list on Order Management."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 할 수 있는 것", "■ What you can do"},
    {Kind::Indented, "[주문서] — 주방 주문서·계산서를 다시 출력합니다.", "[Order sheet] — reprint kitchen slip or bill."},
    {Kind::Indented, "[테이블 이동] — 테이블 보드로 이동해 빈 테이블을 선택합니다.",
     "[Move Table] — open the board and pick an empty destination table."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 할 수 없는 것", "■ What you cannot do here"},
    {Kind::Indented, "주문 상태 변경 — 테이블 주문에는 적용되지 않습니다.", "Status changes — not used for table sessions."},
    {Kind::Indented, "주문 취소 — 이 화면에서는 취소할 수 없습니다.", "Cancel order — not available here."},
    {Kind::Blank, "", ""},
    {Kind::Heading, "■ 부분 결제", "■ Partial payments"},
    {Kind::Indented, "선결제·더치페이 결제 건은 완료 목록에 별도 주문으로 표시됩니다.",
     "Prepay and Dutch pay appear as separate completed orders."},
    {Kind::Indented, "부분 결제 환불은 매출 내역에서 최근 결제건부터 순서대로 처리합니다.",
     "Refund partial payments from Sales History, latest first."},
};

// Taking the array by reference lets N be deduced, so the range-for needs no separate count. A
// separator goes before each non-blank line except the first, so the text never ends in a break.
// Example: Heading, Line, Blank, Heading gives "H\r\nL\r\n\r\nH". The Blank adds one break and the
// next heading adds its own, which leaves one empty line between the sections.
template <std::size_t N>
QString Join(const Row (&rows)[N]) {
  QString text;
  bool first = true;
  for (const Row& row : rows) {
    // A Blank row does not clear `first`. A Blank at the very start would still add a break, and
    // the next line would then get no separator of its own.
    if (row.kind == Kind::Blank) {
      text += QStringLiteral("\r\n");  // one extra empty line between sections
      continue;
    }
    if (!first) text += QStringLiteral("\r\n");
    first = false;
    // The language is chosen here, on each call, so a page follows the locale that is current when
    // PageText runs.
    const QString line = LocalText(QString::fromUtf8(row.korean), QString::fromUtf8(row.english));
    text += row.kind == Kind::Indented ? QStringLiteral("  ") + line : line;
  }
  return text;
}

}  // namespace

// Used for both the window title and the label. The default case covers 0, negative numbers and
// anything above 3.
QString TfrmTableOrderHelp::PageTitle(int page) {
  switch (page) {
    case 1: return LocalText(QStringLiteral("테이블 편집 도움말"), QStringLiteral("Table Layout Help"));
    case 2: return LocalText(QStringLiteral("테이블 주문·결제 도움말"), QStringLiteral("Table Checkout Help"));
    case 3: return LocalText(QStringLiteral("진행 중 테이블 주문 도움말"), QStringLiteral("Active Table Session Help"));
    default: return LocalText(QStringLiteral("테이블 주문 도움말"), QStringLiteral("Table Order Help"));
  }
}

// Uses the same page mapping as PageTitle. The two switches must agree, or a page's title and its
// text will not match.
QString TfrmTableOrderHelp::PageText(int page) {
  switch (page) {
    case 1: return Join(kPage1);
    case 2: return Join(kPage2);
    case 3: return Join(kPage3);
    default: return Join(kPage0);
  }
}

// Every child position comes from the fixed 680 x 560 size. The title is 680 - 84 = 596 wide and
// ends at x 620. The close button starts at 680 - 52 = 628 and ends 16 px from the right edge. The
// editor starts at y 64 and is 560 - 88 = 472 tall, which leaves 24 px below it.
TfrmTableOrderHelp::TfrmTableOrderHelp(QWidget* owner) : QDialog(owner) {
  // Runs before the first UiFont call below, so the application fonts are installed before any of
  // them are requested.
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(680, 560);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, Qt::white);
  title_ = new QLabel(this);
  title_->setFont(AppFonts::UiFont(14, true));
  // Copies the label's palette and changes only the text colour, so the label keeps the rest of
  // its inherited palette.
  QPalette pal = title_->palette();
  pal.setColor(QPalette::WindowText, QColor(0x1F, 0x29, 0x37));
  title_->setPalette(pal);
  title_->setGeometry(24, 24, width() - 84, 28);
  auto* close = new TAppTileButton(this);
  close->SetBaseColor(QColor(0xFA, 0xFA, 0xFA));
  close->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  close->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  close->SetBorderColor(QColor(0xFA, 0xFA, 0xFA));
  close->SetTextColor(QColor(0x6B, 0x72, 0x80));
  close->SetCornerRadius(10);
  close->SetCaption(QStringLiteral("✕"));
  close->setGeometry(width() - 52, 16, 36, 36);
  // The close button rejects the dialog, which ends Execute's modal run; Execute does not look at
  // the result.
  connect(close, &TAppBaseButton::OnClick, this, &QDialog::reject);
  memo_ = new QPlainTextEdit(this);
  // The editor only displays text. Without focus it shows no caret and takes no key input.
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setFocusPolicy(Qt::NoFocus);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // With the bar always shown, the wrap width stays the same whether a page is short or long.
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(AppFonts::UiFont(10));
  memo_->setGeometry(24, 64, width() - 48, height() - 88);
}

// Can be called again on an open dialog to switch pages. It reads PageTitle twice, once for the
// window and once for the label.
void TfrmTableOrderHelp::SetPage(int page) {
  setWindowTitle(PageTitle(page));
  title_->setText(PageTitle(page));
  // The editor shows a CR LF as two breaks; it gets plain line feeds.
  memo_->setPlainText(PageText(page).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The dialog lives on this stack frame and is destroyed when ModalRunner::Exec returns. The owner
// becomes its Qt parent.
void TfrmTableOrderHelp::Execute(QWidget* owner, int page) {
  TfrmTableOrderHelp dialog(owner);
  dialog.SetPage(page);
  ModalRunner::Exec(&dialog);
}
