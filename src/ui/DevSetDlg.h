#pragma once
// CDevSetDlg: asks the user to seat the target chip in the socket that fits it, with a picture
// of the socket board, the device name and a one-line instruction.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "device/MemoryImage.h"

namespace vorel {

inline constexpr std::uint16_t kPicture40Pin = 133;        // a 40-pin chip filling the right socket
inline constexpr std::uint16_t kPicture28PinRight = 134;   // a 28-pin chip at the top of the right socket
inline constexpr std::uint16_t kPicture18PinLeft = 136;    // an 18-pin chip at the top of the left socket

struct PlacementContent {
  std::uint16_t pictureId = 0;  // 0: no picture
  QString deviceName;
  QString instruction;
};

// Picture and instruction for a layout's pin count and name.
PlacementContent PlacementFor(const MemoryLayout& layout);

// The socket board with a chip placed as `pictureId` says; a null pixmap for an unknown id.
QPixmap PlacementPicture(std::uint16_t pictureId);

class CDevSetDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDevSetDlg(QWidget* parent = nullptr);
  void SetContent(std::uint16_t pictureId, const QString& deviceName, const QString& instruction);

 private:
  class PictureView;
  PictureView* picture;
  QLabel* name;
  QLabel* instruction;
};

}  // namespace vorel
