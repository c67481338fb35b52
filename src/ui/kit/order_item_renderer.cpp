/*
 * Builds one row of child widgets per order item inside a host widget: name, quantity, amount,
 * option lines, a divider and, for refunded items, strike lines. Render copies the items and
 * rebuilds every row. PlaceRow sizes row i from the current host width and items_[i]. Relayout
 * re-places existing rows, for example after the host is resized. rows_ and items_ share indexes,
 * rows stack from y = 0, and ContentHeight is the sum of the row heights.
 */
#include "ui/kit/order_item_renderer.h"

#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_ui_utils.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace {

const QColor kInk(0x1F, 0x29, 0x37);
const QColor kStrike(0xDD, 0x77, 0x77);
const QColor kQuantity(0x47, 0x54, 0x69);
const QColor kOption(0x67, 0x72, 0x80);

// Plain text, so names and options are shown literally. Labels are shown at once, because the
// parent may already be visible.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& colour,
                  Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setAlignment(align);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->show();
  return label;
}

// A thin line drawn as a filled frame; its size comes from PlaceRow.
QFrame* MakeLine(QWidget* parent, const QColor& colour) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::NoFrame);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, colour);
  line->setPalette(pal);
  line->show();
  return line;
}

}  // namespace

// Substitutions are installed before any name is measured.
TOrderItemViewRenderer::TOrderItemViewRenderer(QWidget* host) : host_(host) { AppFonts::EnsureInstalled(); }

TOrderItemViewRenderer::~TOrderItemViewRenderer() { ClearRows(); }

// A 24-pixel inset on each side; a host of 400 gives 352. The minimum of 200 holds for narrow or
// missing hosts.
int TOrderItemViewRenderer::ContentWidth(int hostWidth) { return std::max(200, hostWidth - 48); }
// 160 pixels are kept for the quantity and amount columns. Example: 352 gives a name width of 192;
// 200 gives 160.
int TOrderItemViewRenderer::NameWidth(int contentWidth) { return std::max(160, contentWidth - 160); }
// Example: a 16-pixel name with two options gives 16 + 24 + 36 = 76. Without options the row is
// 40, which is raised to the floor of 44.
int TOrderItemViewRenderer::RowHeight(int nameHeight, int optionCount) {
  int h = nameHeight + 24;
  if (optionCount > 0) h += 18 * optionCount;
  return std::max(44, h);
}

// Wraps the trimmed name in the label's own bold font at the name column width. A blank name, or
// one shorter than a line, gives 16.
int TOrderItemViewRenderer::NameHeight(const QString& name) const {
  const QString trimmed = AppText::Trim(name);
  if (trimmed.isEmpty()) return 16;
  const int width = NameWidth(ContentWidth(host_ ? host_->width() : 0));
  const QFontMetrics fm(AppFonts::UiFont(10, true));
  const QRect r = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, trimmed);
  return std::max(16, r.height());
}

void TOrderItemViewRenderer::ClearRows() {
  // Deleting the row widget deletes its child labels and lines with it.
  for (TRowView& row : rows_) delete row.Row;  // the row owns its labels and lines
  rows_.clear();
}

int TOrderItemViewRenderer::ContentHeight() const {
  int h = 0;
  for (const TRowView& row : rows_) h += row.Row->height();
  return h;
}

void TOrderItemViewRenderer::Render(const std::vector<TOrderItemData>& items) {
  // Items are kept even without a host, but no rows are built in that case.
  items_ = items;
  ClearRows();
  if (!host_) return;
  QFont nameFont = AppFonts::UiFont(10, true);
  QFont amountFont = AppFonts::UiFont(10);
  // Refunded rows get struck-out fonts and the strike colour.
  if (strikeRefunded_) {
    nameFont.setStrikeOut(true);
    amountFont.setStrikeOut(true);
  }
  const QColor textColour = strikeRefunded_ ? kStrike : kInk;
  int y = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TOrderItemData& item = items_[i];
    TRowView view;
    view.Row = new QWidget(host_);
    view.Row->setAutoFillBackground(true);
    QPalette pal = view.Row->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view.Row->setPalette(pal);
    view.Name = MakeLabel(view.Row, item.Name, nameFont, textColour, Qt::AlignLeft | Qt::AlignTop);
    view.Name->setWordWrap(true);
    view.Quantity = MakeLabel(view.Row, QStringLiteral("x") + QString::number(item.Quantity), AppFonts::UiFont(10),
                              kQuantity, Qt::AlignHCenter | Qt::AlignTop);
    view.Amount = MakeLabel(view.Row, FormatAmount(item.Amount), amountFont, textColour,
                            Qt::AlignRight | Qt::AlignTop);
    for (const TOrderItemOptionData& option : item.Options) {
      QString text = QStringLiteral("  + ") + option.Name;
      if (option.Amount != 0) {
        // Per-unit delta times the item's quantity, in 64 bits so it cannot wrap.
        const std::int64_t total = static_cast<std::int64_t>(option.Amount) * item.Quantity;
        text += QStringLiteral(" (") + FormatAmount(total) + QStringLiteral(")");
      }
      view.Options.push_back(MakeLabel(view.Row, text, AppFonts::UiFont(8), kOption, Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (strikeRefunded_) {
      view.StrikeName = MakeLine(view.Row, kStrike);
      view.StrikeName->setObjectName(QStringLiteral("veltoItemStrikeName"));
      view.StrikePrice = MakeLine(view.Row, kStrike);
      view.StrikePrice->setObjectName(QStringLiteral("veltoItemStrikePrice"));
    }
    view.Divider = MakeLine(view.Row, QColor(0xE5, 0xE7, 0xEB));
    // The row is stored before PlaceRow, which looks it up by index. The copy shares the same
    // widget pointers.
    rows_.push_back(view);
    PlaceRow(i, y);
    view.Row->show();
    y += view.Row->height();
  }
}

void TOrderItemViewRenderer::PlaceRow(std::size_t index, int y) {
  TRowView& view = rows_[index];
  const TOrderItemData& item = items_[index];
  const int w = ContentWidth(host_->width());
  const int nameWidth = NameWidth(w);
  const int nameHeight = NameHeight(item.Name);
  const int rowHeight = RowHeight(nameHeight, static_cast<int>(item.Options.size()));
  // The x of 24 matches the 48 pixels ContentWidth subtracts.
  view.Row->setGeometry(24, y, w, rowHeight);
  view.Name->setGeometry(0, 10, nameWidth, nameHeight);
  // Quantity sits at w - 152 with width 40; the amount sits at w - 104 with width 80, ending 24
  // pixels from the right.
  view.Quantity->setGeometry(w - 152, 10, 40, 16);
  view.Amount->setGeometry(w - 104, 10, 80, 16);
  for (std::size_t j = 0; j < view.Options.size(); ++j)
    view.Options[j]->setGeometry(0, nameHeight + 14 + 18 * static_cast<int>(j), w - 24, 18);
  if (strikeRefunded_) {
    // Strike lines are created here when a row was built without them.
    if (!view.StrikeName) view.StrikeName = MakeLine(view.Row, kStrike);
    if (!view.StrikePrice) view.StrikePrice = MakeLine(view.Row, kStrike);
    // Crosses the middle of the name's first line. A 40-pixel name gives 8 + 10 = 18.
    const int t = std::min(nameHeight, 16) / 2 + 10;
    view.StrikeName->setGeometry(0, t, nameWidth, 1);
    view.StrikePrice->setGeometry(w - 104, t, 80, 1);
    // Raised so the lines paint over the labels.
    view.StrikeName->raise();
    view.StrikePrice->raise();
  }
  // The divider takes the row's bottom pixel.
  view.Divider->setGeometry(0, rowHeight - 1, w, 1);
}

void TOrderItemViewRenderer::Relayout() {
  if (!host_) return;
  int y = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    PlaceRow(i, y);
    y += rows_[i].Row->height();
  }
}

// With a currency set, its minor unit and display decimals decide the format.
QString TOrderItemViewRenderer::FormatAmount(std::int64_t amount) const {
  return hasCurrency_ ? AppMoney::FormatMoneyAmountIn(amount, currency_.MinorUnit, currency_.DisplayDecimals)
                      : AppMoney::FormatMoneyAmount(amount);
}
