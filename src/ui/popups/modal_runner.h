#pragma once

#include <functional>

class QDialog;

// Runs the popups' modal loops. The program just calls exec(); a test queues what
// the cashier does in each dialog that will open (press a tile, close it), and the
// handler runs inside that dialog's own modal loop, so the real dialog with its
// real checks is driven. While a test has armed the runner, a dialog that opens
// with nothing queued is closed at once (rejected) and counted, so a test never
// hangs in a loop nobody answers.
namespace ModalRunner {

using Handler = std::function<void(QDialog*)>;

int Exec(QDialog* dialog);

// Tests.
void Arm();
void Disarm();
void Push(Handler handler);
int Unexpected();
int Pending();

}  // namespace ModalRunner
