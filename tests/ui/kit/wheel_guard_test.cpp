#include "support/wheel_input.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A tall page in a scroll area with one value input on it, the way the settings
// sections hold their lists and fields.
struct Page {
  QWidget window;
  QScrollArea* area = nullptr;
  QWidget* input = nullptr;

  explicit Page(const std::function<QWidget*(QWidget*)>& make) {
    window.resize(300, 200);
    auto* layout = new QVBoxLayout(&window);
    area = new QScrollArea;
    layout->addWidget(area);
    auto* content = new QWidget;
    content->resize(260, 1200);
    input = make(content);
    input->setGeometry(20, 40, 200, 32);
    area->setWidget(content);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  int ScrollPos() const { return area->verticalScrollBar()->value(); }
};

struct Input {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
  std::function<int(QWidget*)> value;
};

QWidget* MakeCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->addItems({"과세", "면세", "other"});
  return combo;
}

template <typename Box>
QWidget* MakeSpin(QWidget* parent) {
  auto* spin = new Box(parent);
  spin->setRange(0, 100);
  spin->setValue(50);
  return spin;
}

QWidget* MakeSlider(QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, 100);
  slider->setValue(50);
  return slider;
}

const Input kInputs[] = {
    {"combo box", MakeCombo, [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
    {"spin box", MakeSpin<QSpinBox>, [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
    {"decimal spin box", MakeSpin<QDoubleSpinBox>,
     [](QWidget* w) { return static_cast<int>(static_cast<QDoubleSpinBox*>(w)->value()); }},
    {"slider", MakeSlider, [](QWidget* w) { return static_cast<QAbstractSlider*>(w)->value(); }},
};

// Over an input the user has not focused, the wheel scrolls the page and leaves
// the value and the focus alone; once focused, the input takes the wheel.
TEST(WheelGuardTest, OnlyAFocusedInputTakesTheWheelOthersLetThePageScroll) {
  for (const Input& in : kInputs) {
    SCOPED_TRACE(in.name);
    Page page(in.make);
    const int before = in.value(page.input);
    ASSERT_EQ(page.ScrollPos(), 0);

    EXPECT_TRUE(TurnWheel(page.input, -1));
    EXPECT_EQ(in.value(page.input), before);
    EXPECT_FALSE(page.input->hasFocus()) << "a wheel gives no focus";
    EXPECT_GT(page.ScrollPos(), 0) << "the page scrolled on";

    page.area->verticalScrollBar()->setValue(0);
    page.input->setFocus();
    ASSERT_TRUE(page.input->hasFocus());
    TurnWheel(page.input, -1);
    EXPECT_NE(in.value(page.input), before);
    EXPECT_EQ(page.ScrollPos(), 0);
  }
}

// A scroll bar is a slider too, but scrolling is what it is for.
TEST(WheelGuardTest, AScrollBarScrollsWithoutTheFocus) {
  Page page(MakeCombo);
  EXPECT_TRUE(TurnWheel(page.area->verticalScrollBar(), -1));
  EXPECT_GT(page.ScrollPos(), 0);
}

// With nothing under it to scroll, the wheel over an unfocused input is simply
// not taken.
TEST(WheelGuardTest, OutsideAScrollAreaTheWheelIsLeftUntaken) {
  QWidget window;
  window.resize(300, 100);
  auto* combo = static_cast<QComboBox*>(MakeCombo(&window));
  combo->setGeometry(10, 10, 200, 32);
  window.show();
  EXPECT_FALSE(TurnWheel(combo, 1));
  EXPECT_FALSE(TurnWheel(combo, -1));
  EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
