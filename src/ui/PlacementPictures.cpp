// The three pictures of the placement prompt, drawn rather than stored: the programmer's socket
// board seen from above, the 24-pin ZIF socket on the left, the 40-pin one on the right, each
// with its lever at the bottom, and the chip seated as the prompt asks.

#include <QPainter>
#include <QPainterPath>

#include "ui/DevSetDlg.h"

namespace vorel {

namespace {

constexpr int kPitch = 8;         // pixels between two pins
constexpr int kSocketTop = 18;
constexpr int kRowGap = 22;       // between the two pin rows of a socket

struct Socket {
  int left;  // x of the left pin row
  int pins;  // both rows
};

constexpr Socket kLeftSocket{18, 24};
constexpr Socket kRightSocket{82, 40};

void DrawSocket(QPainter& painter, const Socket& socket) {
  const int rows = socket.pins / 2;
  const QRect body(socket.left - 7, kSocketTop - 6, kRowGap + 14, rows * kPitch + 10);
  painter.setPen(QColor(20, 20, 20));
  painter.setBrush(QColor(70, 110, 200));
  painter.drawRoundedRect(body, 2, 2);
  painter.setBrush(QColor(40, 40, 40));
  for (int i = 0; i < rows; ++i) {
    const int y = kSocketTop + i * kPitch;
    painter.drawRect(socket.left - 1, y, 3, 3);
    painter.drawRect(socket.left + kRowGap - 2, y, 3, 3);
  }
  // The lever along the right edge, its handle below the socket.
  painter.setPen(QPen(QColor(225, 225, 225), 3));
  const int x = body.right() + 3;
  painter.drawLine(x, body.top() + 4, x, body.bottom() + 14);
  painter.drawLine(x, body.bottom() + 14, x - 10, body.bottom() + 14);
}

// A DIP chip of `pins` pins in `socket`, pin 1 at the socket's top-left pin.
void DrawChip(QPainter& painter, const Socket& socket, int pins) {
  const int rows = pins / 2;
  const QRect body(socket.left + 2, kSocketTop - 3, kRowGap - 5, rows * kPitch + 1);
  painter.setPen(QColor(200, 200, 200));
  painter.setBrush(QColor(200, 200, 200));
  for (int i = 0; i < rows; ++i) {
    const int y = kSocketTop + i * kPitch;
    painter.drawRect(socket.left - 2, y, 4, 2);
    painter.drawRect(socket.left + kRowGap - 3, y, 4, 2);
  }
  painter.setPen(QColor(10, 10, 10));
  painter.setBrush(QColor(25, 25, 25));
  painter.drawRect(body);
  // The notch and the pin 1 dot.
  painter.setBrush(QColor(60, 60, 60));
  painter.drawChord(QRect(body.center().x() - 4, body.top() - 4, 8, 8), 180 * 16, 180 * 16);
  painter.setBrush(QColor(150, 150, 150));
  painter.drawEllipse(QPoint(body.left() + 4, body.top() + 5), 2, 2);
}

QPixmap DrawBoard(int width, const Socket& socket, int pins) {
  QPixmap pixmap(width, 200);
  pixmap.fill(QColor(230, 230, 225));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(20, 70, 30));
  painter.setBrush(QColor(30, 120, 60));
  painter.drawRoundedRect(QRect(3, 3, width - 7, 193), 6, 6);
  DrawSocket(painter, kLeftSocket);
  DrawSocket(painter, kRightSocket);
  DrawChip(painter, socket, pins);
  // An arrow at pin 1.
  painter.setPen(QPen(QColor(255, 210, 0), 2));
  const QPoint tip(socket.left - 10, kSocketTop + 1);
  painter.drawLine(tip, tip + QPoint(-6, -6));
  painter.drawLine(tip, tip + QPoint(-6, 0));
  painter.drawLine(tip, tip + QPoint(0, -6));
  return pixmap;
}

}  // namespace

QPixmap PlacementPicture(std::uint16_t pictureId) {
  switch (pictureId) {
    case kPicture40Pin: return DrawBoard(140, kRightSocket, 40);
    case kPicture28PinRight: return DrawBoard(145, kRightSocket, 28);
    case kPicture18PinLeft: return DrawBoard(146, kLeftSocket, 18);
    default: return {};
  }
}

}  // namespace vorel
