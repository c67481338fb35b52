/*
 * Builds and drives the assistant chat screen: a header bar, a scroll area of chat bubbles, a
 * quick-question panel with category tabs, and an input box, all placed with fixed pixel geometry
 * that is recomputed on resize. A question, typed or picked from kActions, goes through
 * StartQuery. StartQuery shows it as a user bubble, disables input, shows a placeholder bubble and
 * starts a TAiQueryThread; HandleQueryComplete then swaps the placeholder for the answer and
 * re-enables input. A set queryThread_ is what blocks a second question. LayoutBubbles keeps
 * chatContent_ sized to the bubbles, because the scroll area does not resize it.
 */
#include "ui/assistant/sales_ai_assistant.h"

#include "assistant/sales_ai_service.h"
#include "assistant/sales_ai_tool_catalog.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "ui/assistant/ai_query_thread.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/popup_layout.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The screen's shared palette; the tile buttons take separate base, hover, pressed, border and
// text colours from it.
const QColor kPage(0xF8FAFC);
const QColor kWhite(0xFFFFFF);
const QColor kLine(0xE5E7EB);
const QColor kStrip(0xFAFAFA);
const QColor kBlue(0x3B82F6);
const QColor kInk(0x1F2937);
const QColor kGrey(0x6B7280);
const QColor kHover(0xF3F4F6);
const QColor kBlueSoft(0xEFF6FF);
const QColor kBlueHover(0xDCEEFC);
const QColor kBluePressed(0xC1E2F9);

// Fixed band heights: the input and quick bands are stacked up from the bottom, and the chat takes
// what is left.
constexpr int kHeaderHeight = 52;
constexpr int kInputHeight = 76;
constexpr int kQuickHeight = 120;
constexpr int kNameHeight = 18;

// Each row holds a category index matching CategoryCaption's cases 0 to 4, Korean and English
// captions, the question sent, and whether it is advisory. Advisory rows are painted blue and
// never take the keyword shortcut in HandleQuickButtonClick. Row order is the button order within
// a category, and a row's index is the tag its button carries.
const std::array<TQuickActionDef, TfrmSalesAiAssistant::kActionCount> kActions = {{
    {0, "오늘 매출 요약", "Today's Sales", "오늘 매출 요약해줘", false},
    {0, "어제 매출 요약", "Yesterday's Sales", "어제 매출 요약해줘", false},
    {0, "이번 주 매출", "This Week", "이번 주 매출 요약해줘", false},
    {1, "인기 메뉴 TOP 5", "Top 5 Menus", "오늘 인기 메뉴 5개 알려줘", false},
    {1, "신메뉴 제안", "Menu Ideas", "최근 6개월 인기 메뉴를 분석해서 새로 추가할 메뉴를 제안해줘", true},
    {1, "품절·숨김 메뉴", "Sold-out/Hidden", "품절이거나 숨김 처리된 메뉴 있어?", false},
    {2, "결제 수단 비율", "Payment Mix", "오늘 카드와 현금 결제 비율 알려줘", false},
    {2, "복구 필요 결제", "Recovery Needed", "복구가 필요한 카드 결제 있어?", false},
    {3, "최근 주문 내역", "Recent Orders", "최근 주문 5개 보여줘", false},
    {3, "시간대별 매출", "Hourly Sales", "오늘 시간대별 매출 보여줘", false},
    {3, "주문 유형 비율", "Order Types", "매장 포장 배달 주문 비율 알려줘", false},
    {4, "근무조 현황", "Shifts", "오늘 근무조 현황 알려줘", false},
    {4, "현금 시재", "Cash Drawer", "오늘 현금 서랍 입출금 요약해줘", false},
    {4, "일마감 내역", "Daily Closing", "최근 일마감 내역 보여줘", false},
    {4, "오늘 운영 브리핑", "Today Briefing", "오늘 운영 브리핑 보여줘", false},
}};

QString U(const char* text) { return QString::fromUtf8(text); }

QString AssistantName() { return LocalText(QStringLiteral("AI 비서"), QStringLiteral("AI Assistant")); }

// Labels break lines at "\n"; the texts carry "\r\n".
QString DisplayText(const QString& text) {
  QString shown = text;
  // Order matters: replacing "\r\n" first keeps it one break, whereas replacing lone '\r' first
  // would turn "a\r\nb" into "a\n\nb".
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

void PaintButton(TAppTileButton* button, const QColor& base, const QColor& hover, const QColor& pressed,
                 const QColor& border, const QColor& text) {
  button->SetBaseColor(base);
  button->SetHoverColor(hover);
  button->SetPressedColor(pressed);
  button->SetBorderColor(border);
  button->SetTextColor(text);
}

QLabel* MakePlainLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour) {
  QLabel* label = AppWidgets::MakeLabel(parent, pointSize, bold, colour, Qt::AlignLeft | Qt::AlignTop);
  // No background fill, so the label shows the bubble or panel colour behind it.
  label->setAutoFillBackground(false);
  return label;
}

}  // namespace

const std::array<TQuickActionDef, TfrmSalesAiAssistant::kActionCount>& TfrmSalesAiAssistant::QuickActions() {
  return kActions;
}

QString TfrmSalesAiAssistant::CategoryCaption(int category) {
  switch (category) {
    case 0: return LocalText(QStringLiteral("매출"), QStringLiteral("Sales"));
    case 1: return LocalText(QStringLiteral("메뉴"), QStringLiteral("Menu"));
    case 2: return LocalText(QStringLiteral("결제"), QStringLiteral("Payment"));
    case 3: return LocalText(QStringLiteral("주문·시간"), QStringLiteral("Orders"));
    case 4: return LocalText(QStringLiteral("운영"), QStringLiteral("Operations"));
    default: return QString();
  }
}

QString TfrmSalesAiAssistant::AnswerText(const QString& answer, const QString& toolResult) {
  const QString trimmed = AppText::Trim(answer);
  // A blank answer falls back to the tool result, returned as it is when it has any non-space
  // text, and then to a fixed message.
  if (!trimmed.isEmpty()) return trimmed;
  if (!AppText::Trim(toolResult).isEmpty()) return toolResult;
  return LocalText(QStringLiteral("답변을 생성하지 못했습니다."), QStringLiteral("Could not generate an answer."));
}

int TfrmSalesAiAssistant::MaxBubbleWidth(int chatWidth) {
  // Example: 1000 px gives 680, capped to 560; 300 px gives 204; 200 px gives 136, raised to the
  // 180 floor, which the last line applies even above chatWidth - 48.
  int width = chatWidth * 68 / 100;
  width = std::min(width, 560);
  width = std::min(width, chatWidth - 48);
  return std::max(width, 180);
}

TfrmSalesAiAssistant::TfrmSalesAiAssistant(QWidget* owner) : QWidget(owner) {
  AppFonts::EnsureInstalled();
  SetPanelColor(this, kPage);

  // The back button goes through OnBack, which may be unset.
  PopupLayout::CreateHeaderBar(this, this, AssistantName(), [this] { if (OnBack) OnBack(); }, lblTitle_, btnBack_,
                               pnlHeader_);

  btnSettings_ = new TAppTileButton(pnlHeader_);
  // Starting size only; ApplyLanguage widens it to fit the caption.
  btnSettings_->resize(72, 36);
  btnSettings_->setFont(AppFonts::UiFont(9));
  btnSettings_->SetCornerRadius(10);
  PaintButton(btnSettings_, kWhite, kHover, kLine, kLine, kInk);
  btnSettings_->setCursor(Qt::PointingHandCursor);
  connect(btnSettings_, &TAppBaseButton::OnClick, this, [this](QWidget*) {
    if (OnSettings) OnSettings();
  });

  chatBox_ = new QScrollArea(this);
  chatBox_->setFrameShape(QFrame::NoFrame);
  chatBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area leaves chatContent_'s size alone; LayoutBubbles and ScrollToBottom set it from
  // the bubbles.
  chatBox_->setWidgetResizable(false);
  SetPanelColor(chatBox_, kPage);
  SetPanelColor(chatBox_->viewport(), kPage);
  chatContent_ = new QWidget;
  SetPanelColor(chatContent_, kPage);
  chatContent_->setAttribute(Qt::WA_OpaquePaintEvent, false);
  chatBox_->setWidget(chatContent_);
  // A scroll bar coming or going changes the width the bubbles wrap at.
  chatBox_->viewport()->installEventFilter(this);

  pnlInput_ = AppWidgets::MakePanel(this, kPage);
  pnlQuick_ = AppWidgets::MakePanel(this, kWhite);

  pnlCategoryStrip_ = new TAppRoundPanel(pnlQuick_);
  pnlCategoryStrip_->SetColor(kStrip);
  pnlCategoryStrip_->SetBorderColor(kLine);
  pnlCategoryStrip_->SetBorderWidth(1);
  pnlCategoryStrip_->SetCornerRadius(11);
  pnlCategoryStrip_->SetShadow(false);

  pnlDivider_ = AppWidgets::MakePanel(pnlQuick_, kLine);

  for (int i = 0; i < kCategoryCount; ++i) {
    auto* tab = new TAppTileButton(pnlCategoryStrip_);
    tab->setFont(AppFonts::UiFont(9, true));
    tab->SetCornerRadius(8);
    // The tag is the category index that HandleCategoryClick reads back.
    tab->SetTag(i);
    tab->setCursor(Qt::PointingHandCursor);
    connect(tab, &TAppBaseButton::OnClick, this, [this](QWidget* sender) { HandleCategoryClick(sender); });
    tabs_[static_cast<size_t>(i)] = tab;
  }
  // A fixed pool of buttons is reused for every category; BuildQuickButtons gives each shown one a
  // caption and the tag of its kActions row.
  for (int i = 0; i < kQuickButtonCount; ++i) {
    auto* button = new TAppTileButton(pnlQuick_);
    button->setFont(AppFonts::UiFont(10));
    button->SetCornerRadius(10);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &TAppBaseButton::OnClick, this, [this](QWidget* sender) { HandleQuickButtonClick(sender); });
    quickButtons_[static_cast<size_t>(i)] = button;
  }

  pnlInputBox_ = new TAppRoundPanel(pnlInput_);
  pnlInputBox_->SetColor(kWhite);
  pnlInputBox_->SetBorderColor(kLine);
  pnlInputBox_->SetBorderWidth(1);
  pnlInputBox_->SetCornerRadius(14);
  pnlInputBox_->SetShadow(false);

  edtQuestion_ = new QLineEdit(pnlInputBox_);
  edtQuestion_->setFont(AppFonts::UiFont(11));
  edtQuestion_->setFrame(false);
  QPalette palette = edtQuestion_->palette();
  palette.setColor(QPalette::Base, kWhite);
  palette.setColor(QPalette::Text, kInk);
  edtQuestion_->setPalette(palette);
  // The filter turns Enter in the field into a send.
  edtQuestion_->installEventFilter(this);

  btnSend_ = new TAppTileButton(pnlInputBox_);
  btnSend_->setFont(AppFonts::UiFont(10, true));
  btnSend_->SetCornerRadius(11);
  btnSend_->setCursor(Qt::PointingHandCursor);
  connect(btnSend_, &TAppBaseButton::OnClick, this, [this](QWidget*) { HandleSendClick(); });
  PaintSendButton(true);

  // Sets every caption and fills the quick buttons for the selected category.
  ApplyLanguage();
}

TfrmSalesAiAssistant::~TfrmSalesAiAssistant() {
  if (queryThread_) {
    // The answer is not shown any more. Stopping never waits on the main
    // thread: a tool call already handed over is served here, one not yet
    // taken returns an error marker, and the LLM request is aborted.
    AppLog::WriteLog(QStringLiteral("TfrmSalesAiAssistant: closing while a question runs; stopping it"));
    queryThread_->Stop(kStopWaitMs);
    queryThread_.reset();
  }
}

void TfrmSalesAiAssistant::ActivateAssistant() {
  // Layout runs first, so ChatWidth is known before the greeting checks it.
  LayoutControls();
  ShowGreeting();
  if (edtQuestion_->isEnabled()) edtQuestion_->setFocus();
}

void TfrmSalesAiAssistant::ApplyLanguage() {
  lblTitle_->setText(AssistantName());
  btnSend_->SetCaption(LocalText(QStringLiteral("전송"), QStringLiteral("Send")));
  btnSettings_->SetCaption(LocalText(QStringLiteral("설정"), QStringLiteral("Settings")));
  // 72 px holds the Korean and English captions; longer translations widen it.
  btnSettings_->resize(AppTileButton::MeasureCaptionWidth(btnSettings_, 72, 12), 36);
  PopupLayout::LayoutHeaderBar(pnlHeader_, btnBack_, lblTitle_, {btnSettings_});
  edtQuestion_->setPlaceholderText(
      LocalText(QStringLiteral("궁금한 매장 정보를 물어보세요..."), QStringLiteral("Ask about your store...")));
  for (int i = 0; i < kCategoryCount; ++i) tabs_[static_cast<size_t>(i)]->SetCaption(CategoryCaption(i));
  for (TChatBubblePanel* bubble : bubbles_)
    if (bubble->NameLabel) bubble->NameLabel->setText(AssistantName());
  // Rebuilding repaints tabs and buttons in their enabled colours, so while a question runs, input
  // is disabled again to grey them back.
  BuildQuickButtons();
  if (queryThread_) SetInputEnabled(false);
}

void TfrmSalesAiAssistant::BuildQuickButtons() {
  const bool korean = AppLocale::CurrentLanguage() == TAppLanguage::Korean;
  size_t next = 0;
  for (int index = 0; index < kActionCount; ++index) {
    const TQuickActionDef& action = kActions[static_cast<size_t>(index)];
    // Rows of other categories are skipped, and so are rows beyond the size of the button pool.
    if (action.Category != selectedCategory_ || next >= quickButtons_.size()) continue;
    TAppTileButton* button = quickButtons_[next++];
    QString caption = LocalText(U(action.CaptionKo), U(action.CaptionEn));
    // Advisory captions get a prefix in the current language.
    if (action.Advisory) caption = (korean ? QStringLiteral("AI 추천 · ") : QStringLiteral("AI · ")) + caption;
    button->SetCaption(caption);
    button->SetTag(index);
    if (action.Advisory)
      PaintButton(button, kBlueSoft, kBlueHover, kBluePressed, kBlue, kBlue);
    else
      PaintButton(button, kWhite, kHover, kLine, kLine, kInk);
    button->show();
  }
  // Unused buttons are hidden; LayoutQuickButtons places only the visible ones.
  for (; next < quickButtons_.size(); ++next) quickButtons_[next]->hide();
  for (TAppTileButton* tab : tabs_) {
    if (tab->Tag() == selectedCategory_)
      PaintButton(tab, kBlueSoft, kBlueHover, kBluePressed, kBlueSoft, kBlue);
    else
      PaintButton(tab, kStrip, kWhite, kLine, kStrip, kGrey);
  }
  LayoutQuickButtons();
}

void TfrmSalesAiAssistant::HandleCategoryClick(QWidget* tab) {
  auto* button = qobject_cast<TAppTileButton*>(tab);
  if (!button) return;
  const int index = button->Tag();
  // Out-of-range tags and a click on the tab already selected change nothing.
  if (index < 0 || index >= kCategoryCount || index == selectedCategory_) return;
  selectedCategory_ = index;
  BuildQuickButtons();
}

void TfrmSalesAiAssistant::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
  // ShowGreeting waits until the chat viewport has a size, so the first resize that gives it one
  // shows the greeting.
  ShowGreeting();
}

bool TfrmSalesAiAssistant::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtQuestion_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Both Return and keypad Enter send; returning true keeps the key from the line edit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      HandleSendClick();
      return true;
    }
  }
  // Only a width change re-lays the bubbles, since text wraps by width; a height-only resize
  // leaves them alone.
  if (watched == chatBox_->viewport() && event->type() == QEvent::Resize && ChatWidth() != laidOutChatWidth_)
    LayoutBubbles();
  return QWidget::eventFilter(watched, event);
}

void TfrmSalesAiAssistant::LayoutControls() {
  const int w = width();
  const int h = height();
  AppGeometry::SetBounds(pnlHeader_, 0, 0, w, kHeaderHeight);
  PopupLayout::LayoutHeaderBar(pnlHeader_, btnBack_, lblTitle_, {btnSettings_});
  // Bands are placed upwards from the bottom and never above the header. Example: a height of 600
  // puts the input at 524 and the quick panel at 404, leaving a chat area 352 high from 52. A
  // window lower than the bands pushes both to 52, and the chat gets 0.
  const int inputTop = std::max(kHeaderHeight, h - kInputHeight);
  const int quickTop = std::max(kHeaderHeight, inputTop - kQuickHeight);
  AppGeometry::SetBounds(pnlInput_, 0, inputTop, w, kInputHeight);
  AppGeometry::SetBounds(pnlQuick_, 0, quickTop, w, kQuickHeight);
  AppGeometry::SetBounds(chatBox_, 0, kHeaderHeight, w, std::max(0, quickTop - kHeaderHeight));

  // The input box keeps 24 px margins on each side but never narrows below 220, even past the
  // panel's width.
  const int boxWidth = std::max(pnlInput_->width() - 48, 220);
  AppGeometry::SetBounds(pnlInputBox_, 24, 10, boxWidth, 54);
  const int sendLeft = boxWidth < 216 ? 130 : boxWidth - 86;
  // Send sits 10 px inside the box's right edge, and the edit stops 12 px before it. Example: a
  // box of 800 puts send at 714 and makes the edit 688 wide.
  AppGeometry::SetBounds(btnSend_, sendLeft, 8, 76, 38);
  AppGeometry::SetBounds(edtQuestion_, 14, 15, sendLeft < 106 ? 80 : sendLeft - 26, 26);

  LayoutQuickButtons();
  LayoutBubbles();
}

void TfrmSalesAiAssistant::LayoutQuickButtons() {
  const int panelWidth = pnlQuick_->width();
  // Nothing to place while the panel has no width yet.
  if (panelWidth <= 0) return;
  const int available = panelWidth < 268 ? 220 : panelWidth - 48;
  AppGeometry::SetBounds(pnlCategoryStrip_, 24, 8, available, 40);
  AppGeometry::SetBounds(pnlDivider_, 24, 55, available, 1);
  // The strip's width, less 14 px of padding, is shared evenly by the tabs, at least 44 px each,
  // with 2 px between them starting 3 px in.
  const int tabWidth = std::max((pnlCategoryStrip_->width() - 14) / kCategoryCount, 44);
  // Panels narrower than 620 px use a smaller tab font.
  const int tabFont = panelWidth > 619 ? 9 : 8;
  for (int i = 0; i < kCategoryCount; ++i) {
    TAppTileButton* tab = tabs_[static_cast<size_t>(i)];
    AppGeometry::SetBounds(tab, 3 + i * (tabWidth + 2), 3, tabWidth, 34);
    tab->setFont(AppFonts::UiFont(tabFont, true));
  }
  std::vector<TAppTileButton*> shown;
  for (TAppTileButton* button : quickButtons_)
    if (!button->isHidden()) shown.push_back(button);
  if (shown.empty()) return;
  const int n = static_cast<int>(shown.size());
  const int gap = panelWidth > 679 ? 8 : 4;
  // Visible buttons share the width, with gaps between them. Example: 752 px, three buttons and a
  // gap of 8 give (752 - 16) / 3 = 245 each; the 72 px floor applies whatever width is left.
  const int buttonWidth = std::max((available - gap * (n - 1)) / n, 72);
  for (int k = 0; k < n; ++k) AppGeometry::SetBounds(shown[static_cast<size_t>(k)], 24 + k * (buttonWidth + gap), 64, buttonWidth, 44);
}

int TfrmSalesAiAssistant::ChatWidth() const { return chatBox_->viewport()->width(); }

void TfrmSalesAiAssistant::LayoutBubble(TChatBubblePanel* bubble, int top, int chatWidth) {
  const int maxWidth = MaxBubbleWidth(chatWidth);
  // The text area is the bubble maximum less 32 px of side padding, never below 72.
  const int textArea = maxWidth < 104 ? 72 : maxWidth - 32;
  const QString shown = DisplayText(bubble->Text);
  const QFontMetricsF metrics(bubble->TextLabel->font());
  constexpr qreal kUnbounded = 1e6;
  // Width of the text laid out unwrapped, so a short message gets a bubble only as wide as it
  // needs, between 72 and the text area.
  const int singleLine =
      shown.isEmpty() ? 0
                      : static_cast<int>(std::ceil(
                            metrics.boundingRect(QRectF(0, 0, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop, shown)
                                .width()));
  const int labelWidth = std::min(std::max(singleLine, 72), textArea);
  // An empty text is measured as "Ag", so its bubble keeps one line's height.
  const QString measured = shown.isEmpty() ? QStringLiteral("Ag") : shown;
  const int textHeight = static_cast<int>(std::ceil(
      metrics.boundingRect(QRectF(0, 0, labelWidth, kUnbounded), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, measured)
          .height()));
  const int nameHeight = bubble->NameLabel ? kNameHeight : 0;
  // Name line, text and 24 px of padding, at least 48 high; the width adds 16 px on each side.
  const int bubbleHeight = std::max(nameHeight + textHeight + 24, 48);
  const int bubbleWidth = labelWidth + 32;
  int left = 24;
  // User bubbles sit on the right with a 24 px margin when the chat is at least 48 px wider than
  // the bubble; otherwise they sit on the left like assistant bubbles.
  if (bubble->IsUser && chatWidth - bubbleWidth >= 48) left = chatWidth - bubbleWidth - 24;
  bubble->setGeometry(left, top, bubbleWidth, bubbleHeight);
  const int contentHeight = nameHeight + textHeight;
  // Content is centred vertically, which matters when the 48 px minimum exceeds its height.
  bubble->ContentPanel->setGeometry(16, (bubbleHeight - contentHeight) / 2, labelWidth, contentHeight);
  if (bubble->NameLabel) bubble->NameLabel->setGeometry(0, 0, labelWidth, kNameHeight);
  bubble->TextLabel->setGeometry(0, nameHeight, labelWidth, textHeight);
}

void TfrmSalesAiAssistant::LayoutBubbles() {
  const int chatWidth = ChatWidth();
  // Remembered so eventFilter can tell whether the width changed.
  laidOutChatWidth_ = chatWidth;
  int y = 18;
  for (TChatBubblePanel* bubble : bubbles_) {
    LayoutBubble(bubble, y, chatWidth);
    // Each bubble starts 12 px below the previous one's actual geometry, from 18 px at the top;
    // the final value is where the placeholder bubble goes.
    y = bubble->y() + bubble->height() + 12;
  }
  contentBottom_ = y;
  const int viewportHeight = chatBox_->viewport()->height();
  // The content is at least the viewport's height with 20 px below the last bubble, and the scroll
  // range is set to match.
  chatContent_->resize(chatWidth, std::max(y + 20, viewportHeight));
  chatBox_->verticalScrollBar()->setRange(0, std::max(0, chatContent_->height() - viewportHeight));
  // A placeholder bubble stays just below the last bubble after each relayout.
  if (preparingBubble_) preparingBubble_->move(24, contentBottom_);
}

void TfrmSalesAiAssistant::ScrollToBottom() {
  const int viewportHeight = chatBox_->viewport()->height();
  if (ChatWidth() <= 0 || viewportHeight <= 0) return;
  // The bottom counts the placeholder bubble when there is one.
  const int bottom =
      preparingBubble_ ? preparingBubble_->y() + preparingBubble_->height() + 20 : contentBottom_ + 20;
  // Content only grows here; LayoutBubbles is what shrinks it.
  if (chatContent_->height() < bottom) chatContent_->resize(chatContent_->width(), bottom);
  QScrollBar* bar = chatBox_->verticalScrollBar();
  bar->setRange(0, std::max(0, chatContent_->height() - viewportHeight));
  bar->setValue(std::max(0, bottom - viewportHeight));
}

void TfrmSalesAiAssistant::AddChatBubble(const QString& text, bool isUser) {
  auto* bubble = new TChatBubblePanel(chatContent_);
  // Kept hidden until laid out, so it never appears at its default position.
  bubble->hide();
  bubble->IsUser = isUser;
  bubble->Text = text;
  bubble->SetBorderWidth(1);
  bubble->SetCornerRadius(16);
  bubble->SetShadow(false);
  const QColor colour = isUser ? kBlue : kWhite;
  bubble->SetColor(colour);
  bubble->SetBorderColor(isUser ? kBlue : QColor(0xEBE8E6));
  bubble->ContentPanel = AppWidgets::MakePanel(bubble, colour);
  if (!isUser) {
    bubble->NameLabel = MakePlainLabel(bubble->ContentPanel, 8, true, kBlue);
    bubble->NameLabel->setText(AssistantName());
  }
  bubble->TextLabel = MakePlainLabel(bubble->ContentPanel, 10, false, isUser ? kWhite : kInk);
  bubble->TextLabel->setWordWrap(true);
  bubble->TextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bubble->TextLabel->setText(DisplayText(text));
  bubbles_.push_back(bubble);
  LayoutBubbles();
  bubble->show();
  ScrollToBottom();
}

void TfrmSalesAiAssistant::ShowPreparingBubble() {
  // At most one placeholder exists; a second call replaces it.
  RemovePreparingBubble();
  preparingBubble_ = new TAppRoundPanel(chatContent_);
  preparingBubble_->SetBorderWidth(1);
  preparingBubble_->SetCornerRadius(14);
  preparingBubble_->SetShadow(false);
  preparingBubble_->SetColor(kWhite);
  preparingBubble_->SetBorderColor(kLine);
  preparingBubble_->setGeometry(24, contentBottom_, 210, 48);
  QLabel* label = MakePlainLabel(preparingBubble_, 10, false, kGrey);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setGeometry(16, 14, 184, 20);
  label->setText(LocalText(QStringLiteral("답변을 준비하고 있어요..."), QStringLiteral("Preparing your answer...")));
  preparingBubble_->show();
  ScrollToBottom();
}

void TfrmSalesAiAssistant::RemovePreparingBubble() {
  if (!preparingBubble_) return;
  preparingBubble_->hide();
  // deleteLater rather than delete; the pointer is cleared at once, so later layouts skip it.
  preparingBubble_->deleteLater();
  preparingBubble_ = nullptr;
}

void TfrmSalesAiAssistant::PaintSendButton(bool enabled) {
  if (enabled)
    PaintButton(btnSend_, kBlue, QColor(0x2578E9), QColor(0x1261D2), kBlue, kWhite);
  else
    PaintButton(btnSend_, kStrip, kStrip, kStrip, kLine, kGrey);
}

void TfrmSalesAiAssistant::SetInputEnabled(bool on) {
  edtQuestion_->setEnabled(on);
  btnSend_->setEnabled(on);
  for (TAppTileButton* tab : tabs_) tab->setEnabled(on);
  for (TAppTileButton* button : quickButtons_) button->setEnabled(on);
  PaintSendButton(on);
  // Enabling rebuilds the quick buttons, which restores their category colours; disabling paints
  // every tab and button grey.
  if (on) {
    BuildQuickButtons();
    return;
  }
  for (TAppTileButton* tab : tabs_) PaintButton(tab, kStrip, kStrip, kStrip, kStrip, kGrey);
  for (TAppTileButton* button : quickButtons_) PaintButton(button, kStrip, kStrip, kStrip, kLine, kGrey);
}

void TfrmSalesAiAssistant::ShowGreeting() {
  // Shown once, and only when the chat viewport has a size for the bubble to wrap in.
  if (greetingShown_ || ChatWidth() <= 0 || chatBox_->viewport()->height() <= 0) return;
  greetingShown_ = true;
  AddChatBubble(LocalText(QStringLiteral("안녕하세요! 무엇을 도와드릴까요?\r\n아래 빠른 질문을 누르거나 궁금한 매장 정보를 물어보세요."),
                          QStringLiteral("Hello! How can I help?\r\nChoose a quick question below or ask about your store.")),
                false);
}

void TfrmSalesAiAssistant::StartQuery(const QString& question, const QueryFactory& make) {
  // The user bubble, disabled input and placeholder come before the thread starts, so the question
  // is on screen even when starting fails below.
  AddChatBubble(question, true);
  SetInputEnabled(false);
  ShowPreparingBubble();
  try {
    // The configuration is read here: the worker cannot touch the database.
    const TAiRuntimeConfig config = TSalesAiService::LoadConfig();
    // The completion captures this; the destructor's Stop clears the object's completion, so it is
    // not called once the screen is gone.
    queryThread_ = make(config, [this](TAiQueryThread* thread) { HandleQueryComplete(thread); });
    queryThread_->Start();
  } catch (const std::exception& e) {
    // A failure leaves no thread, replaces the placeholder with an error bubble and re-enables
    // input.
    queryThread_.reset();
    AppLog::WriteLog(QStringLiteral("TfrmSalesAiAssistant.StartQuery: ") + ExceptionMessage(e));
    RemovePreparingBubble();
    AddChatBubble(QStringLiteral("오류가 발생했습니다: ") + ExceptionMessage(e), false);
    SetInputEnabled(true);
  }
}

void TfrmSalesAiAssistant::HandleSendClick() {
  // Only one question at a time: the click is ignored while queryThread_ is set.
  if (queryThread_) return;
  const QString text = AppText::Trim(edtQuestion_->text());
  if (text.isEmpty()) return;
  edtQuestion_->clear();
  // make is called inside StartQuery before it returns, so the captured reference to text is still
  // valid then.
  StartQuery(text, [&text](const TAiRuntimeConfig& config, TAiQueryThread::Completion complete) {
    return TAiQueryThread::Create(text, config, std::move(complete));
  });
}

void TfrmSalesAiAssistant::HandleQuickButtonClick(QWidget* button) {
  auto* tile = qobject_cast<TAppTileButton*>(button);
  if (queryThread_ || !tile) return;
  const int index = tile->Tag();
  if (index < 0 || index >= kActionCount) return;
  const TQuickActionDef& action = kActions[static_cast<size_t>(index)];
  const QString question = U(action.Question);
  StartQuery(question, [&](const TAiRuntimeConfig& config, TAiQueryThread::Completion complete) {
    // Figures come from the local data without an LLM call; advice goes the
    // whole way through the service.
    TAiToolCall call;
    // Non-advisory questions that RouteByKeywords maps to a tool run that tool with the local-only
    // flag; everything else is a full query.
    if (!action.Advisory && TSalesAiToolCatalog::RouteByKeywords(question, call))
      return TAiQueryThread::CreateWithTool(question, call, true, config, std::move(complete));
    return TAiQueryThread::Create(question, config, std::move(complete));
  });
}

void TfrmSalesAiAssistant::HandleQueryComplete(TAiQueryThread* thread) {
  // Only the current thread's answer is shown; a completion for any other object leaves the chat
  // as it is.
  const bool current = queryThread_ && thread == queryThread_.get();
  if (current) {
    const QString answer = AnswerText(thread->Answer, thread->ToolResult);
    AppLog::WriteLog(QStringLiteral("HandleQueryComplete: Answer len=") + QString::number(answer.size()) +
                     QStringLiteral(", Tool=") + thread->ToolDescription);
    RemovePreparingBubble();
    AddChatBubble(answer, false);
    // The worker still holds the object until this call has returned.
    queryThread_.reset();
  }
  // Input comes back whenever no question is left running.
  if (!queryThread_) {
    SetInputEnabled(true);
    edtQuestion_->setFocus();
  }
}
