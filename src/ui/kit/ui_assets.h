#pragma once

#include "ui/kit/app_ui_utils.h"

#include <QObject>

class TdmUiAssets;
namespace dmUiAssets {
TdmUiAssets* UiAssets();
}

// The program's icons: seven lists of 24 × 24 icons, each tinted in one colour.
// Buttons take a list as their Images and pick an icon by index, so the order of
// each list below is fixed. Created on first use and kept until the program ends.
// An icon whose file is missing is a transparent entry: no picture, no shift.
class TdmUiAssets : public QObject {
  Q_OBJECT
 public:
  TAppImageList* const AccentIcons;        // #3B82F6
  TAppImageList* const AccentAddIcons;     // #3B82F6
  TAppImageList* const DangerIcons;        // #EF4444
  TAppImageList* const WhiteIcons;         // #FFFFFF
  TAppImageList* const DarkIcons;          // #1F2937
  TAppImageList* const WhiteChevronIcons;  // #FFFFFF
  TAppImageList* const MutedIcons;         // #6B7280

  // Number of icon files read since start (the lists are filled once).
  static int LoadCountForTesting();

 private:
  friend TdmUiAssets* dmUiAssets::UiAssets();
  TdmUiAssets();
  void LoadIcons();
};

namespace dmUiAssets {
// The one instance, created on the first call (main thread only).
TdmUiAssets* UiAssets();
}  // namespace dmUiAssets
