// The assistant's chat screen against a real database and the fake LLM service:
// questions typed and tapped run on the worker and come back as bubbles, the
// input is locked while one runs, the layout follows the chat box, and closing
// the screen while a question waits for the main thread neither hangs nor shows
// the answer.
#include "assistant/sales_ai_service.h"
#include "assistant/sales_ai_summary_cache.h"
#include "assistant/sales_ai_tool_catalog.h"
#include "assistant/upstage_chat_provider.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "support/fake_llm_server.h"
#include "support/temp_env.h"
#include "sync/worker_thread.h"
#include "ui/assistant/ai_query_thread.h"
#include "ui/assistant/sales_ai_assistant.h"
#include "ui/kit/app_tile_button.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The answer expected for any question that needs the assistant while SetUp leaves it switched off
// and keyless; its \r\n break is compared exactly as written.
const QString kDisabledText =
    QStringLiteral("AI 비서 기능이 비활성화 상태입니다.\r\n설정 > 연동 탭에서 기능을 활성화해 주세요.");

// The SetUp order matters: the fake LLM server must be running before its URL is handed to the
// provider. The assistant and the AI connection mode are switched off, so every answer is local
// unless a test turns them back on.
class SalesAiAssistantTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Fixes the clock to 15:00 on business date 20261210, the date of the seeded order, so a
    // "today" summary includes that order's 12,000.
    clock_ = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 10), QTime(15, 0)));
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TStoreContextService::EnsureLocalDefaults();
    // ASSERT inside SetUp stops the test here if the server cannot listen, before any provider
    // setting points at it.
    ASSERT_TRUE(llm_.Start());
    TUpstageChatProvider::OverrideApiBaseUrlForTests(llm_.BaseUrl());
    // 3000 ms connect and transfer limits keep a hung request from stalling a test;
    // ClosingAbortsAStalledLlmRequest sets them back to 0, 0 to get the real limits.
    TUpstageChatProvider::SetTimeoutsForTests(3000, 3000);
    TServerSessionService::EnsureDefaults();
    // Clears summaries cached by an earlier test so that a cached answer cannot mask the seeded
    // data.
    TSalesAiSummaryCache::Clear();
    TServerSessionService::SetAiConnectionMode(false);
    SetAssistantEnabled(false);

    const QString store = TStoreContextService::CurrentStoreProfileId();
    // Seeds one completed, paid card order of 12,000 with no discount, stamped with the current
    // store profile so that store-scoped queries find it.
    Db().ExecSql(QStringLiteral(
        "INSERT INTO orders (order_id, order_no, display_order_no, store_profile_id, business_date, order_status, "
        "payment_status, payment_method, order_type, placed_at, subtotal_amount, discount_amount, total_amount) "
        "VALUES ('o1', 'o1', '20261210-01-0001', '%1', '20261210', 'COMPLETED', 'paid', 'card', 'store', "
        "'2026-12-10T09:00:00', 12000, 0, 12000)")
                     .arg(store));
    // One line of three items totalling 12,000. This is the table that
    // ToolErrorBecomesTheErrorAnswer drops.
    Db().ExecSql(QStringLiteral(
        "INSERT INTO order_items (order_item_id, order_id, menu_name_snapshot, quantity, line_total_amount) VALUES "
        "('i1', 'o1', '아메리카노', 3, 12000)"));
  }

  // The order is deliberate. The frame goes first, so its own close logic stops its worker.
  // StopAll then waits up to 5000 ms for any other worker. Drain delivers the worker's posted
  // events and deferred deletes before the server they might reach is stopped and the provider
  // overrides are reset.
  void TearDown() override {
    frame_.reset();
    TWorkerThread::StopAll(5000);
    Drain();
    llm_.Stop();
    TUpstageChatProvider::OverrideApiBaseUrlForTests({});
    TUpstageChatProvider::SetTimeoutsForTests(0, 0);
    TSalesAiSummaryCache::Clear();
    // Tests switch to English, and the locale outlives the fixture, so it is put back to Korean
    // here.
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    clock_.reset();
    DbTest::TearDown();
  }

  // Writes the flag and the key together: on=true stores the fake server's key, and on=false
  // stores an empty key.
  void SetAssistantEnabled(bool on) {
    TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"),
                                        on ? QStringLiteral("true") : QStringLiteral("false"));
    TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), on ? llm_.ApiKey : QString());
  }

  // Builds the screen only once, so width and height only apply on the first call.
  // ActivateAssistant runs after show() and adds the greeting bubble, which is why Bubbles()
  // starts at size one.
  TfrmSalesAiAssistant& Frame(int width = 1024, int height = 708) {
    if (!frame_) {
      frame_ = std::make_unique<TfrmSalesAiAssistant>();
      frame_->resize(width, height);
      frame_->show();
      frame_->ActivateAssistant();
    }
    return *frame_;
  }

  // Five rounds are used because delivering one event can post another. The second call passes
  // DeferredDelete explicitly so that objects released with deleteLater are actually destroyed.
  static void Drain() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Serves the worker's main-thread calls until the question has been answered.
  static bool WaitForAnswer(TfrmSalesAiAssistant& frame) {
    // Polls for at most 20 s. processEvents with a 5 ms cap serves the calls the worker queues on
    // the main thread, tool execution and completion alike, which are needed for QueryRunning to
    // turn false. Returns false on timeout.
    QElapsedTimer timer;
    timer.start();
    while (frame.QueryRunning() && timer.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
    Drain();
    return !frame.QueryRunning();
  }

  // Precondition: at least one bubble, which always holds once Frame() has added the greeting.
  static QString LastText(const TfrmSalesAiAssistant& frame) { return frame.Bubbles().back()->Text; }

  // Selects the tab of the action's category first, because only that category's buttons are
  // visible. It then returns the visible button whose Tag is the action index, or nullptr if none
  // shows it.
  static TAppTileButton* QuickButtonFor(TfrmSalesAiAssistant& frame, int action) {
    const int category = TfrmSalesAiAssistant::QuickActions()[static_cast<size_t>(action)].Category;
    frame.HandleCategoryClick(frame.CategoryTab(category));
    for (int i = 0; i < TfrmSalesAiAssistant::kQuickButtonCount; ++i)
      if (!frame.QuickButton(i)->isHidden() && frame.QuickButton(i)->Tag() == action) return frame.QuickButton(i);
    return nullptr;
  }

  // Returns an empty string when the log cannot be opened, so contains() checks then fail rather
  // than crash.
  static QString LogText() {
    QFile f(AppLog::CurrentLogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  std::unique_ptr<ScopedClock> clock_;
  FakeLlmServer llm_;
  // Null until Frame() is first called. The closing tests reset it themselves to run the screen's
  // close path mid-question.
  std::unique_ptr<TfrmSalesAiAssistant> frame_;
};

// Taken together the cases pin the width at 68 % of the chat box, truncated, kept between 180 and
// 560: 820 → 557.6 → 557, 250 → 170 → 180, and 1000 → 680 → 560.
TEST_F(SalesAiAssistantTest, BubbleWidthFollowsTheChatBox) {
  struct Case {
    int chat, max;
  };
  for (const Case& c : {Case{300, 204}, Case{2000, 560}, Case{200, 180}, Case{700, 476}, Case{250, 180}, Case{1000, 560}, Case{820, 557}})
    EXPECT_EQ(TfrmSalesAiAssistant::MaxBubbleWidth(c.chat), c.max) << c.chat;

  // A long answer wraps inside the widest bubble; a short question is as wide
  // as its text and sits 24 px from the right edge.
  TfrmSalesAiAssistant& f = Frame(800, 600);
  // Uses the viewport width, not the frame's, because bubble positions are measured inside the
  // scroll area's viewport.
  const int chat = f.ChatBox()->viewport()->width();
  f.AddChatBubble(QStringLiteral("짧은 질문"), true);
  f.AddChatBubble(QString(QStringLiteral("매출이 꾸준히 늘고 있습니다. ")).repeated(20), false);
  // Index 0 is the greeting, so the two new bubbles are 1 and 2.
  const TChatBubblePanel* question = f.Bubbles()[1];
  const TChatBubblePanel* answer = f.Bubbles()[2];
  EXPECT_LT(question->width(), 200);
  EXPECT_EQ(question->x() + question->width(), chat - 24);
  EXPECT_EQ(answer->x(), 24);
  EXPECT_EQ(answer->width(), TfrmSalesAiAssistant::MaxBubbleWidth(chat));
  // A height above three text lines shows the 20-times-repeated sentence wrapped instead of
  // widening the bubble.
  EXPECT_GT(answer->TextLabel->height(), 3 * answer->TextLabel->fontMetrics().height());
  // Bubbles stack with a 12 px gap, and ContentBottom adds the same 12 px after the last one.
  EXPECT_EQ(answer->y(), question->y() + question->height() + 12);
  EXPECT_EQ(f.ContentBottom(), answer->y() + answer->height() + 12);
  // The newest bubble is scrolled into view.
  const QScrollBar* bar = f.ChatBox()->verticalScrollBar();
  // The scroll value brings ContentBottom plus a 20 px margin to the viewport's bottom edge,
  // clamped at 0 when everything already fits.
  EXPECT_EQ(bar->value(), std::max(0, f.ContentBottom() + 20 - f.ChatBox()->viewport()->height()));
}

TEST_F(SalesAiAssistantTest, CategoriesOfferTheirFirstThreeActions) {
  TfrmSalesAiAssistant& f = Frame();
  // Category 4's visible buttons must be exactly three, in action order.
  f.HandleCategoryClick(f.CategoryTab(4));
  EXPECT_EQ(f.SelectedCategory(), 4);
  QStringList captions;
  for (int i = 0; i < TfrmSalesAiAssistant::kQuickButtonCount; ++i)
    if (!f.QuickButton(i)->isHidden()) captions << f.QuickButton(i)->Caption();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("근무조 현황"), QStringLiteral("현금 시재"), QStringLiteral("일마감 내역")}));
  // The selected tab's text turns blue (0x3B82F6) while the other tabs stay grey (0x6B7280).
  EXPECT_EQ(f.CategoryTab(4)->TextColor(), QColor(0x3B82F6));
  EXPECT_EQ(f.CategoryTab(0)->TextColor(), QColor(0x6B7280));

  f.HandleCategoryClick(f.CategoryTab(2));
  int shown = 0;
  for (int i = 0; i < TfrmSalesAiAssistant::kQuickButtonCount; ++i) shown += f.QuickButton(i)->isHidden() ? 0 : 1;
  // Category 2 offers only two actions, so one of the quick buttons stays hidden.
  EXPECT_EQ(shown, 2);
  // Two buttons share the row: each takes half of it less the gap.
  EXPECT_EQ(f.QuickButton(0)->width(), (f.QuickPanel()->width() - 48 - 8) / 2);

  // The advisory action carries its mark in both languages.
  f.HandleCategoryClick(f.CategoryTab(1));
  EXPECT_EQ(f.QuickButton(1)->Caption(), QStringLiteral("AI 추천 · 신메뉴 제안"));
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // Changing the locale alone does not relabel the screen; ApplyLanguage must be called.
  f.ApplyLanguage();
  EXPECT_EQ(f.QuickButton(1)->Caption(), QStringLiteral("AI · Menu Ideas"));
  EXPECT_EQ(f.QuickButton(0)->Caption(), QStringLiteral("Top 5 Menus"));
  EXPECT_EQ(f.SendButton()->Caption(), QStringLiteral("Send"));
}

TEST_F(SalesAiAssistantTest, LanguageSwitchRelabelsNamesAndKeepsTexts) {
  TfrmSalesAiAssistant& f = Frame();
  // Labels are relabelled while bubble texts stay in the language they were written in. User
  // bubbles carry no name label at all, hence the nullptr check on bubble 1.
  ASSERT_EQ(f.Bubbles().size(), 1u);  // the greeting
  f.AddChatBubble(QStringLiteral("질문"), true);
  f.AddChatBubble(QStringLiteral("답변입니다"), false);
  const QString greeting = f.Bubbles()[0]->Text;
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  f.ApplyLanguage();
  EXPECT_EQ(f.Bubbles()[0]->NameLabel->text(), QStringLiteral("AI Assistant"));
  EXPECT_EQ(f.Bubbles()[2]->NameLabel->text(), QStringLiteral("AI Assistant"));
  EXPECT_EQ(f.Bubbles()[1]->NameLabel, nullptr);
  EXPECT_EQ(f.Bubbles()[0]->Text, greeting);
  EXPECT_EQ(f.Bubbles()[2]->TextLabel->text(), QStringLiteral("답변입니다"));
  EXPECT_EQ(f.TitleLabel()->text(), QStringLiteral("AI Assistant"));
}

TEST_F(SalesAiAssistantTest, BlankQuestionDoesNothingAndEnterSends) {
  TfrmSalesAiAssistant& f = Frame();
  // A whitespace-only question is dropped: no bubble is added and no query starts.
  f.QuestionEdit()->setText(QStringLiteral("   "));
  f.HandleSendClick();
  EXPECT_EQ(f.Bubbles().size(), 1u);
  EXPECT_FALSE(f.QueryRunning());

  f.QuestionEdit()->setText(QStringLiteral("오늘 매출 요약해줘"));
  // Return in the edit takes the same send path as the button: it adds the question bubble, clears
  // the edit and starts the worker.
  QTest::keyClick(f.QuestionEdit(), Qt::Key_Return);
  ASSERT_EQ(f.Bubbles().size(), 2u);
  EXPECT_EQ(f.Bubbles()[1]->Text, QStringLiteral("오늘 매출 요약해줘"));
  EXPECT_TRUE(f.Bubbles()[1]->IsUser);
  EXPECT_TRUE(f.QuestionEdit()->text().isEmpty());
  EXPECT_TRUE(f.QueryRunning());
  // The preparing bubble exists while Bubbles() still counts 2, so it is kept outside the bubble
  // list.
  EXPECT_NE(f.PreparingBubble(), nullptr);
  EXPECT_FALSE(f.QuestionEdit()->isEnabled());
  EXPECT_FALSE(f.SendButton()->isEnabled());
  EXPECT_EQ(f.SendButton()->BaseColor(), QColor(0xFAFAFA));

  // Send and quick taps are ignored while the question runs.
  f.QuestionEdit()->setText(QStringLiteral("두 번째"));
  // Both the send and the quick tap are rejected by the running check; the count stays at 2
  // bubbles.
  f.HandleSendClick();
  f.HandleQuickButtonClick(f.QuickButton(0));
  EXPECT_EQ(f.Bubbles().size(), 2u);

  ASSERT_TRUE(WaitForAnswer(f));
  ASSERT_EQ(f.Bubbles().size(), 3u);
  // The typed question needs the assistant, which SetUp disabled, so the answer is the fixed
  // disabled text.
  EXPECT_EQ(LastText(f), kDisabledText);
  EXPECT_EQ(f.PreparingBubble(), nullptr);
  EXPECT_TRUE(f.QuestionEdit()->isEnabled());
  EXPECT_EQ(f.SendButton()->BaseColor(), QColor(0x3B82F6));
}

// Quick figures come from the local data with the assistant switched off and no
// key; the advisory action needs the assistant and says so.
TEST_F(SalesAiAssistantTest, QuickButtonsAnswerLocallyOrThroughTheService) {
  // Quick action 0 is checked against the same keyword route and tool run called directly. The
  // 12,000 comes from the seeded order, and a zero request count shows the LLM was never
  // contacted.
  TfrmSalesAiAssistant& f = Frame();
  TAppTileButton* today = QuickButtonFor(f, 0);
  ASSERT_NE(today, nullptr);
  f.HandleQuickButtonClick(today);
  ASSERT_TRUE(WaitForAnswer(f));
  ASSERT_EQ(f.Bubbles().size(), 3u);
  EXPECT_EQ(f.Bubbles()[1]->Text, QStringLiteral("오늘 매출 요약해줘"));
  TAiToolCall call;
  ASSERT_TRUE(TSalesAiToolCatalog::RouteByKeywords(QStringLiteral("오늘 매출 요약해줘"), call));
  const QString local = TSalesAiService::LocalAnswer(TSalesAiService::ExecuteTool(call));
  EXPECT_EQ(LastText(f), local);
  EXPECT_TRUE(local.contains(QStringLiteral("12,000"))) << local.toStdString();
  EXPECT_EQ(llm_.RequestCount(), 0);

  // Action 4 is the advisory one; with the assistant off it gets the disabled text and still sends
  // no request.
  TAppTileButton* ideas = QuickButtonFor(f, 4);
  ASSERT_NE(ideas, nullptr);
  f.HandleQuickButtonClick(ideas);
  ASSERT_TRUE(WaitForAnswer(f));
  EXPECT_EQ(LastText(f), kDisabledText);
  EXPECT_EQ(llm_.RequestCount(), 0);
}

TEST_F(SalesAiAssistantTest, AnswerFallsBackToTheToolResultThenToAFixedText) {
  struct Case {
    QString answer, result, shown;
  };
  // The cases show the rule: a non-blank answer is shown trimmed. Otherwise a non-blank tool
  // result is shown untrimmed, keeping its "\r\n". Otherwise a fixed text in the current language
  // is shown.
  const Case cases[] = {
      {QStringLiteral("  답변  "), QStringLiteral("결과"), QStringLiteral("답변")},
      {QStringLiteral(" \r\n"), QStringLiteral("결과\r\n"), QStringLiteral("결과\r\n")},
      {QString(), QStringLiteral("  "), QStringLiteral("답변을 생성하지 못했습니다.")},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrmSalesAiAssistant::AnswerText(c.answer, c.result), c.shown);
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  EXPECT_EQ(TfrmSalesAiAssistant::AnswerText({}, {}), QStringLiteral("Could not generate an answer."));
}

// A failing tool becomes the service's error answer, not a crash or a silence.
TEST_F(SalesAiAssistantTest, ToolErrorBecomesTheErrorAnswer) {
  TfrmSalesAiAssistant& f = Frame();
  // Dropping the table makes the tool behind action 3 fail inside the worker; the answer must
  // start with the service's error sentence.
  Db().ExecSql(QStringLiteral("DROP TABLE order_items"));
  f.HandleQuickButtonClick(QuickButtonFor(f, 3));
  ASSERT_TRUE(WaitForAnswer(f));
  EXPECT_TRUE(LastText(f).startsWith(QStringLiteral("데이터 조회 중 오류가 발생했습니다."))) << LastText(f).toStdString();
}

// Waits, without serving the main thread, until the worker is about to hand
// its tool call over.
bool WaitForDelegation() {
  QElapsedTimer timer;
  timer.start();
  // Rereads the whole log every 5 ms for up to 20 s. No events are processed here, so the call the
  // worker hands over stays queued and unserved.
  while (timer.elapsed() < 20000) {
    QFile f(AppLog::CurrentLogFilePath());
    if (f.open(QIODevice::ReadOnly) &&
        QString::fromUtf8(f.readAll()).contains(QStringLiteral("TAiQueryThread.DoToolExecute: Delegating tool")))
      return true;
    QThread::msleep(5);
  }
  return false;
}

// Closing the screen while the question waits for the main thread to run its
// tool: the worker gets the error marker instead of the tool, the close does
// not hang, and the answer is never shown.
TEST_F(SalesAiAssistantTest, ClosingWhileAToolWaitsForTheMainThreadDoesNotHang) {
  TfrmSalesAiAssistant& f = Frame();
  f.HandleQuickButtonClick(QuickButtonFor(f, 0));
  ASSERT_TRUE(f.QueryRunning());
  ASSERT_TRUE(WaitForDelegation());
  // A short margin after the log line, so the worker is blocked in its wait when the frame is
  // destroyed.
  QThread::msleep(50);  // let it reach its wait for the main thread
  // Destroying the frame runs its close path. A LiveCount of 0 right after shows the worker had
  // ended by the time the destructor returned.
  frame_.reset();
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
  Drain();
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("TfrmSalesAiAssistant: closing while a question runs")));
  EXPECT_TRUE(log.contains(QStringLiteral("TAiQueryThread.Execute: Thread finished.")));
  // No "HandleQueryComplete:" entry means the completion handler never ran, so no answer bubble
  // was shown.
  EXPECT_FALSE(log.contains(QStringLiteral("HandleQueryComplete:")));
}

// Closing while the LLM takes its time: the request is aborted rather than
// waited for (the transfer time-out here is the real 60 s).
TEST_F(SalesAiAssistantTest, ClosingAbortsAStalledLlmRequest) {
  // With the key set, the advisory action goes to the LLM. Resetting the timeouts to 0 restores
  // the real limits, so only the abort can end the request quickly.
  SetAssistantEnabled(true);
  TUpstageChatProvider::SetTimeoutsForTests(0, 0);
  FakeHttpReply stall;
  // The scripted reply never answers, so the request hangs until it is aborted or times out.
  stall.Stall = true;
  llm_.Script(stall);
  TfrmSalesAiAssistant& f = Frame();
  f.HandleQuickButtonClick(QuickButtonFor(f, 4));  // advisory: routed and summarised by the LLM
  QElapsedTimer timer;
  timer.start();
  // Events are served here so the worker's main-thread steps run until the request actually
  // reaches the server.
  while (llm_.RequestCount() == 0 && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  ASSERT_EQ(llm_.RequestCount(), 1);
  // A LiveCount of 0 right after the reset means closing ended the stalled request instead of
  // waiting for the 60 s transfer limit.
  frame_.reset();
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
  EXPECT_FALSE(LogText().contains(QStringLiteral("HandleQueryComplete:")));
}

}  // namespace

#include "ui/assistant/assistant_hosted_screen.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/main/sidebar_menu.h"
#include "ui/kit/app_sidebar_item.h"

namespace {

// A hosted screen that only hands out an empty widget, so the window can switch to the Sales,
// Tables and Settings indexes without building those screens.
struct PlainScreen : IHostedScreen {
  QWidget* widget = new QWidget;
  QWidget* Widget() override { return widget; }
};

class AssistantInMainWindowTest : public DbTest {
 protected:
  // The registry is cleared and refilled before the window is constructed. Only the AiAssistant
  // index gets the real factory.
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TStoreContextService::EnsureLocalDefaults();
    TScreenRegistry::Clear();
    TScreenRegistry::Register(TScreenIndex::Sales, [](TfrmMain&) { return new PlainScreen; });
    TScreenRegistry::Register(TScreenIndex::Tables, [](TfrmMain&) { return new PlainScreen; });
    TScreenRegistry::Register(TScreenIndex::Settings, [](TfrmMain&) { return new PlainScreen; });
    TScreenRegistry::Register(TScreenIndex::AiAssistant, CreateAssistantHostedScreen);
    window_ = std::make_unique<TfrmMain>();
    window_->resize(1024, 768);
    window_->show();
  }
  // The window goes before the registry is cleared, and the language is reset because the test
  // switches to English.
  void TearDown() override {
    window_.reset();
    TScreenRegistry::Clear();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }
  // Null until the window has created the assistant screen; qobject_cast also yields null if the
  // hosted widget is of another type.
  TfrmSalesAiAssistant* Assistant() const {
    IHostedScreen* screen = window_->Screen(TScreenIndex::AiAssistant);
    return screen ? qobject_cast<TfrmSalesAiAssistant*>(screen->Widget()) : nullptr;
  }
  // Clicks at the button's centre, then flushes posted events three times so that queued
  // navigation has happened before the asserts.
  static void Click(TAppTileButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
  }

  std::unique_ptr<TfrmMain> window_;
};

// The sidebar entry opens the screen over the whole window; its back tile
// returns to the screen shown before, its Settings button opens the settings,
// and a language change reaches it.
TEST_F(AssistantInMainWindowTest, SidebarOpensItAndItsTilesLeadBack) {
  // Tables is opened first so the back tile has a previous screen to return to.
  window_->HandleTablesNavClick();
  ASSERT_TRUE(window_->Sidebar()->Entry(TfraSidebarMenu::ItemAi)->isEnabled());
  window_->ShowAiAssistant();
  TfrmSalesAiAssistant* frame = Assistant();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(window_->CurrentScreen(), TScreenIndex::AiAssistant);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(window_->Header()->isHidden());
  // A hidden header and a frame the size of the window mean the screen covers the whole window.
  EXPECT_EQ(frame->size(), window_->size());
  ASSERT_EQ(frame->Bubbles().size(), 1u);  // the greeting, once
  // Focus can only be checked when the window is active, so an inactive window passes.
  EXPECT_TRUE(frame->QuestionEdit()->hasFocus() || !window_->isActiveWindow());

  Click(frame->BackTile());
  EXPECT_EQ(window_->CurrentScreen(), TScreenIndex::Tables);
  EXPECT_TRUE(frame->isHidden());

  window_->ShowAiAssistant();
  // Reopening reuses the same instance, and the greeting is not added a second time.
  EXPECT_EQ(Assistant(), frame);  // kept
  EXPECT_EQ(frame->Bubbles().size(), 1u);
  Click(frame->SettingsButton());
  EXPECT_EQ(window_->CurrentScreen(), TScreenIndex::Settings);

  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  window_->ApplyLanguage();
  EXPECT_EQ(frame->TitleLabel()->text(), QStringLiteral("AI Assistant"));
  EXPECT_EQ(frame->Bubbles()[0]->NameLabel->text(), QStringLiteral("AI Assistant"));
}

}  // namespace
