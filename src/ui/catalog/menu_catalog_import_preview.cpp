/*
 * Shows the outcome of validating a CSV catalog package and runs the import when the user confirms
 * it. The constructor lays out row counts from SummaryText, a currency or store mismatch warning
 * with a confirmation check box, and a grid of issues filled once by FillIssues. The import button
 * is enabled only when the validation has no errors. btnImportClick checks the same conditions
 * again, calls the import service, and then shows either the failure message or the insert and
 * update counts. It accepts the dialog only after a successful import, so Execute returns true
 * only then.
 */
#include "ui/catalog/menu_catalog_import_preview.h"

#include "catalog/menu_catalog_import_service.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/popups/modal_runner.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace {

using AppLocale::LocalText;
using namespace MenuCatalogImportTypes;

// The caption shared by every message box the preview raises.
QString Notice() { return LocalText(QStringLiteral("알림"), QStringLiteral("Notice")); }

// Example: ("메뉴", "Menus", 12) gives "Menus: 12" in English and "메뉴: 12" in Korean.
QString CountLine(const QString& korean, const QString& english, long long count) {
  return LocalText(korean, english) + QStringLiteral(": ") + QString::number(count);
}

}  // namespace

// Seven lines: the five row counts of the package in file order, then the error and warning counts
// taken from the validation issues.
QString TfrmMenuCatalogImportPreview::SummaryText(const TMenuCatalogImportPackage& package,
                                                  const TMenuCatalogImportValidationResult& validation) {
  return QStringList{CountLine(QStringLiteral("카테고리"), QStringLiteral("Categories"),
                               static_cast<long long>(package.Categories.size())),
                     CountLine(QStringLiteral("메뉴"), QStringLiteral("Menus"), static_cast<long long>(package.Menus.size())),
                     CountLine(QStringLiteral("옵션 그룹"), QStringLiteral("Option groups"),
                               static_cast<long long>(package.OptionGroups.size())),
                     CountLine(QStringLiteral("옵션 항목"), QStringLiteral("Option items"),
                               static_cast<long long>(package.OptionItems.size())),
                     CountLine(QStringLiteral("메뉴-옵션 링크"), QStringLiteral("Menu-option links"),
                               static_cast<long long>(package.MenuOptionLinks.size())),
                     CountLine(QStringLiteral("오류"), QStringLiteral("Errors"), CountErrors(validation.Issues)),
                     CountLine(QStringLiteral("경고"), QStringLiteral("Warnings"), CountWarnings(validation.Issues))}
      .join(QStringLiteral("\r\n"));
}

// The service is held by reference and must outlive the dialog. mismatch_ is fixed here from the
// two validation flags, and both the layout and btnImportClick read it.
TfrmMenuCatalogImportPreview::TfrmMenuCatalogImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                                                           const TMenuCatalogImportValidationResult& validation,
                                                           const QString& storeProfileId,
                                                           const TMenuCatalogImportPackage& package)
    : QDialog(owner ? owner->window() : nullptr),
      service_(service),
      package_(package),
      store_profile_id_(storeProfileId),
      validation_(validation),
      mismatch_(validation.CurrencyMismatch || validation.StoreMismatch) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(720, 520);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xF8));
  setWindowTitle(LocalText(QStringLiteral("CSV 가져오기 미리보기"), QStringLiteral("Import CSV Preview")));

  lblImportMode_ = new QLabel(LocalText(QStringLiteral("가져오기 모드: 병합 업서트 (merge upsert)"),
                                        QStringLiteral("Import mode: merge upsert")),
                              this);
  lblImportMode_->setFont(AppFonts::UiFont(10, true));
  lblImportMode_->setGeometry(16, 12, 688, 22);

  // The CR LF of the summary would show as two breaks.
  lblSummary_ = new QLabel(SummaryText(package_, validation_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
  lblSummary_->setWordWrap(true);
  lblSummary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblSummary_->setGeometry(16, 38, 688, 136);

  lblWarning_ = new QLabel(this);
  lblWarning_->setWordWrap(true);
  lblWarning_->setStyleSheet(QStringLiteral("color:#800000;"));
  lblWarning_->setGeometry(16, 174, 688, 36);
  // The warning label and check box stay hidden unless a mismatch exists; without one,
  // btnImportClick never consults the check box.
  lblWarning_->setVisible(false);
  chkConfirmMismatch_ = new QCheckBox(LocalText(QStringLiteral("통화/매장 정보 불일치를 확인했습니다."),
                                                QStringLiteral("I confirm the currency/store profile mismatch.")),
                                      this);
  chkConfirmMismatch_->setGeometry(16, 210, 688, 22);
  chkConfirmMismatch_->setVisible(false);
  if (mismatch_) {
    QString warning;
    // Both sentences can appear together, store first and then currency. Each ends with a space so
    // the two read as one wrapped paragraph.
    if (validation_.StoreMismatch)
      warning += LocalText(QStringLiteral("패키지 매장 ID가 현재 매장과 다릅니다."),
                           QStringLiteral("Package store profile differs from the current store.")) +
                 QLatin1Char(' ');
    if (validation_.CurrencyMismatch)
      warning += LocalText(QStringLiteral("패키지 통화 설정이 현재 매장과 다릅니다."),
                           QStringLiteral("Package currency differs from the current store.")) +
                 QLatin1Char(' ');
    lblWarning_->setText(warning);
    lblWarning_->setVisible(true);
    // The check box starts unchecked, so a mismatched package needs an explicit tick before
    // btnImportClick lets the import run.
    chkConfirmMismatch_->setChecked(false);
    chkConfirmMismatch_->setVisible(true);
  }

  // The grid starts with no rows and four columns: file, row, column and message. Widths are 150,
  // 48 and 120, and the message column stretches over the remaining width.
  grdIssues_ = new QTableWidget(0, 4, this);
  grdIssues_->setGeometry(16, 238, 688, 214);
  grdIssues_->setHorizontalHeaderLabels({LocalText(QStringLiteral("파일"), QStringLiteral("File")),
                                         LocalText(QStringLiteral("행"), QStringLiteral("Row")),
                                         LocalText(QStringLiteral("열"), QStringLiteral("Column")),
                                         LocalText(QStringLiteral("내용"), QStringLiteral("Message"))});
  grdIssues_->horizontalHeader()->setFixedHeight(28);
  grdIssues_->verticalHeader()->setVisible(false);
  grdIssues_->verticalHeader()->setDefaultSectionSize(24);
  grdIssues_->setColumnWidth(0, 150);
  grdIssues_->setColumnWidth(1, 48);
  grdIssues_->setColumnWidth(2, 120);
  grdIssues_->horizontalHeader()->setStretchLastSection(true);
  grdIssues_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdIssues_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdIssues_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid is filled once here and does not change while the dialog is open.
  FillIssues();

  btnCancel_ = new TAppTileButton(this);
  btnCancel_->SetCaption(LocalText(QStringLiteral("취소"), QStringLiteral("Cancel")));
  btnCancel_->SetBaseColor(Qt::white);
  btnCancel_->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
  btnCancel_->SetTextColor(QColor(0x1F, 0x29, 0x37));
  btnCancel_->SetCornerRadius(8);
  btnCancel_->setGeometry(16, 464, 140, 40);
  connect(btnCancel_, &TAppBaseButton::OnClick, this, &TfrmMenuCatalogImportPreview::btnCancelClick);

  btnImport_ = new TAppTileButton(this);
  btnImport_->SetCaption(LocalText(QStringLiteral("가져오기"), QStringLiteral("Import")));
  btnImport_->SetBaseColor(QColor(0x1F, 0x29, 0x37));
  btnImport_->SetHoverColor(QColor(0x1B, 0x14, 0x2D));
  btnImport_->SetPressedColor(QColor(0x22, 0x22, 0x22));
  btnImport_->SetBorderColor(QColor(0x1F, 0x29, 0x37));
  btnImport_->SetTextColor(Qt::white);
  btnImport_->SetCornerRadius(8);
  btnImport_->setGeometry(width() - 156, 464, 140, 40);
  // Any error disables the import button; warnings alone leave it enabled and are only shown.
  btnImport_->setEnabled(!HasErrors(validation_.Issues));
  connect(btnImport_, &TAppBaseButton::OnClick, this, &TfrmMenuCatalogImportPreview::btnImportClick);
}

void TfrmMenuCatalogImportPreview::FillIssues() {
  // Errors first, then the warnings: they do not stop the import, but what they
  // name (a kitchen printer that is switched off) should not pass unseen.
  std::vector<const TMenuCatalogImportIssue*> shown;
  // Only severities 0 and 1 are collected, and within each severity the validation order is kept.
  // Severity 0 rows are shown as errors; all other shown rows get the warning prefix and colour.
  for (std::uint8_t severity : {0, 1})
    for (const auto& issue : validation_.Issues)
      if (issue.Severity == severity) shown.push_back(&issue);
  // After setItem the grid owns each new item. Every cell gets its full text as a tooltip.
  const auto cell = [this](int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // A long column name or message is cut by its column; the whole text stays one hover away.
    item->setToolTip(text);
    grdIssues_->setItem(row, column, item);
  };
  // With nothing to show, a single row carries "No errors" in the message column and leaves the
  // other three cells empty.
  if (shown.empty()) {
    grdIssues_->setRowCount(1);
    cell(0, 3, LocalText(QStringLiteral("오류 없음"), QStringLiteral("No errors")));
    return;
  }
  const QString warning = LocalText(QStringLiteral("경고"), QStringLiteral("Warning")) + QStringLiteral(": ");
  grdIssues_->setRowCount(static_cast<int>(shown.size()));
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    const TMenuCatalogImportIssue& issue = *shown[static_cast<std::size_t>(i)];
    cell(i, 0, issue.FileName);
    // A row number below 1 is shown as an empty cell instead of a number.
    cell(i, 1, issue.RowNumber < 1 ? QString() : QString::number(issue.RowNumber));
    cell(i, 2, issue.ColumnName);
    // Example: a severity-1 issue reads "Warning: " followed by its localized message, drawn in
    // dark red; an error shows the message alone in the default colour.
    cell(i, 3, (issue.Severity == 0 ? QString() : warning) + LocalIssueMessage(issue));
    if (issue.Severity != 0) grdIssues_->item(i, 3)->setForeground(QColor(0x80, 0x00, 0x00));
  }
}

void TfrmMenuCatalogImportPreview::btnImportClick() {
  // This repeats the check that disabled the button, so a click with errors present does nothing.
  if (HasErrors(validation_.Issues)) return;
  // An unticked mismatch stops here with a warning box, and the dialog stays open for the user to
  // tick or cancel.
  if (mismatch_ && !chkConfirmMismatch_->isChecked()) {
    AppUIUtils::ShowMessageBox(this,
                               LocalText(QStringLiteral("통화/매장 불일치 확인 후 가져오기를 진행하세요."),
                                         QStringLiteral("Confirm the mismatch warning before importing.")),
                               Notice(), MsgFlags::Ok | MsgFlags::IconWarning);
    return;
  }
  TMenuCatalogImportCommitResult result;
  // An exception from the service is logged, and its message is placed into result for the failure
  // box below.
  try {
    result = service_.ImportPackage(package_, store_profile_id_);
  } catch (const std::exception& e) {
    // Raised before the import's transaction began: nothing was written.
    AppLog::WriteLog(QStringLiteral("[CatalogImport] failed: ") + ExceptionMessage(e));
    result.Message = ExceptionMessage(e);
  }
  // On failure the message box shows the service's message, and the dialog stays open so the user
  // can cancel or try again.
  if (!result.Success) {
    AppUIUtils::ShowMessageBox(this, result.Message, Notice(), MsgFlags::Ok | MsgFlags::IconError);
    return;
  }
  // Example: 3 inserted and 5 updated menus read "Menus: 3 added / 5 updated".
  const auto counts = [](const QString& korean, const QString& english, int inserted, int updated) {
    return LocalText(korean, english) + QStringLiteral(": ") +
           AppText::Fill(LocalText(QStringLiteral("추가 %s / 수정 %s"), QStringLiteral("%s added / %s updated")),
                         {QString::number(inserted), QString::number(updated)});
  };
  // Categories, menus and option groups show added and updated counts; kitchen routes show a
  // single count of written routes.
  const QString text = QStringList{LocalText(QStringLiteral("가져오기가 완료되었습니다."), QStringLiteral("Import completed.")),
                                   counts(QStringLiteral("카테고리"), QStringLiteral("Categories"),
                                          result.CategoriesInserted, result.CategoriesUpdated),
                                   counts(QStringLiteral("메뉴"), QStringLiteral("Menus"), result.MenusInserted,
                                          result.MenusUpdated),
                                   counts(QStringLiteral("옵션 그룹"), QStringLiteral("Option groups"),
                                          result.OptionGroupsInserted, result.OptionGroupsUpdated),
                                   CountLine(QStringLiteral("주방 라우팅"), QStringLiteral("Kitchen routes"),
                                             result.KitchenRoutesWritten)}
                           .join(QStringLiteral("\r\n"));
  // The completion box is modal over the preview, and accept() runs only after the user closes it.
  AppUIUtils::ShowMessageBox(this, text, Notice(), MsgFlags::Ok | MsgFlags::IconInformation);
  accept();
}

// Rejecting makes Execute return false; nothing has been written at that point unless an earlier
// click succeeded, which would already have accepted the dialog.
void TfrmMenuCatalogImportPreview::btnCancelClick() { reject(); }

// The preview lives on the stack for one modal run. Accepted is reached only through a successful
// ImportPackage, so true means the package was imported.
bool TfrmMenuCatalogImportPreview::Execute(QWidget* owner, TMenuCatalogImportService& service,
                                           const TMenuCatalogImportValidationResult& validation,
                                           const QString& storeProfileId, const TMenuCatalogImportPackage& package) {
  TfrmMenuCatalogImportPreview preview(owner, service, validation, storeProfileId, package);
  return ModalRunner::Exec(&preview) == QDialog::Accepted;
}
