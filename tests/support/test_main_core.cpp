#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv) {
  // The tests' time zone and locale. CTest 3.25 applies only the first value of
  // the ENVIRONMENT list that gtest_discover_tests hands it, so they are pinned
  // here as well.
  qputenv("TZ", "Asia/Seoul");
  qputenv("LC_ALL", "C.UTF-8");
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  tzset();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
