#pragma once
// Window layouts are given in dialog units: a quarter of the font's average character width
// across, an eighth of its height down. DialogUnits turns them into pixels for a given font.

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace vorel {

// The form font: a Japanese UI Gothic at 9 pt, from whichever family is installed.
QFont FormFont(int pointSize = 9);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const { return (units * baseX + 2) / 4; }
  int Y(int units) const { return (units * baseY + 4) / 8; }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
  // Places `widget` at a dialog-unit rectangle of its parent.
  void Place(QWidget* widget, int x, int y, int width, int height) const {
    widget->setGeometry(Rect(x, y, width, height));
  }

 private:
  int baseX;
  int baseY;
};

}  // namespace vorel
