#pragma once

#include "ui/kit/message_boxes.h"

#include <deque>
#include <vector>

// Stands in for the user at every message box while it lives: each box is recorded
// and answered from the queue of answers; a plain message is answered OK, any other
// box without a queued answer gets MsgResult::None and counts as unexpected.
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  void Answer(int result) { answers_.push_back(result); }
  int Show(const TMessageRequest& request) override;

  const std::vector<TMessageRequest>& Requests() const { return requests_; }
  int Unexpected() const { return unexpected_; }
  int PendingAnswers() const { return static_cast<int>(answers_.size()); }

 private:
  std::deque<int> answers_;
  std::vector<TMessageRequest> requests_;
  int unexpected_ = 0;
};
