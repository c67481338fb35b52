/*
 * Installs either Qt's own translation file for the current language or, failing that, a small
 * translator that answers only the standard dialog button texts. The two possible objects live in
 * file-level globals. Apply removes and frees whatever a previous call installed before choosing
 * again, so at most one of them is installed at a time.
 */
#include "ui/kit/qt_translations.h"

#include "core/app_locale.h"
#include "core/app_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <memory>

namespace {

// The dialog buttons' texts as Qt asks for them (context "QPlatformTheme"),
// answered from the program's own text pairs.
class TButtonTextTranslator : public QTranslator {
 public:
  // It holds its texts in code and loads no file, so it reports itself as not empty.
  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    // Only the button context is handled. An empty answer leaves the text to the next translator
    // or to Qt's source text.
    if (!context || !source || std::strcmp(context, "QPlatformTheme") != 0) return {};
    struct Pair {
      const char* Source;
      const char* Korean;
      const char* English;
    };
    // The plain and ampersand forms of OK map to the same text.
    static const Pair kButtons[] = {
        {"OK", "확인", "OK"},        {"&OK", "확인", "OK"},       {"Cancel", "취소", "Cancel"},
        {"&Yes", "예", "Yes"},       {"&No", "아니요", "No"},     {"Close", "닫기", "Close"},
        {"Save", "저장", "Save"},    {"Apply", "적용", "Apply"},
    };
    for (const Pair& pair : kButtons) {
      if (std::strcmp(source, pair.Source) != 0) continue;
      try {
        return LocalText(QString::fromUtf8(pair.Korean), QString::fromUtf8(pair.English));
      } catch (const std::exception&) {
        return {};  // Qt's English text rather than no button text
      }
    }
    return {};
  }
};

// After Apply at most one of these two is set; it stays installed in the application until the
// next Apply removes it.
std::unique_ptr<QTranslator> gQtFile;
std::unique_ptr<TButtonTextTranslator> gOwnButtons;
QString gFolderOverride;

// Qt's file names: qtbase_ko.qm, qtbase_zh_CN.qm (Simplified Chinese).
QString QtFileLanguage(TAppLanguage language) {
  switch (language) {
    case TAppLanguage::Korean: return QStringLiteral("ko");
    case TAppLanguage::Japanese: return QStringLiteral("ja");
    case TAppLanguage::Chinese: return QStringLiteral("zh_CN");
    case TAppLanguage::Vietnamese: return QStringLiteral("vi");
    case TAppLanguage::Spanish: return QStringLiteral("es");
    // Any other language gets an empty code, and Apply then installs no translator at all.
    default: return {};
  }
}

}  // namespace

namespace AppQtTranslations {

QString Folder() {
  // An empty override means Qt's own translations path.
  return gFolderOverride.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : gFolderOverride;
}

void SetFolderForTesting(const QString& folder) { gFolderOverride = folder; }

bool UsingQtFile() { return static_cast<bool>(gQtFile); }

void Apply() {
  // Each translator is removed from the application before it is freed, so Qt never holds a
  // pointer to a deleted translator.
  if (gQtFile) QCoreApplication::removeTranslator(gQtFile.get());
  if (gOwnButtons) QCoreApplication::removeTranslator(gOwnButtons.get());
  gQtFile.reset();
  gOwnButtons.reset();

  const TAppLanguage language = AppLocale::CurrentLanguage();
  const QString code = QtFileLanguage(language);
  if (code.isEmpty()) return;  // English: Qt's own texts are English
  auto file = std::make_unique<QTranslator>();
  // Looks for qtbase_ plus the code in Folder, such as qtbase_ko for Korean. On success the
  // program's own button texts are not installed.
  if (file->load(QStringLiteral("qtbase_") + code, Folder())) {
    QCoreApplication::installTranslator(file.get());
    gQtFile = std::move(file);
    return;
  }
  // No line is logged for Vietnamese; for any other language, falling back to the program's texts
  // is recorded.
  if (language != TAppLanguage::Vietnamese)
    AppLog::WriteLog(QStringLiteral("Qt translation qtbase_%1 not found in %2; dialog buttons use the program's texts")
                         .arg(code, Folder()));
  gOwnButtons = std::make_unique<TButtonTextTranslator>();
  QCoreApplication::installTranslator(gOwnButtons.get());
}

}  // namespace AppQtTranslations
