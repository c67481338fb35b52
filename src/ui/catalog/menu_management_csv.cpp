#include "ui/catalog/menu_management_csv.h"

#include "catalog/menu_catalog_export_service.h"
#include "catalog/menu_catalog_import_service.h"
#include "core/app_locale.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"

#include <QDir>

#if __has_include("ui/catalog/menu_catalog_import_preview.h")
#include "ui/catalog/menu_catalog_export_mode_popup.h"
#include "ui/catalog/menu_catalog_import_export_help.h"
#include "ui/catalog/menu_catalog_import_preview.h"
#define POS_HAS_CATALOG_POPUPS 1
#endif

namespace MenuManagementCsv {

#ifdef POS_HAS_CATALOG_POPUPS

void ShowHelp(QWidget* owner) { TfrmMenuCatalogImportExportHelp::ShowHelp(owner); }

int ChooseExportMode(QWidget* owner) { return TfrmMenuCatalogExportModePopup::Execute(owner); }

bool RunImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                      const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                      const TMenuCatalogImportPackage& package) {
  return TfrmMenuCatalogImportPreview::Execute(owner, service, validation, storeProfileId, package);
}

#else

// Until the package popups are part of the program, plain message boxes ask the
// same questions.

void ShowHelp(QWidget* owner) {
  AppUIUtils::ShowMessageBox(owner,
                             LocalText(QStringLiteral("가져오기 폴더: %1\r\n내보내기 폴더: %2"),
                                       QStringLiteral("Import folder: %1\r\nExport folder: %2"))
                                 .arg(QDir::toNativeSeparators(TMenuCatalogExportService::DefaultImportFolder()),
                                      QDir::toNativeSeparators(TMenuCatalogExportService::DefaultExportFolder())),
                             AppLocale::TextHelp(), MsgFlags::Ok | MsgFlags::IconInformation);
}

int ChooseExportMode(QWidget* owner) {
  const int answer = AppUIUtils::ShowMessageBox(
      owner,
      LocalText(QStringLiteral("전체 메뉴를 내보낼까요? [아니요]를 누르면 빈 양식을 내보냅니다."),
                QStringLiteral("Export the whole catalog? Choose No for an empty template.")),
      AppLocale::TextNotice(), MsgFlags::YesNoCancel | MsgFlags::IconQuestion);
  return answer == MsgResult::Yes ? 1 : answer == MsgResult::No ? 2 : 0;
}

bool RunImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                      const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                      const TMenuCatalogImportPackage& package) {
  if (MenuCatalogImportTypes::HasErrors(validation.Issues)) {
    QString text = LocalText(QStringLiteral("가져올 수 없습니다. 오류 %1건:"),
                             QStringLiteral("The package cannot be imported. %1 errors:"))
                       .arg(MenuCatalogImportTypes::CountErrors(validation.Issues));
    int shown = 0;
    for (const TMenuCatalogImportIssue& issue : validation.Issues) {
      if (issue.Severity != 0 || ++shown > 10) continue;
      text += QStringLiteral("\r\n%1:%2 %3 %4").arg(issue.FileName).arg(issue.RowNumber).arg(issue.ColumnName, issue.Message);
    }
    AppUIUtils::ShowMessageBox(owner, text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconError);
    return false;
  }
  if (AppUIUtils::ShowMessageBox(owner, LocalText(QStringLiteral("CSV 패키지를 가져올까요?"), QStringLiteral("Import the CSV package?")),
                                 AppLocale::TextNotice(), MsgFlags::YesNo | MsgFlags::IconQuestion) != MsgResult::Yes)
    return false;
  const TMenuCatalogImportCommitResult result = service.ImportPackage(package, storeProfileId);
  if (!result.Success) {
    AppUIUtils::ShowMessageBox(owner, result.Message, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconError);
    return false;
  }
  return true;
}

#endif

}  // namespace MenuManagementCsv
