#include "core/app_locale.h"
#include "support/message_box_script.h"
#include "support/showcase_store.h"
#include "support/temp_env.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/qt_translations.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/main/sidebar_menu.h"
#include "ui/orders/orders_screen.h"
#include "ui/popups/modal_runner.h"
#include "ui/sales/sales_main.h"
#include "ui/tables/tables_screen.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void Drain() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A language change must leave every screen as a window opened in the new
// language shows it. The window is opened in Korean, each front screen is
// visited, the language is switched from the side menu, and each screen's
// picture is compared with that of a fresh window in the new language that
// made the same visits: any text kept from before differs in some pixel.
class LanguageSwitchTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    clock_ = std::make_unique<ScopedClock>(ShowcaseStore::ShowcaseNow());
    ShowcaseStore::Seed();
    TScreenRegistry::Clear();
    RegisterAppScreens();
    MessageBoxes::Install(&boxes_);
    ModalRunner::Arm();
  }
  void TearDown() override {
    ModalRunner::Disarm();
    MessageBoxes::Install(nullptr);
    TScreenRegistry::Clear();
    TMainWindowServices::SetLoginRunner({});  // registered with the screens
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    AppQtTranslations::Apply();
    clock_.reset();
    DbTest::TearDown();
  }

  static std::unique_ptr<TfrmMain> OpenWindow(TAppLanguage language) {
    AppLocale::SetCurrentLanguage(language);
    SaveAppLanguage();
    auto window = std::make_unique<TfrmMain>();
    window->setFixedSize(1024, 768);
    window->show();
    Drain();
    return window;
  }

  // What a cashier does before the change: a cart, then each front screen once.
  static void Visit(TfrmMain& window) {
    auto* sales = window.findChild<TfrmSalesMain*>();
    for (TAppProductCard* card : sales->ProductCards())
      if (card->MenuName() == QStringLiteral("Cake")) {
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        Drain();
      }
    window.HandleTablesNavClick();
    window.ShowOrdersScreen();
    window.findChild<TfrmOrdersMain*>()->SelectOrderById(QStringLiteral("o3"));
    Drain();
  }

  // The screen the language is changed over, as it stands: with the side menu
  // open (where the language is chosen) and then closed.
  static std::vector<QImage> Pictures(TfrmMain& window) {
    std::vector<QImage> pictures;
    window.ShowSidebar();
    Drain();
    pictures.push_back(window.grab().toImage());
    window.HideSidebar();
    Drain();
    pictures.push_back(window.grab().toImage());
    return pictures;
  }

  ScriptedMessageBoxes boxes_;
  std::unique_ptr<ScopedClock> clock_;
};

}  // namespace

TEST_F(LanguageSwitchTest, EveryScreenLooksAsIfOpenedInTheNewLanguage) {
  const struct {
    const char* name;
    std::function<void(TfrmMain&)> open;
  } screens[] = {
      {"sales", [](TfrmMain& w) { w.ShowSalesScreen(); }},
      {"tables", [](TfrmMain& w) { w.HandleTablesNavClick(); }},
      {"orders", [](TfrmMain& w) { w.ShowOrdersScreen(); }},
      {"table order",
       [](TfrmMain& w) {
         w.HandleTablesNavClick();
         for (const TTableInfo& table : w.findChild<TfrmTablesMain*>()->Tables())
           if (table.HasActiveOrder) {
             w.HandleTableOpenOrder(table);
             break;
           }
       }},
      {"menu options",
       [](TfrmMain& w) {
         w.ShowSalesScreen();
         TAppProductCard* card = w.findChild<TfrmSalesMain*>()->ProductCards().front();
         QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
         Drain();
       }},
  };
  for (TAppLanguage language : {TAppLanguage::English, TAppLanguage::Vietnamese}) {
    for (const auto& screen : screens) {
      const QString code = AppLocale::LanguageCode(language);
      SCOPED_TRACE(code.toStdString() + " " + screen.name);
      auto switched = OpenWindow(TAppLanguage::Korean);
      Visit(*switched);
      screen.open(*switched);
      switched->ShowSidebar();
      Drain();
      switched->Sidebar()->ChooseLanguage(static_cast<int>(language));
      Drain();
      // Qt's own dialog buttons switch with it.
      EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                language == TAppLanguage::English ? QStringLiteral("Cancel") : QStringLiteral("Hủy"));
      const auto after = Pictures(*switched);
      switched.reset();

      auto fresh = OpenWindow(language);
      Visit(*fresh);
      screen.open(*fresh);
      const auto expected = Pictures(*fresh);
      fresh.reset();

      ASSERT_EQ(after.size(), expected.size());
      for (std::size_t i = 0; i < after.size(); ++i) {
        const bool same = after[i] == expected[i];
        EXPECT_TRUE(same) << "picture " << i;
        if (!same) {
          // For looking at what differs.
          const QString base = QDir::temp().filePath(
              QStringLiteral("language_switch_%1_%2_%3").arg(code, QLatin1String(screen.name)).arg(i));
          after[i].save(base + QStringLiteral("_switched.png"));
          expected[i].save(base + QStringLiteral("_fresh.png"));
        }
      }
    }
  }
}

// Cut texts on a screen: labels whose one line is wider than the label, and the
// texts the kit's buttons had to end in "..." (painted by the grab).
QStringList CutTexts(QWidget* root) {
  root->grab();
  QStringList cut;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty() ||
        label->text().contains(QLatin1Char('\n')))
      continue;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
      cut << QStringLiteral("label: ") + label->text();
  }
  for (TAppBaseButton* button : root->findChildren<TAppBaseButton*>())
    if (button->isVisibleTo(root) && !button->CutTextTip().isEmpty())
      cut << QStringLiteral("button: ") + button->CutTextTip();
  return cut;
}

TEST_F(LanguageSwitchTest, NoTextOfTheFrontScreensIsCutInAnyLanguage) {
  for (int i = 0; i < AppLocale::LanguageCount(); ++i) {
    const TAppLanguage language = AppLocale::ClampLanguage(i);
    SCOPED_TRACE(AppLocale::LanguageCode(language).toStdString());
    auto window = OpenWindow(language);
    Visit(*window);
    window->ShowSidebar();
    Drain();
    QStringList cut = CutTexts(window.get());
    window->HideSidebar();
    for (const auto& open : std::initializer_list<std::function<void()>>{
             [&] { window->ShowOrdersScreen(); },
             [&] {
               auto* orders = window->findChild<TfrmOrdersMain*>();
               orders->SetCompletedExpanded(true);
               orders->SelectOrderById(QStringLiteral("s-h2"));
             },
             [&] { window->HandleTablesNavClick(); }, [&] { window->ShowSalesScreen(); }}) {
      open();
      Drain();
      cut << CutTexts(window.get());
    }
    // The popups the front screens open, each checked while it is shown.
    const auto checkNextPopup = [&cut] {
      ModalRunner::Push([&cut](QDialog* d) {
        cut << CutTexts(d);
        d->reject();
      });
    };
    auto* sales = window->findChild<TfrmSalesMain*>();
    QTest::mouseClick(sales->ProductCards().back(), Qt::LeftButton, {}, sales->ProductCards().back()->rect().center());
    Drain();
    for (TAppTileButton* opens : {sales->DiscountButton(), sales->PayButton()}) {
      checkNextPopup();
      QTest::mouseClick(opens, Qt::LeftButton, {}, opens->rect().center());
      Drain();
    }
    window->ShowOrdersScreen();
    auto* orders = window->findChild<TfrmOrdersMain*>();
    orders->SelectOrderById(QStringLiteral("s-h2"));
    for (TAppTileButton* opens : {orders->HelpButton(), orders->OrderSheetButton()}) {
      checkNextPopup();
      QTest::mouseClick(opens, Qt::LeftButton, {}, opens->rect().center());
      Drain();
    }
    EXPECT_EQ(ModalRunner::Pending(), 0);
    EXPECT_EQ(ModalRunner::Unexpected(), 0);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
  }
}
