#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class TAppTileButton;

// The close tile of the catalog popups: 36x36 at the top right, the dark close
// icon; a click rejects the dialog.
TAppTileButton* AddCatalogPopupCloseTile(QDialog* dialog);

// The modal help on CSV package export and import, with this system's real
// package folders.
class TfrmMenuCatalogImportExportHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMenuCatalogImportExportHelp(QWidget* owner = nullptr);

  static void ShowHelp(QWidget* owner);
  // The help in the current language, lines joined with CR LF.
  static QString HelpText();

  QLabel* Title() const { return title_; }
  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QLabel* title_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};
