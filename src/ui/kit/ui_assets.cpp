/*
 * Builds the program's one set of tinted icon lists. The constructor creates seven empty
 * TAppImageList children owned by this object, then LoadIcons fills each of them in a fixed order
 * through Fill. Fill sizes a list for 24 × 24 icons and adds every named file, tinted in that
 * list's colour. A file-scope counter counts each icon added across all lists, and
 * LoadCountForTesting reads it. UiAssets hands out a single heap instance, created on its first
 * call and never deleted.
 */
#include "ui/kit/ui_assets.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Counts every name passed to AddTintedIcon, whether or not its file was found. It is never reset.
int g_loadCount = 0;


// The list is sized before anything is added, so every icon goes in at 24 × 24. Names are added in
// the order given, and that order becomes each icon's index in the list.
void Fill(TAppImageList* list, const QColor& tint, std::initializer_list<const char*> names) {
  AppUIUtils::SetupImageList(list, 24, 24);
  for (const char* name : names) {
    AppUIUtils::AddTintedIcon(list, QString::fromLatin1(name), tint);
    ++g_loadCount;
  }
}

}  // namespace

TdmUiAssets::TdmUiAssets()
    : AccentIcons(new TAppImageList(this)),
      AccentAddIcons(new TAppImageList(this)),
      DangerIcons(new TAppImageList(this)),
      WhiteIcons(new TAppImageList(this)),
      DarkIcons(new TAppImageList(this)),
      WhiteChevronIcons(new TAppImageList(this)),
      MutedIcons(new TAppImageList(this)) {
  LoadIcons();
}

int TdmUiAssets::LoadCountForTesting() { return g_loadCount; }

void TdmUiAssets::LoadIcons() {
  // The two white lists share a colour, as do the two accent lists, but each pair stays as
  // separate lists, so their indexes do not mix.
  const QColor accent(0x3B82F6), danger(0xEF4444), white(0xFFFFFF), dark(0x1F2937), muted(0x6B7280);
  Fill(AccentIcons, accent,
       {"description_24dp_1F1F1F.svg", "shopping_bag_24dp_1F1F1F.svg", "settings_24dp_1F1F1F.svg",
        "table_restaurant_24dp_1F1F1F.svg"});
  Fill(AccentAddIcons, accent, {"add_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg"});
  Fill(DangerIcons, danger, {"remove_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg", "delete_24dp_1F1F1F.svg"});
  Fill(WhiteIcons, white,
       {"add_24dp_1F1F1F.svg", "delete_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg", "login_24dp_1F1F1F.svg",
        "logout_24dp_1F1F1F.svg", "pending_actions_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "arrow_back_ios_new_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "arrow_forward_ios_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg"});
  Fill(DarkIcons, dark,
       {"refresh_24dp_1F1F1F.svg",
        "edit_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "delete_24dp_1F1F1F.svg",
        "person_outline_24dp_1F1F1F.svg",
        "percent_discount_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "card_giftcard_24dp_1F1F1F.svg",
        "pending_actions_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "close_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "arrow_back_ios_new_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "keyboard_arrow_down_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "keyboard_arrow_up_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "add_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "remove_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "hide_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        // Screens address icons by index: the second back arrow stays.
        "arrow_back_ios_new_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "arrow_forward_ios_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg",
        "more_vert_24dp_1F1F1F.svg"});
  Fill(WhiteChevronIcons, white, {"chevron_left_24dp_1F1F1F.svg", "chevron_right_24dp_1F1F1F.svg"});
  Fill(MutedIcons, muted,
       {"chevron_left_24dp_1F1F1F.svg", "chevron_right_24dp_1F1F1F.svg", "search_24dp_1F1F1F.svg"});
}

TdmUiAssets* dmUiAssets::UiAssets() {
  // The check is skipped while no QCoreApplication exists, so the instance may be built before the
  // application object. Once there is one, any call from another thread fails the assertion in
  // debug builds, not only the first call.
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
  // Lives to the end of the process; widgets holding its lists never outlive it.
  static TdmUiAssets* instance = new TdmUiAssets();
  // A function-local static: the constructor, and so every icon load, runs on the first call only.
  return instance;
}
