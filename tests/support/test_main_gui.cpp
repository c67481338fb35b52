#include "ui/kit/pos_application.h"
#include "ui/main/hosted_screen.h"

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv) {
  // CTest lists the tests before it runs them, without the tests' environment;
  // a GUI test program must start without a display then too.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The tests' time zone and locale. CTest 3.25 applies only the first value of
  // the ENVIRONMENT list that gtest_discover_tests hands it, so they are pinned
  // here as well.
  qputenv("TZ", "Asia/Seoul");
  qputenv("LC_ALL", "C.UTF-8");
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  tzset();
  // The program's own application object, so an exception escaping a handler
  // is reported the way the program reports it.
  TPosApplication app(argc, argv);
  // A window shown by a test asks no update server unless the test wants it to.
  TMainWindowServices::SetUpdateGateEnabled(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
