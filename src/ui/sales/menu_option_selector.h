#pragma once

#include "domain/menu_catalog_types.h"
#include "domain/sales_flow_types.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class TAppTileButton;

// The option chooser laid over the product grid: one card per option group of a
// menu with one check box per item, the group rules checked on confirm, the
// choice handed back as cart-line options. The cards are rebuilt in a deferred
// call after every click and every change of width, never inside the handler of
// the check box that is being replaced.
class TfraMenuOptionSelector : public QWidget {
  Q_OBJECT
 public:
  explicit TfraMenuOptionSelector(QWidget* owner = nullptr);
  ~TfraMenuOptionSelector() override;

  void OpenForMenu(const TMenuCatalogItem& item, const std::vector<TMenuOptionGroupLinkInfo>& links);
  void OpenForEdit(const TMenuCatalogItem& item, const std::vector<TMenuOptionGroupLinkInfo>& links,
                   const std::vector<TCartLineOption>& currentOptions);
  void CloseSelector();

  // False with a plain message at the first group that breaks its rule.
  bool ValidateSelection(std::vector<TCartLineOption>& options);
  // The rule line of a group card.
  static QString RuleText(const TMenuOptionGroupLinkInfo& link);

  std::function<void(QWidget* sender, const TMenuCatalogItem& item, const std::vector<TCartLineOption>& options)>
      OnConfirm;
  std::function<void(QWidget* sender)> OnCancel;

  // For tests and the screen.
  const std::vector<std::vector<int>>& Selections() const { return selections_; }
  QCheckBox* ItemBox(int group, int item) const;
  QLabel* HeaderLabel() const { return header_; }
  QLabel* SummaryValue() const { return summaryValue_; }
  TAppTileButton* ConfirmButton() const { return confirm_; }
  TAppTileButton* CancelButton() const { return cancel_; }
  int BuildCount() const { return buildCount_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RefreshPanel();
  void QueueBuildGroupCards(bool force);
  void HandleDeferredBuildGroupCards();
  void BuildGroupCards();
  void HandleOptionItemClick(QCheckBox* box);
  void UpdateSummary();
  void HandleConfirm();
  void HandleCancel();
  int ContentWidth() const;

  TMenuCatalogItem item_;
  std::vector<TMenuOptionGroupLinkInfo> groups_;
  std::vector<std::vector<int>> selections_;
  bool buildQueued_ = false;
  bool rebuilding_ = false;
  bool destroying_ = false;
  int lastBuiltWidth_ = -1;
  int buildCount_ = 0;

  QWidget* headerPanel_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* hint_ = nullptr;
  QScrollArea* groupsArea_ = nullptr;
  QWidget* groupsContent_ = nullptr;
  QWidget* footer_ = nullptr;
  QLabel* summaryLabel_ = nullptr;
  QLabel* summaryValue_ = nullptr;
  TAppTileButton* cancel_ = nullptr;
  TAppTileButton* confirm_ = nullptr;
};
