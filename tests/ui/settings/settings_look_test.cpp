/*
 * Checks that every settings section and the printer connection dialog show their texts unclipped
 * in six languages. ClippedTexts walks a widget tree and measures labels, check and radio buttons,
 * app buttons and line-edit hints against the space each has. SaveShot writes a screenshot only
 * when SETTINGS_SHOTS_DIR is set. The screen test switches language, retexts the screen and visits
 * each section and then the store section's international tax rows. The dialog test measures from
 * inside the execute hook, so no modal loop runs.
 */
#include "ui/settings/settings_fixture.h"

#include "ui/kit/app_base_button.h"
#include "ui/settings/printer_connection_dialog.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_store_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using SettingsLookTest = SettingsTest;

// Texts that do not fit the control that shows them, as "control: text".
QStringList ClippedTexts(QWidget* root) {
  QStringList clipped;
  // Only widgets visible up to root and already given a width are measured, so hidden or never
  // laid out controls raise no false reports.
  const auto shown = [root](QWidget* w) { return w->isVisibleTo(root) && w->width() > 0; };
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!shown(label) || label->text().isEmpty()) continue;
    const QFontMetrics fm(label->font());
    const QRect area = label->contentsRect();
    // A wrapping label is measured as its text wrapped to the label's width in a very tall box,
    // and fits if that height fits; otherwise one line's width is compared.
    const bool fits = label->wordWrap()
                          ? fm.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, label->text()).height() <= area.height()
                          : fm.horizontalAdvance(label->text()) <= area.width();
    if (!fits) clipped << QStringLiteral("label: ") + label->text();
  }
  for (QAbstractButton* box : root->findChildren<QAbstractButton*>()) {
    // Only check boxes and radio buttons are taken here; their size hint includes the indicator,
    // so the hint width is compared rather than the text width.
    if (!shown(box) || box->text().isEmpty() || !(qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))) continue;
    if (box->sizeHint().width() > box->width()) clipped << QStringLiteral("check: ") + box->text();
  }
  for (TAppBaseButton* button : root->findChildren<TAppBaseButton*>()) {
    if (!shown(button) || button->Caption().isEmpty()) continue;
    // The button keeps 14 pixels clear on each side of its caption.
    if (QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 28 > button->width())
      clipped << QStringLiteral("button: ") + button->Caption();
  }
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    // Line edits inside a combo box are skipped; any other hint must fit with 8 pixels to spare
    // beyond its text.
    if (!shown(edit) || edit->placeholderText().isEmpty() || qobject_cast<QComboBox*>(edit->parentWidget())) continue;
    if (QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText()) + 8 > edit->width())
      clipped << QStringLiteral("hint: ") + edit->placeholderText();
  }
  return clipped;
}

void SaveShot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("SETTINGS_SHOTS_DIR");
  // With the variable unset no files are written, so a normal run only asserts.
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget->grab().save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

const TAppLanguage kLanguages[] = {TAppLanguage::Korean,     TAppLanguage::English,    TAppLanguage::Japanese,
                                   TAppLanguage::Chinese,    TAppLanguage::Vietnamese, TAppLanguage::Spanish};

TEST_F(SettingsLookTest, EverySectionFitsItsTextsInEveryLanguage) {
  TfrmSettings screen;
  screen.resize(1024, 768);
  screen.show();
  for (TAppLanguage language : kLanguages) {
    AppLocale::SetCurrentLanguage(language);
    // Sections already created are retexted here, and ShowSection creates any missing one in the
    // current language, so each is checked in all six.
    screen.ApplyLanguage();
    const QString code = AppLocale::LanguageCode(language);
    for (int i = 0; i < TfrmSettings::kSectionCount; ++i) {
      screen.ShowSection(i);
      const QStringList clipped = ClippedTexts(&screen);
      EXPECT_TRUE(clipped.isEmpty()) << code.toStdString() << " section " << i << ": " << clipped.join(" | ").toStdString();
      SaveShot(&screen, QStringLiteral("settings-%1-%2").arg(code).arg(i));
    }
    // The tax card's international rows.
    screen.ShowSection(TfrmSettings::Store);
    auto* store = qobject_cast<TfraSettingsStoreSection*>(screen.SectionFrame(TfrmSettings::Store));
    // Queued before the switch below, so the question that switch raises is answered Yes and the
    // added tax row shows.
    boxes_.Answer(MsgResult::Yes);
    store->TaxModeList()->setCurrentIndex(1);
    store->AddTaxRowClick();
    const QStringList clipped = ClippedTexts(&screen);
    EXPECT_TRUE(clipped.isEmpty()) << code.toStdString() << " international taxes: " << clipped.join(" | ").toStdString();
    // Scrolled to the bottom so the screenshot includes the newly added row.
    for (QScrollArea* box : store->findChildren<QScrollArea*>()) box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    SaveShot(&screen, QStringLiteral("settings-%1-taxes").arg(code));
  }
}

TEST_F(SettingsLookTest, ThePrinterDialogFitsItsTextsInEveryLanguage) {
  for (TAppLanguage language : kLanguages) {
    AppLocale::SetCurrentLanguage(language);
    const QString code = AppLocale::LanguageCode(language);
    TPrinterConnectionConfig config{"tcp", "192.168.0.100", "9100"};
    // The hook runs in place of the dialog's own loop; returning false leaves the dialog
    // unconfirmed, so the config is not taken from it.
    TfrmPrinterConnectionDialog::SetExecuteHookForTesting([&code](TfrmPrinterConnectionDialog& d) {
      d.show();
      const QStringList clipped = ClippedTexts(&d);
      EXPECT_TRUE(clipped.isEmpty()) << code.toStdString() << ": " << clipped.join(" | ").toStdString();
      SaveShot(&d, QStringLiteral("printer-dialog-%1").arg(code));
      return false;
    });
    TfrmPrinterConnectionDialog::Execute(nullptr, config, QString());
  }
}

}  // namespace
