/*
 * Builds and runs the back-office menu management screen: a category strip with paged tiles above
 * a searchable menu grid, beside read-only lists of the selected menu's option groups and items.
 * ReloadCatalog reads categories and menus from the catalog service into categories_ and menus_;
 * RefreshMenuGrid filters them into filtered_, which the grid model, the selection and every menu
 * action index into. Each add, edit, delete, import and export runs inside RunEdit, sets
 * catalogChanged_ when it succeeds and reloads, and the host reads that flag once through
 * TakeCatalogChanged. Choosing folders, choosing the export mode and opening a folder go through
 * replaceable hooks.
 */
#include "ui/catalog/menu_management_screen.h"

#include "catalog/menu_catalog_export_service.h"
#include "catalog/menu_catalog_import_service.h"
#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "ui/catalog/catalog_button_styles.h"
#include "ui/catalog/catalog_edit_dialogs.h"
#include "ui/catalog/menu_edit_dialog.h"
#include "ui/catalog/menu_management_csv.h"
#include "ui/catalog/menu_management_logic.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/popup_layout.h"
#include "ui/kit/ui_assets.h"

#include <QAbstractTableModel>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>

namespace Logic = MenuManagementLogic;

namespace {

// Widths of the category, name, price and status columns, 572 pixels in all; the last column is
// then stretched to the grid's right edge.
constexpr int kColumnWidths[4] = {118, 250, 112, 92};
// Role of each option list row's right-hand text, the item count for groups and the price for
// items, which TOptionPaneDelegate draws.
constexpr int kSecondRole = Qt::UserRole + 1;
// Name of the dynamic property on the grid holding the hovered data row, -1 for none; the event
// filter writes it and the grid delegate reads it.
const char* const kHoverRow = "hoverRow";

// Both the grid rows and the grid delegate call this, and the delegate paints the green pill only
// for a status equal to it, so the selling status text must come from here.
QString TextSelling() { return LocalText(QStringLiteral("판매중"), QStringLiteral("Selling")); }

}  // namespace

// The grid's rows: one per filtered menu, or one empty row when none is listed.
class TMenuGridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Cell texts already formatted for display, one per column.
  struct TRow {
    QString Category, Name, Price, Status;
  };

  void SetRows(std::vector<TRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  void SetHeaders(const QStringList& headers) {
    headers_ = headers;
    // Signals all four columns, so the view redraws its header titles after a language change.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 3);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // At least one row even with no menus, so the empty grid still shows a blank body row; data()
    // and HasRow both treat that row as empty.
    return parent.isValid() ? 0 : std::max<int>(static_cast<int>(rows_.size()), 1);
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Only display text is served, and every cell past the real rows, i.e. of the blank row, is
    // empty.
    if (role != Qt::DisplayRole || index.row() >= static_cast<int>(rows_.size())) return {};
    const TRow& r = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
      case 0: return r.Category;
      case 1: return r.Name;
      case 2: return r.Price;
      default: return r.Status;
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return section < headers_.size() ? headers_[section] : QString();
    // The price header is right-aligned and the status header centred, as the delegate draws those
    // cells.
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(section == 2   ? Qt::AlignRight | Qt::AlignVCenter
                                 : section == 3 ? Qt::AlignCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
  }
  // Tells a real menu row from the blank row the model shows when nothing is listed.
  bool HasRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

 private:
  std::vector<TRow> rows_;
  QStringList headers_;
};

namespace {

// Data cells: selected rows in light blue with a blue bar at the left, the hover
// row in grey, the price in bold blue at the right, the status as a pill.
class TMenuGridDelegate : public QStyledItemDelegate {
 public:
  // The view and the model are kept to read the hover property and to tell real rows from the
  // blank one.
  TMenuGridDelegate(QTableView* view, TMenuGridModel* model) : QStyledItemDelegate(view), view_(view), model_(model) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool data = model_->HasRow(index.row());
    // The blank row never takes the selected or hover look.
    const bool selected = data && (option.state & QStyle::State_Selected);
    const bool hover = data && view_->property(kHoverRow).toInt() == index.row();
    p->fillRect(r, selected ? QColor(0xF0, 0xF5, 0xFF) : hover ? QColor(0xF9, 0xF9, 0xFB) : QColor(Qt::white));
    // A one-pixel line at the bottom of every cell draws the row divider, since the grid lines are
    // turned off.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xE5, 0xE7, 0xEB));
    // The left bar is drawn once per row, in the first column only.
    if (selected && index.column() == 0) p->fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor(0x3B, 0x82, 0xF6));
    const QString text = index.data().toString();
    if (data && !text.isEmpty()) {
      if (index.column() == 3) {
        const QFont font = AppFonts::UiFont(9, true);
        // The pill is the text width plus 24 of padding, at least 56 wide and 24 high, centred in
        // the cell.
        const int w = std::max(QFontMetrics(font).horizontalAdvance(text) + 24, 56);
        const QRect pill(r.center().x() - w / 2, r.center().y() - 12, w, 24);
        // Green for the selling text, red for any other status, such as sold out.
        const bool selling = text == TextSelling();
        p->setPen(Qt::NoPen);
        p->setBrush(selling ? QColor(0xDC, 0xFC, 0xE7) : QColor(0xFE, 0xE2, 0xE2));
        p->drawRoundedRect(pill, 12, 12);
        p->setFont(font);
        p->setPen(selling ? QColor(0x16, 0xA3, 0x4A) : QColor(0xDC, 0x26, 0x26));
        p->drawText(pill, Qt::AlignCenter, text);
      } else {
        const bool price = index.column() == 2;
        const QFont font = AppFonts::UiFont(10, price);
        p->setFont(font);
        p->setPen(price ? QColor(0x3B, 0x82, 0xF6) : QColor(0x1E, 0x29, 0x3B));
        // 12 pixels of side padding and 8 above and below; text that does not fit is cut with an
        // ellipsis.
        const QRect box = r.adjusted(12, 8, -12, -8);
        p->drawText(box, (price ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
      }
    }
    // Restores pen, brush, font and render hints, so settings made here do not carry into the next
    // cell painted.
    p->restore();
  }

 private:
  QTableView* view_;
  TMenuGridModel* model_;
};

// Rows of the read-only option lists: a rounded light-blue card with a blue bar
// for the selected row; groups show their item count in a pill, items their price.
class TOptionPaneDelegate : public QStyledItemDelegate {
 public:
  // groups picks the group style, with a count pill, or the item style, with the price at the
  // right.
  TOptionPaneDelegate(QObject* parent, bool groups) : QStyledItemDelegate(parent), groups_(groups) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Fixed 38-pixel rows whatever the text.
    return QSize(option.rect.width(), 38);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    p->fillRect(r, Qt::white);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0xEF, 0xF6, 0xFF));
      p->drawRoundedRect(r.adjusted(4, 3, -4, -3), 8, 8);
      p->fillRect(QRect(r.left() + 4, r.top() + 5, 3, r.height() - 10), QColor(0x3B, 0x82, 0xF6));
    }
    const QString text = index.data().toString();
    const QString second = index.data(kSecondRole).toString();
    const QFont smallBold = AppFonts::UiFont(9, true);
    // The right-hand box is the second text's width, plus 20 for the group pill, and ends 12
    // pixels from the right edge.
    const int secondWidth = QFontMetrics(smallBold).horizontalAdvance(second) + (groups_ ? 20 : 0);
    const QRect secondBox(r.right() - 12 - secondWidth, r.top() + 5, secondWidth, r.height() - 10);
    if (groups_) {
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0xFA, 0xFA, 0xFA));
      p->drawRoundedRect(secondBox, 8, 8);
    }
    p->setFont(smallBold);
    p->setPen(groups_ ? QColor(0x6B, 0x72, 0x80) : QColor(0x3B, 0x82, 0xF6));
    p->drawText(secondBox, (groups_ ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter), second);
    const QFont font = groups_ ? AppFonts::UiFont(11, true) : AppFonts::UiFont(10, selected);
    p->setFont(font);
    p->setPen(QColor(0x1F, 0x29, 0x37));
    // The main text starts 14 pixels in and stops 8 pixels before the right-hand box, cut with an
    // ellipsis when too long.
    const QRect box(r.left() + 14, r.top(), secondBox.left() - r.left() - 22, r.height());
    p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
    p->restore();
  }

 private:
  bool groups_;
};

QListWidget* MakeOptionList(QWidget* parent, bool groups) {
  auto* list = new QListWidget(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QListWidget{background:white;}"));
  list->setItemDelegate(new TOptionPaneDelegate(list, groups));
  return list;
}

TAppRoundPanel* MakePanel(QWidget* parent) {
  auto* panel = new TAppRoundPanel(parent);
  panel->SetColor(Qt::white);
  panel->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
  panel->SetCornerRadius(12);
  return panel;
}

QLabel* MakeTitle(QWidget* parent, int pointSize, const QColor& colour) {
  auto* l = new QLabel(parent);
  l->setFont(AppFonts::UiFont(pointSize, true));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
  // Plain text, so names taken from the catalog, such as the menu name in the option title, are
  // never read as rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QString DefaultChooseFolder(QWidget* owner, const QString& title, const QString& start) {
  // The start folder is created first so the dialog can open in it even before anything was
  // exported there.
  QDir().mkpath(start);
  return QFileDialog::getExistingDirectory(owner, title, start);
}

}  // namespace

TfrmMenuManagement::TfrmMenuManagement(QWidget* owner, THooks hooks)
    : QWidget(owner),
      hooks_(std::move(hooks)),
      service_(std::make_shared<TMenuCatalogService>()),
      importService_(std::make_unique<TMenuCatalogImportService>()),
      exportService_(std::make_unique<TMenuCatalogExportService>()) {
  // Any hook left empty falls back to the real dialog or desktop call, so a caller fills only the
  // hooks it replaces.
  if (!hooks_.ChooseFolder) hooks_.ChooseFolder = DefaultChooseFolder;
  if (!hooks_.ChooseExportMode) hooks_.ChooseExportMode = MenuManagementCsv::ChooseExportMode;
  if (!hooks_.OpenFolder)
    hooks_.OpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  AppFonts::EnsureInstalled();
  resize(1024, 768);
  // The controls must exist before ApplyLanguage gives them texts and ReloadCatalog fills the
  // tiles and the grid.
  BuildControls();
  ApplyLanguage();
  ReloadCatalog();
  ApplyTerminalRule();
}

TfrmMenuManagement::~TfrmMenuManagement() = default;

std::vector<TAppTileButton*> TfrmMenuManagement::Buttons() const {
  // The nine tile buttons of the header and both panels; the page arrows are not among them.
  return {btnAddCategory_, btnEditCategory_, btnDeleteCategory_, btnAddMenu_, btnEditMenu_,
          btnDeleteMenu_,  btnCatalogHelp_,  btnExportCsv_,      btnImportCsv_};
}

void TfrmMenuManagement::BuildControls() {
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xFC));
  // The back tile only emits OnBack; leaving the screen is left to whoever hosts it.
  PopupLayout::CreateHeaderBar(this, this, QString(), [this] { Q_EMIT OnBack(this); }, headerTitle_, backTile_,
                               headerBar_);
  TdmUiAssets* assets = dmUiAssets::UiAssets();
  const auto tile = [](QWidget* parent, int w) {
    auto* b = new TAppTileButton(parent);
    b->resize(w, 35);
    return b;
  };
  btnCatalogHelp_ = tile(headerBar_, 88);
  btnExportCsv_ = tile(headerBar_, 118);
  btnImportCsv_ = tile(headerBar_, 118);
  for (TAppTileButton* b : {btnCatalogHelp_, btnExportCsv_, btnImportCsv_}) CatalogButtonStyles::Secondary(b, 10);

  pnlCategory_ = MakePanel(this);
  lblCategoryTitle_ = MakeTitle(pnlCategory_, 14, QColor(0x1E, 0x29, 0x3B));
  btnAddCategory_ = tile(pnlCategory_, 102);
  btnEditCategory_ = tile(pnlCategory_, 102);
  btnDeleteCategory_ = tile(pnlCategory_, 102);
  pnlCategoryDivider_ = new QWidget(pnlCategory_);
  SetPanelColor(pnlCategoryDivider_, QColor(0xE5, 0xE7, 0xEB));
  sbCategoryList_ = new QWidget(pnlCategory_);
  btnPrevPage_ = new TAppTileButton(pnlCategory_);
  btnNextPage_ = new TAppTileButton(pnlCategory_);
  for (TAppTileButton* b : {btnPrevPage_, btnNextPage_}) {
    b->resize(36, 36);
    b->SetCornerRadius(18);
    b->SetBaseColor(Qt::white);
    b->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
    b->SetPressedColor(QColor(0xE6, 0xE9, 0xEE));
    b->SetBorderColor(Outline::None());
    b->SetShadow(false);
    b->SetImages(assets->DarkIcons);
    b->SetCenterText(true);
    b->SetIconSpacing(0);
    b->setCursor(Qt::PointingHandCursor);
    // The arrows stay hidden until ShowCategoryPage finds two or more pages.
    b->hide();
  }
  btnPrevPage_->SetImageIndex(14);
  btnNextPage_->SetImageIndex(15);
  connect(btnPrevPage_, &TAppBaseButton::OnClick, this, [this] { ShowPreviousPage(); });
  connect(btnNextPage_, &TAppBaseButton::OnClick, this, [this] { ShowNextPage(); });

  pnlProduct_ = MakePanel(this);
  lblProductTitle_ = MakeTitle(pnlProduct_, 14, QColor(0x1E, 0x29, 0x3B));
  btnAddMenu_ = tile(pnlProduct_, 102);
  btnEditMenu_ = tile(pnlProduct_, 102);
  btnDeleteMenu_ = tile(pnlProduct_, 102);
  for (TAppTileButton* b : {btnAddCategory_, btnAddMenu_}) CatalogButtonStyles::Primary(b, 10, assets->WhiteIcons, 0);
  for (TAppTileButton* b : {btnEditCategory_, btnEditMenu_}) CatalogButtonStyles::Secondary(b, 10, assets->DarkIcons, 1);
  for (TAppTileButton* b : {btnDeleteCategory_, btnDeleteMenu_})
    CatalogButtonStyles::Danger(b, 10, assets->DangerIcons, 1);

  imgSearch_ = new QLabel(pnlProduct_);
  AppUIUtils::SetImageFromList(imgSearch_, assets->MutedIcons, 2);
  edtSearch_ = new QLineEdit(pnlProduct_);
  edtSearch_->setFont(AppFonts::UiFont(11));
  edtSearch_->setClearButtonEnabled(true);
  // Each change of the search text refilters the grid, which also reselects the first row.
  connect(edtSearch_, &QLineEdit::textChanged, this, [this] { RefreshMenuGrid(); });

  grdMenus_ = new QTableView(pnlProduct_);
  gridModel_ = new TMenuGridModel(grdMenus_);
  grdMenus_->setModel(gridModel_);
  grdMenus_->setItemDelegate(new TMenuGridDelegate(grdMenus_, gridModel_));
  grdMenus_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdMenus_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdMenus_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMenus_->setShowGrid(false);
  grdMenus_->setFrameShape(QFrame::NoFrame);
  grdMenus_->setFocusPolicy(Qt::NoFocus);
  grdMenus_->verticalHeader()->hide();
  grdMenus_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdMenus_->verticalHeader()->setDefaultSectionSize(56);
  grdMenus_->horizontalHeader()->setFixedHeight(48);
  grdMenus_->horizontalHeader()->setHighlightSections(false);
  grdMenus_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdMenus_->horizontalHeader()->setFont(AppFonts::UiFont(10, true));
  grdMenus_->setStyleSheet(QStringLiteral(
      "QTableView{background:white;}"
      "QHeaderView::section{background:white;color:#677280;border:none;border-bottom:1px solid #E5E7EB;"
      "padding-left:12px;padding-right:12px;}"));
  for (int c = 0; c < 4; ++c) grdMenus_->setColumnWidth(c, kColumnWidths[c]);
  grdMenus_->horizontalHeader()->setStretchLastSection(true);
  // -1 means no row is hovered; mouse tracking lets the viewport filter see moves without a button
  // held.
  grdMenus_->setProperty(kHoverRow, -1);
  grdMenus_->setMouseTracking(true);
  grdMenus_->viewport()->installEventFilter(this);
  // A click shows that menu's options; a double click opens it for editing.
  connect(grdMenus_, &QTableView::clicked, this, [this] { ShowMenuOptions(); });
  connect(grdMenus_, &QTableView::doubleClicked, this, [this] { EditMenu(); });
  lblMenuCount_ = new QLabel(pnlProduct_);
  lblMenuCount_->hide();

  lblMenuOptionTitle_ = MakeTitle(pnlProduct_, 11, QColor(0x1E, 0x29, 0x3B));
  lblMenuOptionGroupsTitle_ = MakeTitle(pnlProduct_, 10, QColor(0x67, 0x72, 0x80));
  lblMenuOptionItemsTitle_ = MakeTitle(pnlProduct_, 10, QColor(0x67, 0x72, 0x80));
  lstGroups_ = MakeOptionList(pnlProduct_, true);
  lstItems_ = MakeOptionList(pnlProduct_, false);
  connect(lstGroups_, &QListWidget::itemClicked, this, [this] { ShowOptionItems(); });

  connect(btnAddCategory_, &TAppBaseButton::OnClick, this, [this] { AddCategory(); });
  connect(btnEditCategory_, &TAppBaseButton::OnClick, this, [this] { EditCategory(); });
  connect(btnDeleteCategory_, &TAppBaseButton::OnClick, this, [this] { DeleteCategory(); });
  connect(btnAddMenu_, &TAppBaseButton::OnClick, this, [this] { AddMenu(); });
  connect(btnEditMenu_, &TAppBaseButton::OnClick, this, [this] { EditMenu(); });
  connect(btnDeleteMenu_, &TAppBaseButton::OnClick, this, [this] { DeleteMenu(); });
  connect(btnCatalogHelp_, &TAppBaseButton::OnClick, this, [this] { ShowCsvHelp(); });
  connect(btnExportCsv_, &TAppBaseButton::OnClick, this, [this] { ExportCsv(); });
  connect(btnImportCsv_, &TAppBaseButton::OnClick, this, [this] { ImportCsv(); });
  LayoutControls();
}

void TfrmMenuManagement::ApplyLanguage() {
  const QString title = AppLocale::TextNavMenuManagement();
  setWindowTitle(title);
  headerTitle_->setText(title);
  for (TAppTileButton* b : {btnAddCategory_, btnAddMenu_}) b->SetCaption(AppLocale::TextAdd());
  for (TAppTileButton* b : {btnEditCategory_, btnEditMenu_}) b->SetCaption(AppLocale::TextEdit());
  for (TAppTileButton* b : {btnDeleteCategory_, btnDeleteMenu_}) b->SetCaption(AppLocale::TextDelete());
  btnImportCsv_->SetCaption(LocalText(QStringLiteral("CSV 가져오기"), QStringLiteral("Import CSV")));
  btnExportCsv_->SetCaption(LocalText(QStringLiteral("CSV 내보내기"), QStringLiteral("Export CSV")));
  btnCatalogHelp_->SetCaption(AppLocale::TextHelp());
  btnPrevPage_->setToolTip(LocalText(QStringLiteral("이전 분류"), QStringLiteral("Previous categories")));
  btnNextPage_->setToolTip(LocalText(QStringLiteral("다음 분류"), QStringLiteral("Next categories")));
  lblCategoryTitle_->setText(LocalText(QStringLiteral("메뉴 분류"), QStringLiteral("Categories")));
  lblProductTitle_->setText(LocalText(QStringLiteral("메뉴 목록"), QStringLiteral("Menu List")));
  lblMenuOptionGroupsTitle_->setText(LocalText(QStringLiteral("옵션 그룹"), QStringLiteral("Option Groups")));
  lblMenuOptionItemsTitle_->setText(LocalText(QStringLiteral("옵션 항목"), QStringLiteral("Option Items")));
  edtSearch_->setPlaceholderText(LocalText(QStringLiteral("검색어..."), QStringLiteral("Search...")));
  gridModel_->SetHeaders({LocalText(QStringLiteral("분류"), QStringLiteral("Category")),
                          LocalText(QStringLiteral("메뉴명"), QStringLiteral("Menu")),
                          LocalText(QStringLiteral("가격"), QStringLiteral("Price")),
                          LocalText(QStringLiteral("상태"), QStringLiteral("Status"))});
  // The tiles, the grid and the list titles take the language at the next refresh;
  // the screen refreshes them now so that nothing is left in the old one.
  if (!categories_.empty() || !menus_.empty()) {
    BuildCategoryTiles();
    RefreshMenuGrid();
  }
  LayoutControls();
}

void TfrmMenuManagement::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TfrmMenuManagement::LayoutControls() {
  // LayoutControls can run from a resize before BuildControls has made any widget; the header bar
  // is made first, so while it is null there is nothing to place.
  if (!headerBar_) return;
  headerBar_->setGeometry(0, 0, width(), 52);
  PopupLayout::LayoutHeaderBar(headerBar_, backTile_, headerTitle_, {btnCatalogHelp_, btnExportCsv_, btnImportCsv_});
  const int top = PopupLayout::HeaderBottom(headerBar_);
  // 24-pixel margins at the sides and bottom; the category panel is a fixed 125 high and the
  // product panel takes the rest after a 12-pixel gap.
  const int contentWidth = std::max(0, width() - 48);
  const int contentHeight = std::max(0, height() - top - 24);
  pnlCategory_->setGeometry(24, top, contentWidth, 125);
  const int cw = pnlCategory_->width();
  // The title stops left of the three 102-wide buttons and their 8-pixel gaps, with 16 of right
  // padding and 32 more of space.
  lblCategoryTitle_->setGeometry(16, 0, std::max(0, cw - 16 - 3 * 102 - 2 * 8 - 32), 45);
  btnDeleteCategory_->move(cw - 16 - 102, 5);
  btnEditCategory_->move(cw - 16 - 2 * 102 - 8, 5);
  // Buttons are placed from the right edge: delete, then edit 8 to its left, then add 8 to the
  // left of edit.
  btnAddCategory_->move(cw - 16 - 3 * 102 - 16, 5);
  pnlCategoryDivider_->setGeometry(16, 45, std::max(0, cw - 32), 1);
  LayoutCategoryStrip();

  const int productTop = top + 125 + 12;
  pnlProduct_->setGeometry(24, productTop, contentWidth, std::max(0, contentHeight - 125 - 12));
  const int pw = pnlProduct_->width();
  const int ph = pnlProduct_->height();
  lblProductTitle_->setGeometry(16, 0, std::max(0, pw - 16 - 3 * 102 - 2 * 8 - 32), 45);
  btnDeleteMenu_->move(pw - 16 - 102, 5);
  btnEditMenu_->move(pw - 16 - 2 * 102 - 8, 5);
  btnAddMenu_->move(pw - 16 - 3 * 102 - 16, 5);
  // The body starts 58 below the panel top, under the title row, and leaves 16 at the bottom.
  const QRect body(16, 58, std::max(0, pw - 32), std::max(0, ph - 74));
  // The search box and grid take at most 620 pixels; the option lists fill what remains right of a
  // 20-pixel gap.
  const int paneWidth = std::min(620, body.width());
  imgSearch_->setGeometry(body.left() + 4, body.top() + 12, 20, 20);
  edtSearch_->setGeometry(body.left() + 32, body.top() + 4, std::max(0, paneWidth - 32), 36);
  grdMenus_->setGeometry(body.left(), body.top() + 45, paneWidth, std::max(0, body.height() - 45));
  const int optionLeft = body.left() + paneWidth + 20;
  const int optionWidth = std::max(0, body.right() + 1 - optionLeft);
  lblMenuOptionTitle_->setGeometry(optionLeft, body.top(), optionWidth, 36);
  lblMenuOptionGroupsTitle_->setGeometry(optionLeft, body.top() + 40, optionWidth, 22);
  // The groups list is a fixed 190 high; the items list runs from 286 below the body top to the
  // body's bottom.
  lstGroups_->setGeometry(optionLeft, body.top() + 64, optionWidth, 190);
  lblMenuOptionItemsTitle_->setGeometry(optionLeft, body.top() + 262, optionWidth, 22);
  lstItems_->setGeometry(optionLeft, body.top() + 286, optionWidth, std::max(0, body.height() - 286));
}

void TfrmMenuManagement::BuildCategoryTiles() {
  // deleteLater leaves the deletion to the event loop, so a tile still delivering an event is not
  // destroyed under it.
  for (TAppCategoryButton* t : tiles_) t->deleteLater();
  tiles_.clear();
  const QFont font = AppFonts::UiFont(11, true);
  const auto add = [&](const QString& caption, const QString& id) {
    auto* t = new TAppCategoryButton(sbCategoryList_);
    t->setFont(font);
    t->SetCaption(caption);
    t->setProperty("categoryId", id);
    t->SetCornerRadius(10);
    t->SetBaseColor(Qt::white);
    t->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
    t->SetPressedColor(QColor(0xE6, 0xE9, 0xED));
    t->SetBorderColor(QColor(0xD1, 0xD5, 0xDB));
    t->SetActiveColor(QColor(0x3B, 0x82, 0xF6));
    t->SetActiveTextColor(Qt::white);
    t->SetNormalTextColor(QColor(0x33, 0x41, 0x55));
    t->setCursor(Qt::PointingHandCursor);
    // Each tile is its caption width plus 40, but at least 116 wide.
    const int w = std::max(116, QFontMetrics(font).horizontalAdvance(caption) + 40);
    t->resize(w, 40);
    // id is captured by value, so each tile's click still carries its own category after add
    // returns.
    connect(t, &TAppBaseButton::OnClick, this, [this, id] { SelectCategory(id); });
    tiles_.push_back(t);
  };
  // The All tile, with the id "all", always comes first, followed by one tile per loaded category
  // in list order.
  add(LocalText(QStringLiteral("전체"), QStringLiteral("All")), QStringLiteral("all"));
  for (const TMenuCategoryInfo& c : categories_) add(c.Name, c.CategoryId);
  int active = -1;
  for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
    const QString id = tiles_[static_cast<std::size_t>(i)]->property("categoryId").toString();
    // The first tile also counts as active when nothing is selected, since an empty selection
    // means all.
    const bool on = id == selectedCategoryId_ || (i == 0 && selectedCategoryId_.isEmpty());
    tiles_[static_cast<std::size_t>(i)]->SetActive(on);
    if (on && active < 0) active = i;
  }
  LayoutCategoryStrip();
  // After the layout, the strip moves to the page holding the first active tile; with none active
  // PageOfTile(-1) gives page 0.
  ShowCategoryPage(Logic::PageOfTile(pageStarts_, active));
}

void TfrmMenuManagement::LayoutCategoryStrip() {
  const int w0 = std::max(0, pnlCategory_->width() - 32);
  std::vector<int> widths;
  int total = 0;
  for (TAppCategoryButton* t : tiles_) {
    widths.push_back(t->width());
    total += t->width();
  }
  // The total counts one gap between each pair of tiles; e.g. three 116-wide tiles need 364.
  if (!widths.empty()) total += Logic::kTileGap * (static_cast<int>(widths.size()) - 1);
  const bool paging = total > w0;
  const int stripY = 48;
  // Only when the tiles overflow does the strip narrow for the arrows, starting 60 in and ending
  // 60 short of the panel's right edge, and the tiles are split into pages for that narrower
  // width.
  if (paging) {
    sbCategoryList_->setGeometry(60, stripY, std::max(0, w0 - 88), 77);
    btnPrevPage_->move(16, stripY + 6);
    btnNextPage_->move(pnlCategory_->width() - 52, stripY + 6);
    pageStarts_ = Logic::ComputeCategoryPages(widths, sbCategoryList_->width());
  } else {
    sbCategoryList_->setGeometry(16, stripY, w0, 77);
    // Everything fits, so one page starting at tile 0, or no pages without tiles.
    pageStarts_ = widths.empty() ? std::vector<int>() : std::vector<int>{0};
  }
  // With paging the current page is kept across a resize and clamped by ShowCategoryPage if pages
  // shrink; without paging it is page 0.
  ShowCategoryPage(paging ? page_ : 0);
}

void TfrmMenuManagement::ShowCategoryPage(int page) {
  const int pages = static_cast<int>(pageStarts_.size());
  // The page is clamped into range, page 0 when there are no pages.
  page_ = std::clamp(page, 0, std::max(0, pages - 1));
  const int start = pages ? pageStarts_[static_cast<std::size_t>(page_)] : 0;
  // A page runs to the next page's start, or the last page to the end; e.g. starts {0, 3, 5} with
  // 7 tiles and page 1 shows tiles 3 and 4.
  const int end = page_ + 1 < pages ? pageStarts_[static_cast<std::size_t>(page_ + 1)] : static_cast<int>(tiles_.size());
  int x = 0;
  for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
    TAppCategoryButton* t = tiles_[static_cast<std::size_t>(i)];
    const bool visible = i >= start && i < end;
    t->setVisible(visible);
    if (!visible) continue;
    // Visible tiles are packed from the strip's left edge, 4 pixels down, kTileGap apart.
    t->move(x, 4);
    x += t->width() + Logic::kTileGap;
  }
  // An arrow shows only with two or more pages and a page to go to in its direction.
  btnPrevPage_->setVisible(pages >= 2 && page_ > 0);
  btnPrevPage_->setEnabled(page_ > 0);
  btnNextPage_->setVisible(pages >= 2 && page_ < pages - 1);
  btnNextPage_->setEnabled(page_ < pages - 1);
}

void TfrmMenuManagement::ShowPreviousPage() {
  if (page_ > 0) ShowCategoryPage(page_ - 1);
}

void TfrmMenuManagement::ShowNextPage() {
  if (page_ < static_cast<int>(pageStarts_.size()) - 1) ShowCategoryPage(page_ + 1);
}

void TfrmMenuManagement::SelectCategory(const QString& categoryId) {
  selectedCategoryId_ = categoryId;
  // The tiles are not rebuilt; only their active marks change, then the grid refilters.
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    tiles_[i]->SetActive(tiles_[i]->property("categoryId").toString() == selectedCategoryId_ ||
                         (i == 0 && selectedCategoryId_.isEmpty()));
  RefreshMenuGrid();
}

void TfrmMenuManagement::ReloadCatalog() {
  // The store profile is read again on each reload, and later saves, imports and exports use this
  // value.
  storeProfileId_ = TStoreContextService::CurrentStoreProfileId();
  categories_ = service_->ListActiveCategories(storeProfileId_);
  menus_ = service_->ListVisibleMenus(storeProfileId_);
  // A category removed meanwhile (by the sync, or deleted here) leaves "All".
  TMenuCategoryInfo selected;
  // FindSelectedCategory also fails for an empty selection, so that too becomes "all".
  if (selectedCategoryId_ != QLatin1String("all") && !FindSelectedCategory(selected))
    selectedCategoryId_ = QStringLiteral("all");
  BuildCategoryTiles();
  RefreshMenuGrid();
}

void TfrmMenuManagement::ReloadData() {
  // A read error goes through RunEdit and shows as a message instead of leaving the call.
  RunEdit([this] { ReloadCatalog(); });
}

void TfrmMenuManagement::RefreshMenuGrid() {
  // filtered_ is the list that the grid rows, SelectedMenuIndex, the edit and delete actions and
  // the option lists all index into.
  filtered_ = Logic::FilterMenus(menus_, selectedCategoryId_, edtSearch_->text());
  std::vector<TMenuGridModel::TRow> rows;
  rows.reserve(filtered_.size());
  const QString currency = AppMoney::StoreCurrencyCode();
  const QString soldOut = LocalText(QStringLiteral("품절"), QStringLiteral("Sold Out"));
  const QString selling = TextSelling();
  // A menu whose category is not among the loaded ones gets an empty category cell.
  for (const TMenuCatalogItem& m : filtered_)
    rows.push_back({Logic::CategoryName(categories_, m.CategoryId), m.Name, AppMoney::FormatMoney(currency, m.BasePrice),
                    m.IsSoldOut ? soldOut : selling});
  gridModel_->SetRows(std::move(rows));
  const int count = static_cast<int>(filtered_.size());
  lblProductTitle_->setText(Logic::MenuListTitle(categories_, selectedCategoryId_, count));
  lblMenuCount_->setText(LocalText(QStringLiteral("총 %1개 메뉴"), QStringLiteral("%1 menus total")).arg(count));
  // The rows were replaced, so an old hover mark no longer fits them.
  grdMenus_->setProperty(kHoverRow, -1);
  if (count > 0)
    grdMenus_->selectRow(0);
  else
    grdMenus_->clearSelection();
  // SelectedMenuIndex reads the current index, so the first menu becomes the target of edit and
  // delete and its options show at once.
  grdMenus_->setCurrentIndex(count > 0 ? gridModel_->index(0, 0) : QModelIndex());
  ShowMenuOptions();
}

int TfrmMenuManagement::SelectedMenuIndex() const {
  // Row 0 of an empty list is the blank row, which lies outside filtered_ and so gives -1.
  const int row = grdMenus_->currentIndex().isValid() ? grdMenus_->currentIndex().row() : -1;
  return row >= 0 && row < static_cast<int>(filtered_.size()) ? row : -1;
}

void TfrmMenuManagement::SelectMenuRow(int row) {
  // Marks the row both selected and current, then shows its options.
  grdMenus_->selectRow(row);
  grdMenus_->setCurrentIndex(gridModel_->index(row, 0));
  ShowMenuOptions();
}

void TfrmMenuManagement::ShowMenuOptions() {
  const int index = SelectedMenuIndex();
  lstGroups_->clear();
  links_.clear();
  if (index >= 0) {
    const TMenuCatalogItem& menu = filtered_[static_cast<std::size_t>(index)];
    try {
      // A failed read is logged and leaves the group list empty, while the title still names the
      // menu.
      links_ = service_->ListMenuOptionGroupLinks(menu.MenuId);
    } catch (const std::exception& e) {
      AppLog::WriteLog(QStringLiteral("MenuManagement: option groups of %1 not read: %2").arg(menu.MenuId, ExceptionMessage(e)));
    }
    // Rows are added in links_ order, so a list row number is also an index into links_.
    for (const TMenuOptionGroupLinkInfo& link : links_) {
      auto* row = new QListWidgetItem(link.Group.Name, lstGroups_);
      row->setData(kSecondRole, QString::number(link.Group.Items.size()));
    }
    // The first group is made current so its items show right away.
    if (!links_.empty()) lstGroups_->setCurrentRow(0);
    lblMenuOptionTitle_->setText(LocalText(QStringLiteral("메뉴 옵션 - "), QStringLiteral("Menu Options - ")) + menu.Name);
  } else {
    lblMenuOptionTitle_->setText(
        LocalText(QStringLiteral("메뉴 옵션 - 메뉴를 선택해 주세요"), QStringLiteral("Menu Options - Select a menu")));
  }
  ShowOptionItems();
}

void TfrmMenuManagement::ShowOptionItems() {
  lstItems_->clear();
  const int link = lstGroups_->currentRow();
  // No current group, e.g. for a menu without links, leaves the items list empty.
  if (link < 0 || link >= static_cast<int>(links_.size())) return;
  for (const TOptionItemInfo& item : links_[static_cast<std::size_t>(link)].Group.Items) {
    const QString prefix = item.IsDefault ? LocalText(QStringLiteral("[기본] "), QStringLiteral("[Default] ")) : QString();
    auto* row = new QListWidgetItem(prefix + item.Name, lstItems_);
    row->setData(kSecondRole, AppMoney::FormatMoneyAmount(item.PriceDelta));
    // The tooltip repeats the row as one line through OptionItemText, with the price in brackets.
    row->setToolTip(Logic::OptionItemText(item));
  }
}

bool TfrmMenuManagement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdMenus_->viewport()) {
    int hover = grdMenus_->property(kHoverRow).toInt();
    if (event->type() == QEvent::MouseMove) {
      const int row = grdMenus_->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
      // Rows past the filtered menus, the blank row included, and space below the rows, where
      // rowAt gives -1, count as no hover.
      hover = row >= 0 && row < static_cast<int>(filtered_.size()) ? row : -1;
    } else if (event->type() == QEvent::Leave) {
      hover = -1;
    }
    // Repaints only when the hovered row changes, not on every mouse move.
    if (hover != grdMenus_->property(kHoverRow).toInt()) {
      grdMenus_->setProperty(kHoverRow, hover);
      grdMenus_->viewport()->update();
    }
  }
  // Hover tracking only watches; what happens to the event is left to the base filter's answer.
  return QWidget::eventFilter(watched, event);
}

void TfrmMenuManagement::ApplyTerminalRule() {
  // Only the master terminal may change the catalog; elsewhere the edit buttons and import are
  // disabled while help and export stay usable.
  const bool main = TStoreContextService::IsMasterTerminal();
  for (TAppTileButton* b : {btnAddCategory_, btnEditCategory_, btnDeleteCategory_, btnAddMenu_, btnEditMenu_,
                            btnDeleteMenu_, btnImportCsv_})
    b->setEnabled(main);
}

void TfrmMenuManagement::Notice(const QString& text) {
  AppUIUtils::ShowMessageBox(this, text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
}

// Any std::exception from work is logged and shown as an error box; since the save comes before
// catalogChanged_ and the reload, a failed save does neither.
void TfrmMenuManagement::RunEdit(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("MenuManagement: failed: ") + ExceptionMessage(e));
    AppUIUtils::ShowMessageBox(this, ExceptionMessage(e), AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconError);
  }
}

bool TfrmMenuManagement::TakeCatalogChanged() {
  // Read and clear, so each change is reported once: two saves then a back press give true, and
  // the next back press false.
  const bool changed = catalogChanged_;
  catalogChanged_ = false;
  return changed;
}

bool TfrmMenuManagement::FindSelectedCategory(TMenuCategoryInfo& category) const {
  // "all" never matches a category, so editing or deleting a category is refused while All is
  // selected.
  if (selectedCategoryId_ == QLatin1String("all")) return false;
  for (const TMenuCategoryInfo& c : categories_)
    if (c.CategoryId == selectedCategoryId_) {
      category = c;
      return true;
    }
  return false;
}

void TfrmMenuManagement::AddCategory() {
  TMenuCategoryInfo category;
  // New categories start active at sort order 10.
  category.SortOrder = 10;
  category.IsActive = true;
  EditAndSaveCategory(category);
}

void TfrmMenuManagement::EditCategory() {
  TMenuCategoryInfo category;
  if (!FindSelectedCategory(category)) return Notice(AppLocale::TextSelectCategoryToEdit());
  EditAndSaveCategory(category);
}

void TfrmMenuManagement::EditAndSaveCategory(TMenuCategoryInfo category) {
  // The lambda works on this call's copy of the category, which the dialog fills before the save.
  RunEdit([&] {
    TfrmCategoryEditDialog dialog(this);
    // A cancelled dialog saves nothing and leaves catalogChanged_ as it was.
    if (!dialog.Execute(category)) return;
    service_->SaveCategory(category, storeProfileId_);
    catalogChanged_ = true;
    ReloadCatalog();
  });
}

void TfrmMenuManagement::DeleteCategory() {
  TMenuCategoryInfo category;
  if (!FindSelectedCategory(category))
    return Notice(AppLocale::TextSelectCategoryToDelete());
  const QString question = LocalText(QStringLiteral("\"%1\" 분류를 삭제하시겠습니까?\r\n해당 분류 내 메뉴는 삭제되지 않습니다."),
                                     QStringLiteral("Delete category \"%1\"?\r\nMenus in this category will not be deleted."))
                               .arg(category.Name);
  if (AppUIUtils::ShowMessageBox(this, question, LocalText(QStringLiteral("분류 삭제"), QStringLiteral("Delete Category")),
                                 MsgFlags::YesNo | MsgFlags::IconQuestion) != MsgResult::Yes)
    return;
  RunEdit([&] {
    service_->DeleteCategory(category.CategoryId);
    catalogChanged_ = true;
    // The selection moves to "all" before the reload, since the deleted category's tile will be
    // gone.
    selectedCategoryId_ = QStringLiteral("all");
    ReloadCatalog();
  });
}

void TfrmMenuManagement::AddMenu() {
  // A menu needs a category, so with none the owner is told to add one first.
  if (categories_.empty())
    return Notice(AppLocale::TextAddCategoryFirst());
  TMenuCatalogItem menu;
  TMenuCategoryInfo selected;
  // A new menu goes into the selected category, or into the first loaded one when All is selected.
  menu.CategoryId = FindSelectedCategory(selected) ? selected.CategoryId : categories_.front().CategoryId;
  menu.SortOrder = 10;
  EditAndSaveMenu(menu);
}

void TfrmMenuManagement::EditAndSaveMenu(TMenuCatalogItem menu) {
  RunEdit([&] {
    // The dialog gets the loaded categories and the shared service; the links it returns are saved
    // along with the menu.
    TfrmMenuEditDialog dialog(this, storeProfileId_, categories_, service_);
    std::vector<TMenuOptionGroupLinkInfo> links;
    if (!dialog.Execute(menu, links)) return;
    service_->SaveMenu(menu, storeProfileId_, links);
    catalogChanged_ = true;
    ReloadCatalog();
  });
}

void TfrmMenuManagement::EditMenu() {
  const int index = SelectedMenuIndex();
  if (index < 0)
    return Notice(AppLocale::TextSelectMenuToEdit());
  // Passed by value, so the dialog edits a copy and filtered_ stays as it is until the reload.
  EditAndSaveMenu(filtered_[static_cast<std::size_t>(index)]);
}

void TfrmMenuManagement::DeleteMenu() {
  const int index = SelectedMenuIndex();
  if (index < 0)
    return Notice(AppLocale::TextSelectMenuToDelete());
  const TMenuCatalogItem menu = filtered_[static_cast<std::size_t>(index)];
  if (AppUIUtils::ShowMessageBox(
          this, LocalText(QStringLiteral("\"%1\" 메뉴를 삭제하시겠습니까?"), QStringLiteral("Delete menu \"%1\"?")).arg(menu.Name),
          LocalText(QStringLiteral("메뉴 삭제"), QStringLiteral("Delete Menu")), MsgFlags::YesNo | MsgFlags::IconQuestion) !=
      MsgResult::Yes)
    return;
  RunEdit([&] {
    // The menu is hidden through HideMenu rather than a delete call; the reload then reads the
    // visible menus again.
    service_->HideMenu(menu.MenuId);
    catalogChanged_ = true;
    ReloadCatalog();
  });
}

void TfrmMenuManagement::ShowCsvHelp() {
  // Run inside RunEdit so a failure to show the help appears as a message.
  RunEdit([this] { MenuManagementCsv::ShowHelp(this); });
}

void TfrmMenuManagement::ImportCsv() {
  // An owner who exported to edit the package imports it back from there; after
  // a restart the newest package in the exports folder is that export.
  QString start = lastExportFolder_;
  // Falls back when nothing was exported in this session or the remembered folder is no longer a
  // directory.
  if (start.isEmpty() || !QFileInfo(start).isDir())
    start = TMenuCatalogExportService::LatestExportFolder(TMenuCatalogExportService::DefaultExportFolder());
  // With no earlier export found, the default import folder is the start.
  if (start.isEmpty()) start = TMenuCatalogExportService::DefaultImportFolder();
  const QString folder = hooks_.ChooseFolder(
      this, LocalText(QStringLiteral("CSV 패키지 폴더 선택"), QStringLiteral("Select CSV package folder")), start);
  // An empty result means the owner cancelled the folder dialog.
  if (folder.isEmpty()) return;
  // A package fault of the reader or a database error: shown, nothing imported.
  RunEdit([&] {
    const TMenuCatalogImportPackage package = importService_->ParsePackage(folder);
    const TMenuCatalogImportValidationResult validation = importService_->ValidatePackage(package, storeProfileId_);
    // The preview decides whether to import; only a committed import marks the catalog changed and
    // reloads.
    if (MenuManagementCsv::RunImportPreview(this, *importService_, validation, storeProfileId_, package)) {
      catalogChanged_ = true;
      ReloadCatalog();
    }
  });
}

void TfrmMenuManagement::ExportCsv() {
  const int mode = hooks_.ChooseExportMode(this);
  // 0 means cancelled; mode 2 becomes the flag passed to ExportPackage below.
  if (mode == 0) return;
  const QString parent = hooks_.ChooseFolder(
      this, LocalText(QStringLiteral("CSV 패키지 저장 폴더 선택"), QStringLiteral("Select CSV export folder")),
      TMenuCatalogExportService::DefaultExportFolder());
  if (parent.isEmpty()) return;
  RunEdit([&] {
    // Each export goes into a folder NewExportFolder derives from the chosen parent, and it is
    // remembered as the next import's start.
    const QString folder = TMenuCatalogExportService::NewExportFolder(parent);
    exportService_->ExportPackage(storeProfileId_, folder, mode == 2);
    lastExportFolder_ = folder;
    // Codes made for rows that had none are saved by the export.
    catalogChanged_ = true;
    const QString text = LocalText(QStringLiteral("CSV 패키지를 저장했습니다.\r\n"), QStringLiteral("CSV package saved.\r\n")) +
                         QDir::toNativeSeparators(folder) + QStringLiteral("\r\n") +
                         LocalText(QStringLiteral("폴더를 열까요?"), QStringLiteral("Open the folder?"));
    // Only Yes opens the folder, through the OpenFolder hook.
    if (AppUIUtils::ShowMessageBox(this, text, AppLocale::TextNotice(), MsgFlags::YesNo | MsgFlags::IconInformation) ==
        MsgResult::Yes)
      hooks_.OpenFolder(folder);
  });
}
