#pragma once

#include "assistant/sales_ai_service.h"
#include "assistant/sales_ai_tool_types.h"

#include <QString>

#include <functional>
#include <memory>

class TWorkerThread;

// One assistant question on a worker thread. The worker calls the assistant
// service; every tool the service needs runs on the main thread through the
// worker's Synchronize, and the completion runs on the main thread once the
// worker's body has returned.
//
// The object is shared: the frame holds it while the question runs, the worker
// holds it until its completion call has returned, so the frame may drop its
// reference inside the completion.
//
// Stop() is the way out while the main thread must not wait for the answer
// (the frame or the program closing): the completion is dropped, the running
// LLM request is aborted, a tool call the main thread has not taken yet gets
// the service's error marker without touching the main thread, and the wait is
// bounded while it serves a tool call that the worker already handed over.
class TAiQueryThread : public std::enable_shared_from_this<TAiQueryThread> {
 public:
  using Completion = std::function<void(TAiQueryThread* thread)>;

  static std::shared_ptr<TAiQueryThread> Create(const QString& question, const TAiRuntimeConfig& config,
                                                Completion onComplete);
  static std::shared_ptr<TAiQueryThread> CreateWithTool(const QString& question, const TAiToolCall& call,
                                                        bool localOnly, const TAiRuntimeConfig& config,
                                                        Completion onComplete);

  // Main thread: takes the business date the periods count from and starts the worker.
  void Start();
  // Main thread: see the class comment. True when the worker has ended within `timeoutMs`.
  bool Stop(int timeoutMs);
  bool Running() const { return worker_ != nullptr; }

  // Written by the worker before it ends, read in the completion.
  QString Question;
  QString Answer;
  QString ToolDescription;
  QString ToolResult;
  bool Success = false;
  // The call handed to the main thread and its result.
  TAiToolCall SyncCall;
  QString SyncResult;
  bool HasPresetTool = false;
  TAiToolCall PresetCall;
  bool LocalOnly = false;
  TAiRuntimeConfig Config;

  // What a tool call returns when the question is stopped before the main
  // thread ran it.
  static QString StoppedToolText();

 private:
  TAiQueryThread() = default;
  void Execute(TWorkerThread& self);
  void DoToolExecute(TWorkerThread& self, const TAiToolCall& call, QString& result);
  void SyncToolExecute();

  TWorkerThread* worker_ = nullptr;  // while the worker has not finished
  QString businessDate_;
  Completion onComplete_;
};
