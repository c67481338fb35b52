/*
 * Builds the help text for CSV package export and import from a fixed table of bilingual rows and
 * shows it read-only in a modal dialog. HelpText walks kRows in order and picks each row's text
 * for the current language. It fills the two %s placeholders with the default export and import
 * folders, indents rows that are not Plain, and joins everything with CR LF. The dialog converts
 * those breaks to line feeds for its editor. AddCatalogPopupCloseTile is shared by the catalog
 * popups and places its tile from the dialog's current width, so it must be called after the
 * dialog is sized.
 */
#include "ui/catalog/menu_catalog_import_export_help.h"

#include "catalog/menu_catalog_export_service.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/ui_assets.h"
#include "ui/popups/modal_runner.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Plain rows start at the left margin; Indented and Same rows get a two-space indent in HelpText.
enum class Kind { Plain, Indented, Same };  // Same: one text in every language

// One help line. blankBefore inserts an empty line above it, which separates the sections. korean
// and english are UTF-8 literals chosen through LocalText, except for Same rows, which always use
// english.
struct Row {
  Kind kind;
  bool blankBefore;
  const char* korean;
  const char* english;
};

// "%s" in the folder lines stands for the real folder.
const Row kRows[] = {
    {Kind::Plain, false, "■ 개요", "■ Overview"},
    {Kind::Plain, false, "메뉴 카탈로그(카테고리, 메뉴, 옵션)를 CSV 파일 묶음(패키지)으로 저장하거나 불러올 수 있습니다.",
     "You can save or load the menu catalog (categories, menus, options) as a CSV file package."},
    {Kind::Plain, false, "패키지 = 하나의 폴더 + 여러 CSV 파일입니다. Excel에서 편집할 수 있습니다.",
     "A package is one folder containing multiple CSV files. You may edit them in Excel."},
    {Kind::Plain, true, "■ CSV 내보내기 (저장)", "■ Export CSV (Save)"},
    {Kind::Indented, false, "1. [CSV 내보내기]를 누릅니다.", "1. Click [Export CSV]."},
    {Kind::Indented, false, "2. [전체 내보내기] 또는 [빈 템플릿]을 선택합니다.",
     "2. Choose [Export full catalog] or [Empty template]."},
    {Kind::Indented, false, "3. 저장할 상위 폴더를 선택합니다.", "3. Select the parent folder to save into."},
    {Kind::Indented, false, "4. 선택한 폴더 아래에 yyyymmdd-hhnnss 하위 폴더가 생성됩니다.",
     "4. A yyyymmdd-hhnnss subfolder is created under the selected folder."},
    {Kind::Indented, false, "[전체 내보내기] 현재 매장의 카테고리·메뉴·옵션 데이터를 내보냅니다.",
     "[Export full catalog] exports the current store catalog."},
    {Kind::Indented, false, "[빈 템플릿] 헤더만 있는 CSV를 만듭니다. 새로 작성할 때 사용하세요.",
     "[Empty template] creates header-only CSV files for new authoring."},
    {Kind::Indented, false, "기본 저장 위치: %s", "Default save location: %s"},
    {Kind::Plain, true, "■ CSV 가져오기 (불러오기)", "■ Import CSV (Load)"},
    {Kind::Indented, false, "1. [CSV 가져오기]를 누릅니다.", "1. Click [Import CSV]."},
    {Kind::Indented, false, "2. manifest.csv가 들어 있는 패키지 폴더를 선택합니다.",
     "2. Select the package folder that contains manifest.csv."},
    {Kind::Indented, false, "3. 미리보기 화면에서 요약과 오류 목록을 확인합니다.",
     "3. Review the summary and error list on the preview screen."},
    {Kind::Indented, false, "4. 오류가 없으면 [가져오기]를 눌러 반영합니다.",
     "4. If there are no errors, click [Import] to apply changes."},
    {Kind::Indented, false, "가져오기 모드: 병합 업서트 (merge upsert)", "Import mode: merge upsert"},
    {Kind::Indented, false, "- category_code / menu_code 기준으로 기존 항목을 갱신하고 신규 항목을 추가합니다.",
     "- Updates existing rows and adds new rows by category_code / menu_code."},
    {Kind::Indented, false, "- CSV에 없는 기존 메뉴는 삭제하지 않습니다.", "- Existing menus not present in the CSV are not deleted."},
    {Kind::Indented, false, "기본 폴더: %s", "Default folder: %s"},
    {Kind::Plain, true, "■ 패키지에 필요한 파일", "■ Required package files"},
    {Kind::Plain, false, "다음 6개 CSV는 폴더에 반드시 있어야 합니다.", "The following six CSV files must exist in the folder."},
    {Kind::Indented, false, "- manifest.csv (헤더 + 데이터 1행 필수)", "- manifest.csv (header + one data row required)"},
    {Kind::Same, false, "- categories.csv", "- categories.csv"},
    {Kind::Same, false, "- menus.csv", "- menus.csv"},
    {Kind::Same, false, "- option_groups.csv", "- option_groups.csv"},
    {Kind::Same, false, "- option_items.csv", "- option_items.csv"},
    {Kind::Same, false, "- menu_option_links.csv", "- menu_option_links.csv"},
    {Kind::Plain, false, "categories~menu_option_links 파일은 데이터 행 없이 헤더만 있어도 됩니다.",
     "categories through menu_option_links may contain header rows only."},
    {Kind::Plain, false, "선택 파일:", "Optional files:"},
    {Kind::Indented, false, "- kitchen_printers_lookup.csv (주방 프린터 코드 참조)",
     "- kitchen_printers_lookup.csv (kitchen printer code reference)"},
    {Kind::Indented, false, "- README.txt (안내용, 가져오기에 사용되지 않음)",
     "- README.txt (human guide only, not used on import)"},
    {Kind::Plain, true, "■ Excel 편집 시 주의", "■ Notes when editing in Excel"},
    {Kind::Indented, false, "UTF-8 BOM으로 저장하세요. (한글 깨짐 방지)", "Save as UTF-8 with BOM to avoid garbled Korean text."},
    {Kind::Indented, false, "헤더(첫 번째) 행을 삭제하거나 이름을 바꾸지 마세요.",
     "Do not delete or rename the header (first) row."},
    {Kind::Indented, false, "금액 컬럼은 major 단위입니다. (manifest.csv의 currency_minor_unit 기준)",
     "Money columns use major units (see currency_minor_unit in manifest.csv)."},
    {Kind::Indented, false, "true / false 값을 사용하고, 빈 칸은 NULL 의미입니다. (컬럼별 예외 있음)",
     "Use true/false; blank cells mean NULL where allowed."},
    {Kind::Indented, false, "# 로 시작하는 행은 주석으로 무시됩니다.", "Lines starting with # are ignored as comments."},
    {Kind::Plain, true, "■ 가져오기 전 확인", "■ Before importing"},
    {Kind::Indented, false, "통화/매장 정보가 현재 설정과 다르면 경고가 표시됩니다.",
     "A warning appears if currency/store profile differs from current settings."},
    {Kind::Indented, false, "오류가 1건이라도 있으면 가져오기 버튼이 비활성화됩니다.",
     "Import stays disabled while any validation error remains."},
    {Kind::Indented, false, "category_code, menu_code, group_code 등은 매장 내에서 중복될 수 없습니다.",
     "category_code, menu_code, group_code, etc. must be unique within the store."},
    {Kind::Indented, false, "주방 프린터 코드는 등록된 코드 또는 lookup 파일의 코드여야 합니다.",
     "Kitchen printer codes must match registered codes or the lookup file."},
};

}  // namespace

// Colors, corner radius, icon and cursor are set first. The geometry reads the dialog's width at
// the time of the call.
TAppTileButton* AddCatalogPopupCloseTile(QDialog* dialog) {
  auto* close = new TAppTileButton(dialog);
  close->SetBaseColor(QColor(0xFA, 0xFA, 0xFA));
  close->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  close->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  close->SetBorderColor(QColor(0xFA, 0xFA, 0xFA));
  close->SetTextColor(QColor(0x6B, 0x72, 0x80));
  close->SetCornerRadius(10);
  close->SetImages(dmUiAssets::UiAssets()->DarkIcons);
  close->SetImageIndex(7);
  close->setCursor(Qt::PointingHandCursor);
  // Example: in the 680-wide help dialog the tile lands at x = 628, so its right edge is 628 + 36
  // = 664, leaving 16 pixels like the top margin.
  close->setGeometry(dialog->width() - 52, 16, 36, 36);
  // A click rejects the dialog, so callers that check for Accepted treat the close tile as no
  // choice.
  QObject::connect(close, &TAppBaseButton::OnClick, dialog, &QDialog::reject);
  return close;
}

// `folder` advances once for each row that contains %s, so placeholders are filled in table order.
// The table holds exactly two such rows, matching the two entries of `folders`: the export section
// first, then the import section.
QString TfrmMenuCatalogImportExportHelp::HelpText() {
  int folder = 0;
  // toNativeSeparators shows the paths with the platform's own separators, for example backslashes
  // on Windows.
  const QString folders[] = {QDir::toNativeSeparators(TMenuCatalogExportService::DefaultExportFolder()),
                             QDir::toNativeSeparators(TMenuCatalogExportService::DefaultImportFolder())};
  QStringList lines;
  for (const Row& row : kRows) {
    // The empty QString becomes an empty line once the list is joined.
    if (row.blankBefore) lines << QString();
    QString line = row.kind == Kind::Same ? QString::fromUtf8(row.english)
                                          : AppLocale::LocalText(QString::fromUtf8(row.korean),
                                                                 QString::fromUtf8(row.english));
    // The check runs on the localized text, so both the Korean and the English text of a folder
    // row must keep the %s placeholder for Fill to insert the folder.
    if (line.contains(QLatin1String("%s"))) line = AppText::Fill(line, {folders[folder++]});
    // Example: the Indented row "1. Click [Export CSV]." is emitted as two spaces followed by that
    // text, while a section heading such as "■ Overview" stays flush left.
    lines << (row.kind == Kind::Plain ? line : QStringLiteral("  ") + line);
  }
  // The text is returned with CR LF breaks. Callers that display it in a Qt text widget must
  // convert them, as the constructor does.
  return lines.join(QStringLiteral("\r\n"));
}

TfrmMenuCatalogImportExportHelp::TfrmMenuCatalogImportExportHelp(QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(680, 560);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, Qt::white);
  const QString caption = AppLocale::LocalText(QStringLiteral("CSV 저장·불러오기 도움말"),
                                               QStringLiteral("CSV Import/Export Help"));
  setWindowTitle(caption);
  title_ = new QLabel(caption, this);
  title_->setFont(AppFonts::UiFont(14, true));
  title_->setStyleSheet(QStringLiteral("color:#1F2937;"));
  // The title is 84 pixels narrower than the dialog: 24 for the left margin and the rest kept
  // clear for the close tile at the top right.
  title_->setGeometry(24, 24, width() - 84, 28);
  // The returned tile pointer is not kept; the tile is a child of the dialog and is destroyed with
  // it.
  AddCatalogPopupCloseTile(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The vertical scroll bar is always shown, so the wrapping width stays the same whether or not
  // the text overflows.
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setFont(AppFonts::UiFont(10));
  // The memo fills the rest of the dialog: 680 - 48 = 632 wide and 560 - 88 = 472 high from y =
  // 64, leaving a 24-pixel margin at the bottom.
  memo_->setGeometry(24, 64, width() - 48, height() - 88);
  // The editor shows a CR LF as two breaks; it gets plain line feeds.
  memo_->setPlainText(HelpText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The dialog lives on the stack for one modal run; its result is ignored because the help offers
// nothing to confirm.
void TfrmMenuCatalogImportExportHelp::ShowHelp(QWidget* owner) {
  TfrmMenuCatalogImportExportHelp dialog(owner);
  ModalRunner::Exec(&dialog);
}
