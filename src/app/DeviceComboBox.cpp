#include "app/DeviceComboBox.h"

#include <QAbstractItemView>
#include <QProxyStyle>
#include <QWheelEvent>
#include <algorithm>

namespace vorel {

namespace {

// The application's style, except that the list opens below the box as a plain list.
class CDropDownListStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

CDeviceComboBox::CDeviceComboBox(QWidget* parent) : QComboBox(parent) {
  auto* style = new CDropDownListStyle;
  style->setParent(this);
  setStyle(style);
  setFocusPolicy(Qt::StrongFocus);  // the wheel gives it no focus either
}

void CDeviceComboBox::showPopup() {
  const int row = std::max(view()->sizeHintForRow(0), 1);
  const int frame = 2 * view()->frameWidth() + 2;
  setMaxVisibleItems(std::max(1, (kDeviceListSpan - height() - frame) / row));
  QComboBox::showPopup();
}

void CDeviceComboBox::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

}  // namespace vorel
