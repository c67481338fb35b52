#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // CTest lists the tests before it runs them, without the tests' environment;
  // a GUI test program must start without a display then too.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
