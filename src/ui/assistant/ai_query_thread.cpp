/*
 * Runs one assistant question off the main thread. Start snapshots the business date and launches
 * a TWorkerThread whose body is Execute. Execute calls the sales AI service with an executor that
 * routes each tool call through DoToolExecute. DoToolExecute parks the call in SyncCall, has the
 * worker run SyncToolExecute on the main thread and reads SyncResult back. The finish callback
 * clears worker_ and hands the object to the completion once.
 */
#include "ui/assistant/ai_query_thread.h"

#include "assistant/sales_ai_tool_catalog.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/store_context_service.h"
#include "sync/worker_thread.h"

std::shared_ptr<TAiQueryThread> TAiQueryThread::Create(const QString& question, const TAiRuntimeConfig& config,
                                                       Completion onComplete) {
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<TAiQueryThread> thread(new TAiQueryThread);
  thread->Question = question;
  thread->Config = config;
  thread->onComplete_ = std::move(onComplete);
  return thread;
}

std::shared_ptr<TAiQueryThread> TAiQueryThread::CreateWithTool(const QString& question, const TAiToolCall& call,
                                                               bool localOnly, const TAiRuntimeConfig& config,
                                                               Completion onComplete) {
  std::shared_ptr<TAiQueryThread> thread = Create(question, config, std::move(onComplete));
  thread->HasPresetTool = true;
  thread->PresetCall = call;
  thread->LocalOnly = localOnly;
  return thread;
}

QString TAiQueryThread::StoppedToolText() { return QStringLiteral("(도구 실행 에러: 조회가 중단되었습니다)"); }

void TAiQueryThread::Start() {
  // A second Start while a worker is recorded does nothing; worker_ is cleared only in the finish
  // callback.
  if (worker_) return;
  // The worker cannot read the database: the date comes along from here.
  businessDate_ = TStoreContextService::CurrentBusinessDate();
  // Both lambdas own a reference, so the object outlives the body and the finish callback even if
  // the caller drops its pointer.
  std::shared_ptr<TAiQueryThread> self = shared_from_this();
  worker_ = TWorkerThread::Start([self](TWorkerThread& worker) { self->Execute(worker); },
                                 [self] {
                                   // Main thread, after the body has returned. The
                                   // worker keeps `self` until this call is over.
                                   self->worker_ = nullptr;
                                   // Moved out and cleared before the call, so the completion runs
                                   // at most once and may itself drop the caller's reference.
                                   Completion onComplete = std::move(self->onComplete_);
                                   self->onComplete_ = nullptr;
                                   if (onComplete) onComplete(self.get());
                                 });
}

bool TAiQueryThread::Stop(int timeoutMs) {
  // Cleared first, so the finish callback, whenever it runs, finds no completion to call.
  onComplete_ = nullptr;
  if (!worker_) return true;
  worker_->RequestCancel();
  // WaitFor serves a tool call the worker has already handed over, so the main thread is not stuck
  // behind its own pending work.
  const bool ended = worker_->WaitFor(timeoutMs);
  if (!ended)
    AppLog::WriteLog(QStringLiteral("TAiQueryThread.Stop: worker still running after ") + QString::number(timeoutMs) +
                     QStringLiteral(" ms; left to end on its own"));
  return ended;
}

void TAiQueryThread::Execute(TWorkerThread& self) {
  AppLog::WriteLog(QStringLiteral("TAiQueryThread.Execute: Thread started. Question chars=") +
                   QString::number(Question.size()));
  try {
    TSalesAiToolCatalog::BusinessDateScope scope(businessDate_);
    // The service calls this on the worker thread for each tool it needs.
    const TAiToolExecutor executor = [this, &self](const TAiToolCall& call, QString& result) {
      DoToolExecute(self, call, result);
    };
    if (HasPresetTool)
      Success = TSalesAiService::QueryAnalystWithTool(Question, PresetCall, Config, LocalOnly, executor, Answer,
                                                      ToolDescription, ToolResult);
    else
      Success = TSalesAiService::QueryAnalyst(Question, Config, executor, Answer, ToolDescription, ToolResult);
  } catch (const std::exception& e) {
    const QString message = ExceptionMessage(e);
    // Any std::exception from the service becomes a failed answer carrying its message, so the
    // completion still gets a result to show.
    Success = false;
    Answer = QStringLiteral("오류가 발생했습니다: ") + message;
    AppLog::WriteLog(QStringLiteral("TAiQueryThread.Execute: Exception caught: ") + message);
  }
  AppLog::WriteLog(QStringLiteral("TAiQueryThread.Execute: Thread finished. Success=") +
                   (Success ? QStringLiteral("True") : QStringLiteral("False")));
}

void TAiQueryThread::DoToolExecute(TWorkerThread& self, const TAiToolCall& call, QString& result) {
  AppLog::WriteLog(QStringLiteral("TAiQueryThread.DoToolExecute: Delegating tool ") + call.Name);
  SyncCall = call;
  // SyncCall and SyncResult are written here before the hand-over and read after it; the main
  // thread uses them only while the worker is blocked in Synchronize.
  SyncResult.clear();
  // False when the question was stopped before the main thread took the call:
  // the tool never ran and the service gets its error marker.
  if (!self.Synchronize([this] { SyncToolExecute(); })) SyncResult = StoppedToolText();
  result = SyncResult;
  AppLog::WriteLog(QStringLiteral("TAiQueryThread.DoToolExecute: Completed. Result size: ") +
                   QString::number(result.size()) + QStringLiteral(" chars"));
}

void TAiQueryThread::SyncToolExecute() {
  AppLog::WriteLog(QStringLiteral("TAiQueryThread.SyncToolExecute (Main Thread): ") + SyncCall.Name);
  try {
    // Errors become result text, so the service sees a database error message instead of an
    // exception rethrown on the worker.
    SyncResult = TSalesAiService::ExecuteTool(SyncCall);
  } catch (const std::exception& e) {
    const QString message = ExceptionMessage(e);
    SyncResult = QStringLiteral("(DB 조회 에러: ") + message + QStringLiteral(")");
    AppLog::WriteLog(QStringLiteral("TAiQueryThread.SyncToolExecute: Exception: ") + message);
  }
}
