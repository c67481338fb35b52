#pragma once

#include <QString>

// Qt's own texts in the program's language: the buttons of every message box
// (Yes, No, OK, Cancel), the text fields' context menu and Qt's folder dialog.
// Qt ships its translations as files beside the library; where no file of the
// current language is found (Qt has no Vietnamese one), the dialog buttons take
// our own texts instead, so a question is never asked in one language and
// answered in another. Main thread only.
namespace AppQtTranslations {

// Installs the translation of the current language in place of the previous
// one; English installs none. Widgets are told through Qt's LanguageChange.
void Apply();

// Whether Qt's own file of the current language is installed (false for
// English, Vietnamese, or a missing file: our own button texts then).
bool UsingQtFile();

// The folder Qt's translation files are read from: Qt's own translations
// folder unless a test has pointed it elsewhere (empty: back to Qt's).
QString Folder();
void SetFolderForTesting(const QString& folder);

}  // namespace AppQtTranslations
