/*
 * Checks which language the Qt standard buttons of a real message box speak after
 * AppQtTranslations::Apply. It runs once with the folder where Qt's translation files are found
 * and once with a folder that does not exist, where the program's own texts are used instead. Each
 * case sets a language, applies it, then opens a box whose buttons are read and closed from a
 * zero-delay timer.
 */
#include "core/app_locale.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class QtTranslationsTest : public ::testing::Test {
 protected:
  // Puts back the default folder and Korean, and applies them, so later tests see the usual
  // translations.
  void TearDown() override {
    AppQtTranslations::SetFolderForTesting(QString());
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    AppQtTranslations::Apply();
  }
};

// The texts of the buttons of a real message box, read while it is shown.
QStringList ShownButtonTexts(int flags) {
  QStringList texts;
  // Queued before Show, so it runs while the box is open and modal; if no modal box is found then,
  // the list stays empty and the comparison fails.
  QTimer::singleShot(0, [&texts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    box->reject();
  });
  TMessageRequest request;
  request.MessageKind = TMessageRequest::Kind::Box;
  request.Text = QStringLiteral("?");
  request.Caption = QStringLiteral("t");
  request.Buttons = flags;
  MessageBoxes::Current().Show(request);
  // Sorted, so the cases need not know the order the box lays its buttons in.
  texts.sort();
  return texts;
}

}  // namespace

// Qt's files where Debian ships them (Korean, Japanese, Chinese, Spanish), the
// program's own texts for Vietnamese, Qt's English texts for English.
TEST_F(QtTranslationsTest, MessageBoxButtonsSpeakTheProgramsLanguage) {
  struct Case {
    TAppLanguage language;
    bool qtFile;
    QStringList yesNoCancel;  // sorted
    QStringList okCancel;     // sorted
  } cases[] = {
      {TAppLanguage::Korean, true, {"아니요(&N)", "예(&Y)", "취소"}, {"취소", "확인"}},
      {TAppLanguage::English, false, {"&No", "&Yes", "Cancel"}, {"Cancel", "OK"}},
      {TAppLanguage::Japanese, true, {"いいえ(&N)", "はい(&Y)", "キャンセル"}, {"OK", "キャンセル"}},
      {TAppLanguage::Chinese, true, {"取消", "否(&N)", "是(&Y)"}, {"取消", "确定"}},
      {TAppLanguage::Vietnamese, false, {"Có", "Hủy", "Không"}, {"Hủy", "OK"}},
      {TAppLanguage::Spanish, true, {"&No", "&Sí", "Cancelar"}, {"Aceptar", "Cancelar"}},
  };
  // Each language after every other one, so a switch never keeps the last one's texts.
  for (const Case& c : cases) {
    SCOPED_TRACE(AppLocale::LanguageCode(c.language).toStdString());
    AppLocale::SetCurrentLanguage(c.language);
    AppQtTranslations::Apply();
    // True only when a Qt translation file for the language was loaded.
    EXPECT_EQ(AppQtTranslations::UsingQtFile(), c.qtFile);
    EXPECT_EQ(ShownButtonTexts(MsgFlags::YesNoCancel), c.yesNoCancel);
    EXPECT_EQ(ShownButtonTexts(MsgFlags::OkCancel), c.okCancel);
  }
}

TEST_F(QtTranslationsTest, WithoutQtsFileTheButtonsTakeTheProgramsTexts) {
  // No Qt files can be found here, so every language falls back to the program's texts, which
  // carry no "(&N)" style mnemonics.
  AppQtTranslations::SetFolderForTesting(QStringLiteral("/nonexistent-translations"));
  const struct {
    TAppLanguage language;
    QStringList yesNoCancel;
  } cases[] = {
      {TAppLanguage::Korean, {"아니요", "예", "취소"}},
      {TAppLanguage::Japanese, {"いいえ", "はい", "キャンセル"}},
      {TAppLanguage::Spanish, {"Cancelar", "No", "Sí"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AppLocale::LanguageCode(c.language).toStdString());
    AppLocale::SetCurrentLanguage(c.language);
    AppQtTranslations::Apply();
    EXPECT_FALSE(AppQtTranslations::UsingQtFile());
    EXPECT_EQ(ShownButtonTexts(MsgFlags::YesNoCancel), c.yesNoCancel);
  }
}
