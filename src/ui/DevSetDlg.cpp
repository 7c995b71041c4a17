#include "ui/DevSetDlg.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "messages/Messages.h"
#include "ui/DialogUnits.h"

namespace vorel {

PlacementContent PlacementFor(const MemoryLayout& layout) {
  PlacementContent content;
  content.deviceName = QString::fromStdString(layout.name);
  const bool dsPic = layout.name.rfind("ds", 0) == 0;  // case-sensitive, the first two characters
  if (layout.pinCount == 40) {
    content.pictureId = kPicture40Pin;
    content.instruction = QString::fromUtf8(Tr("右側の40pin ZIFソケットにターゲットデバイスを\nセットしてください。"));
  } else if (layout.pinCount <= 20 && !dsPic) {
    content.pictureId = kPicture18PinLeft;
    content.instruction =
        QString::fromUtf8(Tr("左側の24pin ZIFソケットに1番ピンを合わせて\nターゲットデバイスをセットしてください。"));
  } else {
    content.pictureId = kPicture28PinRight;
    content.instruction =
        QString::fromUtf8(Tr("右側の40pin ZIFソケットに1番ピンを合わせて\nターゲットデバイスをセットしてください。"));
  }
  return content;
}

// Draws the picture 1:1 from the top-left corner; what does not fit is cut off.
class CDevSetDlg::PictureView : public QWidget {
 public:
  using QWidget::QWidget;
  void SetPicture(std::uint16_t id) {
    pictureId = id;
    pixmap = PlacementPicture(id);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pictureId == 0 || pixmap.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), pixmap, QRect(0, 0, width(), height()));
  }

 private:
  std::uint16_t pictureId = 0;
  QPixmap pixmap;
};

CDevSetDlg::CDevSetDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(Tr("ターゲットデバイスをセットしてください。")));
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(198), units.Y(205));

  auto* ok = new QPushButton(Tr("OK"), this);
  units.Place(ok, 49, 182, 50, 16);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QString::fromUtf8(Tr("キャンセル")), this);
  units.Place(cancel, 107, 182, 50, 16);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  picture = new PictureView(this);
  units.Place(picture, 49, 49, 99, 121);
  auto* label = new QLabel(QString::fromUtf8(Tr("ターゲットデバイス　：")), this);
  units.Place(label, 7, 7, 63, 8);
  label->setFixedHeight(fontMetrics().height());
  name = new QLabel(QStringLiteral("PIC16F84A"), this);
  units.Place(name, 75, 7, 72, 9);
  name->setFixedHeight(fontMetrics().height());
  instruction = new QLabel(QString::fromUtf8(Tr("ターゲットデバイスをセットしてください。")), this);
  units.Place(instruction, 19, 22, 161, 26);
  instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CDevSetDlg::SetContent(std::uint16_t pictureId, const QString& deviceName, const QString& text) {
  picture->SetPicture(pictureId);
  name->setText(deviceName);
  instruction->setText(text);
}

}  // namespace vorel
