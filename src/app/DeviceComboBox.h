#pragma once
// CDeviceComboBox: the toolbar's device combo box. Its opened list is at most as high as the
// frame gives it (the box and the list together span 450 pixels) and scrolls, whatever the
// style: some styles open a list without an edit field as a menu over the whole screen. The
// wheel turns it only while it has the focus: a notch on the way over the toolbar must not
// switch the device.

#include <QComboBox>

namespace vorel {

inline constexpr int kDeviceListSpan = 450;  // the combo box's top to the opened list's bottom

class CDeviceComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CDeviceComboBox(QWidget* parent = nullptr);

  void showPopup() override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace vorel
