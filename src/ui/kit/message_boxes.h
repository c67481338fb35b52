#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every question, warning and notice the program puts in front of the user goes
// through this one interface. The program shows real QMessageBoxes; a test installs
// a script that answers them, so no test ever waits in a modal loop.

// Windows-style results and flags, kept because callers compare with them.
namespace MsgResult {
constexpr int None = 0;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
// A box with its own buttons answers with FirstChoice + the pressed one's index.
constexpr int FirstChoice = 100;
}  // namespace MsgResult

// Message box flags (owner message box): buttons in the low nibble, icon above it.
namespace MsgFlags {
constexpr int Ok = 0x0;
constexpr int OkCancel = 0x1;
constexpr int YesNoCancel = 0x3;
constexpr int YesNo = 0x4;
constexpr int IconError = 0x10;
constexpr int IconQuestion = 0x20;
constexpr int IconWarning = 0x30;
constexpr int IconInformation = 0x40;
}  // namespace MsgFlags

// Message dialog types and button bits.
namespace MsgDlg {
constexpr int Warning = 0;
constexpr int Error = 1;
constexpr int Information = 2;
constexpr int Confirmation = 3;
constexpr int ButtonYes = 1;
constexpr int ButtonNo = 2;
constexpr int ButtonOk = 4;
}  // namespace MsgDlg

struct TMessageRequest {
  enum class Kind { Plain, Dialog, Box };
  Kind MessageKind = Kind::Plain;
  QWidget* Owner = nullptr;
  QString Text;
  QString Caption;
  int DialogType = MsgDlg::Information;  // Kind::Dialog
  int Buttons = MsgDlg::ButtonOk;        // Kind::Dialog: MsgDlg bits; Kind::Box: MsgFlags
  // Kind::Box: buttons of its own, in this order, in place of the flags' buttons.
  // Closing the box answers like the last one.
  QStringList Choices;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the request modally and returns the pressed button as a MsgResult.
  virtual int Show(const TMessageRequest& request) = 0;

  // The boxes in use; QMessageBox unless a test has installed its own.
  static MessageBoxes& Current();
  // Installs `boxes` (not owned) or, with nullptr, the real boxes again.
  static void Install(MessageBoxes* boxes);
};

// The real boxes: QMessageBox, modal, owned by the request's owner window.
class QtMessageBoxes : public MessageBoxes {
 public:
  int Show(const TMessageRequest& request) override;
};
