/*
 * Turns a TMessageRequest into a modal QMessageBox, unless a test has installed other boxes.
 * Current returns the installed boxes or a function-static real instance. Show picks an icon and
 * standard buttons by request kind. When choices are given, it replaces the standard buttons with
 * them and answers FirstChoice plus the pressed index. Otherwise it sets the Escape button, runs
 * the box and maps the pressed button back to a MsgResult.
 */
#include "ui/kit/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// Not owned; null means the real boxes are used.
MessageBoxes* g_installed = nullptr;

// Information and any unknown type show the information icon.
QMessageBox::Icon IconOfDialogType(int type) {
  switch (type) {
    case MsgDlg::Warning: return QMessageBox::Warning;
    case MsgDlg::Error: return QMessageBox::Critical;
    case MsgDlg::Confirmation: return QMessageBox::Question;
    default: return QMessageBox::Information;
  }
}

// Reads only the icon nibble; an unknown value shows no icon.
QMessageBox::Icon IconOfFlags(int flags) {
  switch (flags & 0xF0) {
    case MsgFlags::IconError: return QMessageBox::Critical;
    case MsgFlags::IconQuestion: return QMessageBox::Question;
    case MsgFlags::IconWarning: return QMessageBox::Warning;
    case MsgFlags::IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Bits combine freely; with none set the box still gets Ok.
QMessageBox::StandardButtons ButtonsOfDialog(int bits) {
  QMessageBox::StandardButtons result;
  if (bits & MsgDlg::ButtonYes) result |= QMessageBox::Yes;
  if (bits & MsgDlg::ButtonNo) result |= QMessageBox::No;
  if (bits & MsgDlg::ButtonOk) result |= QMessageBox::Ok;
  if (!result) result = QMessageBox::Ok;
  return result;
}

// Reads only the low nibble. Ok (0) and any unlisted value, such as 2, give Ok alone.
QMessageBox::StandardButtons ButtonsOfFlags(int flags) {
  switch (flags & 0x0F) {
    case MsgFlags::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgFlags::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgFlags::YesNo: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

// Any other button answers Cancel.
int ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return MsgResult::Cancel;
  }
}

}  // namespace

// The real instance is built on first use and lives until exit.
MessageBoxes& MessageBoxes::Current() {
  static QtMessageBoxes real;
  return g_installed ? *g_installed : real;
}

void MessageBoxes::Install(MessageBoxes* boxes) { g_installed = boxes; }

int QtMessageBoxes::Show(const TMessageRequest& request) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (request.MessageKind) {
    case TMessageRequest::Kind::Plain: break;
    case TMessageRequest::Kind::Dialog:
      icon = IconOfDialogType(request.DialogType);
      buttons = ButtonsOfDialog(request.Buttons);
      break;
    case TMessageRequest::Kind::Box:
      icon = IconOfFlags(request.Buttons);
      buttons = ButtonsOfFlags(request.Buttons);
      break;
  }
  // An empty caption gets a default name for Plain and Dialog kinds only; a Box keeps its empty
  // caption.
  const QString caption = request.Caption.isEmpty() && request.MessageKind != TMessageRequest::Kind::Box
                              ? QStringLiteral("Velto-POS AI")
                              : request.Caption;
  // Choices replace the standard buttons entirely.
  if (!request.Choices.isEmpty()) buttons = QMessageBox::NoButton;
  QMessageBox box(icon, caption, request.Text, buttons, request.Owner);
  box.setTextFormat(Qt::PlainText);
  if (!request.Choices.isEmpty()) {
    std::vector<QAbstractButton*> choices;
    for (qsizetype i = 0; i < request.Choices.size(); ++i) {
      const bool last = i + 1 == request.Choices.size();
      // The last choice takes the reject role, so Escape and the close button both answer with it.
      choices.push_back(box.addButton(request.Choices[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    box.setEscapeButton(choices.back());
    box.exec();
    const auto pressed = std::find(choices.begin(), choices.end(), box.clickedButton());
    // If no choice was clicked, the last one is reported. Example: pressing the second of three
    // gives FirstChoice + 1 = 101.
    const auto index = pressed == choices.end() ? choices.size() - 1 : static_cast<std::size_t>(pressed - choices.begin());
    return MsgResult::FirstChoice + static_cast<int>(index);
  }
  // Escape answers like the window's close button: No where there is one.
  if (buttons & QMessageBox::Cancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & QMessageBox::No)
    box.setEscapeButton(QMessageBox::No);
  // For standard buttons, exec returns the pressed StandardButton value.
  const int rc = box.exec();
  return ResultOf(static_cast<QMessageBox::StandardButton>(rc));
}
