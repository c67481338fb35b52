/*
 * Takes over every message box while alive: Show records each request, returns queued answers in
 * order, and otherwise answers plain boxes OK and any other box None, counting it.
 */
#include "support/message_box_script.h"

ScriptedMessageBoxes::ScriptedMessageBoxes() { MessageBoxes::Install(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() { MessageBoxes::Install(nullptr); }

int ScriptedMessageBoxes::Show(const TMessageRequest& request) {
  requests_.push_back(request);
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  if (request.MessageKind == TMessageRequest::Kind::Plain) return MsgResult::Ok;
  ++unexpected_;
  return MsgResult::None;
}
