#pragma once

#include "ui/kit/app_round_panel.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TAiQueryThread;
struct TAiRuntimeConfig;
class TAppTileButton;

// One speech bubble of the assistant's chat: the owner's question (blue, at the
// right) or the assistant's answer (white, at the left, under its name).
class TChatBubblePanel : public TAppRoundPanel {
  Q_OBJECT
 public:
  explicit TChatBubblePanel(QWidget* owner = nullptr) : TAppRoundPanel(owner) {}

  bool IsUser = false;
  QString Text;
  QWidget* ContentPanel = nullptr;
  QLabel* NameLabel = nullptr;  // assistant bubbles only
  QLabel* TextLabel = nullptr;
};

// A quick question: its button caption in Korean and English, the question it
// asks, and whether it asks for advice (answered through the LLM) rather than
// for figures (answered from the local data).
struct TQuickActionDef {
  int Category;
  const char* CaptionKo;
  const char* CaptionEn;
  const char* Question;
  bool Advisory;
};

// The assistant's screen: a chat history of bubbles, a strip of quick-question
// buttons in five categories, and a one-line question box with a Send button.
// A question runs on a worker thread (TAiQueryThread) while the window stays
// responsive; one at a time.
class TfrmSalesAiAssistant : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCategoryCount = 5;
  static constexpr int kActionCount = 15;
  static constexpr int kQuickButtonCount = 3;
  // How long closing waits for a question that is being stopped.
  static constexpr int kStopWaitMs = 3000;

  explicit TfrmSalesAiAssistant(QWidget* owner = nullptr);
  ~TfrmSalesAiAssistant() override;

  // The main window's handlers: the header's back tile and the Settings button.
  std::function<void()> OnBack;
  std::function<void()> OnSettings;

  void ActivateAssistant();
  void ApplyLanguage();

  void HandleSendClick();
  void HandleQuickButtonClick(QWidget* button);
  void HandleCategoryClick(QWidget* tab);
  void HandleQueryComplete(TAiQueryThread* thread);
  void AddChatBubble(const QString& text, bool isUser);
  void ShowPreparingBubble();
  void RemovePreparingBubble();
  void SetInputEnabled(bool on);
  void BuildQuickButtons();
  void LayoutControls();
  void LayoutBubbles();
  void ScrollToBottom();
  void ShowGreeting();

  static const std::array<TQuickActionDef, kActionCount>& QuickActions();
  static QString CategoryCaption(int category);
  // The bubble text of a finished question: the answer, else the tool's result,
  // else a fixed text.
  static QString AnswerText(const QString& answer, const QString& toolResult);
  // The widest a bubble may be in a chat box `chatWidth` pixels wide.
  static int MaxBubbleWidth(int chatWidth);

  // For the tests and the screenshots.
  const std::vector<TChatBubblePanel*>& Bubbles() const { return bubbles_; }
  int SelectedCategory() const { return selectedCategory_; }
  int ContentBottom() const { return contentBottom_; }
  TAppRoundPanel* PreparingBubble() const { return preparingBubble_; }
  bool QueryRunning() const { return static_cast<bool>(queryThread_); }
  QScrollArea* ChatBox() const { return chatBox_; }
  QWidget* ChatContent() const { return chatContent_; }
  QLineEdit* QuestionEdit() const { return edtQuestion_; }
  TAppTileButton* SendButton() const { return btnSend_; }
  TAppTileButton* SettingsButton() const { return btnSettings_; }
  TAppTileButton* BackTile() const { return btnBack_; }
  QLabel* TitleLabel() const { return lblTitle_; }
  TAppTileButton* CategoryTab(int i) const { return tabs_[static_cast<size_t>(i)]; }
  TAppTileButton* QuickButton(int i) const { return quickButtons_[static_cast<size_t>(i)]; }
  QWidget* QuickPanel() const { return pnlQuick_; }
  QWidget* InputPanel() const { return pnlInput_; }
  TAppRoundPanel* InputBox() const { return pnlInputBox_; }
  TAppRoundPanel* CategoryStrip() const { return pnlCategoryStrip_; }
  QWidget* Divider() const { return pnlDivider_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayoutQuickButtons();
  void LayoutBubble(TChatBubblePanel* bubble, int top, int chatWidth);
  using QueryFactory = std::function<std::shared_ptr<TAiQueryThread>(
      const TAiRuntimeConfig& config, std::function<void(TAiQueryThread*)> complete)>;
  // Shows the question, disables the input and starts the worker `make` builds.
  void StartQuery(const QString& question, const QueryFactory& make);
  void PaintSendButton(bool enabled);
  int ChatWidth() const;

  QWidget* pnlHeader_ = nullptr;
  TAppTileButton* btnBack_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  TAppTileButton* btnSettings_ = nullptr;
  QScrollArea* chatBox_ = nullptr;
  QWidget* chatContent_ = nullptr;
  QWidget* pnlInput_ = nullptr;
  QWidget* pnlQuick_ = nullptr;
  TAppRoundPanel* pnlCategoryStrip_ = nullptr;
  QWidget* pnlDivider_ = nullptr;
  std::array<TAppTileButton*, kCategoryCount> tabs_{};
  std::array<TAppTileButton*, kQuickButtonCount> quickButtons_{};
  TAppRoundPanel* pnlInputBox_ = nullptr;
  QLineEdit* edtQuestion_ = nullptr;
  TAppTileButton* btnSend_ = nullptr;

  std::vector<TChatBubblePanel*> bubbles_;
  int selectedCategory_ = 0;
  int contentBottom_ = 16;
  TAppRoundPanel* preparingBubble_ = nullptr;
  std::shared_ptr<TAiQueryThread> queryThread_;
  bool greetingShown_ = false;
  int laidOutChatWidth_ = -1;
};
