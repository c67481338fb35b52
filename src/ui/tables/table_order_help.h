#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

// The modal help window of the table screens: page 0 the table board (also any
// unknown page), 1 the table layout editor, 2 the sales screen in table mode,
// 3 the orders screen.
class TfrmTableOrderHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTableOrderHelp(QWidget* owner = nullptr);

  static void Execute(QWidget* owner, int page);

  void SetPage(int page);
  static QString PageTitle(int page);
  // The page's rows in the current language, joined by CR LF.
  static QString PageText(int page);

  QLabel* Title() const { return title_; }
  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QLabel* title_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};
