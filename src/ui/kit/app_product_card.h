#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QFontMetrics;

// One menu on the sales screen's product grid: a grey "MENU" placeholder, the name,
// the price and, for a sold-out menu, a "SOLD OUT" badge and greyed colours. The
// vertical layout stretches with the card's height (designed at 200 pixels); the
// side insets follow the screen's dots per inch. A tap raises OnClick with the
// card as sender, on the release.
class TAppProductCard : public QWidget {
  Q_OBJECT
 public:
  explicit TAppProductCard(QWidget* owner = nullptr);

  QString MenuId() const { return menuId_; }
  void SetMenuId(const QString& id) { menuId_ = id; }
  QString MenuName() const { return menuName_; }
  void SetMenuName(const QString& name);
  std::int32_t Price() const { return price_; }
  void SetPrice(std::int32_t price);
  bool SoldOut() const { return soldOut_; }
  void SetSoldOut(bool soldOut);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  bool Hover() const { return hover_; }
  bool Pressed() const { return pressed_; }

  int Scale(int value) const;
  int ScaleH(int value) const;
  void SetPpiForTesting(int ppi);

  // The name broken into lines at spaces only (a word wider than the width stays
  // whole on its line and is clipped), as the card draws it.
  static QStringList WrapAtSpaces(const QFontMetrics& fm, const QString& text, int width);

 Q_SIGNALS:
  void OnClick(QWidget* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString menuId_;
  QString menuName_;
  std::int32_t price_ = 0;
  bool soldOut_ = false;
  int tag_ = 0;
  bool hover_ = false;
  bool pressed_ = false;
  int ppiOverride_ = 0;
};
