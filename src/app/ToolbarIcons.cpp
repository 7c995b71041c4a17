#include "app/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/MainFrame.h"

namespace vorel {

namespace {

constexpr int kSize = 16;

void Folder(QPainter& p) {
  p.setPen(QColor(120, 90, 10));
  p.setBrush(QColor(240, 200, 70));
  p.drawRect(1, 5, 11, 8);
  p.drawRect(1, 3, 5, 2);
}

void Disk(QPainter& p) {
  p.setPen(QColor(30, 30, 90));
  p.setBrush(QColor(60, 80, 170));
  p.drawRect(1, 1, 12, 12);
  p.setBrush(QColor(235, 235, 235));
  p.drawRect(3, 1, 8, 5);
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(4, 9, 6, 4);
}

// A chip with eight legs.
void Chip(QPainter& p) {
  p.setPen(QColor(150, 150, 150));
  for (int i = 0; i < 4; ++i) {
    p.drawLine(3, 6 + 2 * i, 5, 6 + 2 * i);
    p.drawLine(11, 6 + 2 * i, 13, 6 + 2 * i);
  }
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(5, 5, 6, 9);
}

void Arrow(QPainter& p, bool down, QColor color) {
  p.setPen(QPen(color, 2));
  if (down) {
    p.drawLine(8, 0, 8, 4);
    p.drawLine(6, 2, 8, 4);
    p.drawLine(10, 2, 8, 4);
  } else {
    p.drawLine(8, 0, 8, 4);
    p.drawLine(6, 2, 8, 0);
    p.drawLine(10, 2, 8, 0);
  }
}

void Letter(QPainter& p, const char* text, QColor color) {
  QFont font = p.font();
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QRect(8, 7, 8, 9), Qt::AlignCenter, QString::fromLatin1(text));
}

}  // namespace

QIcon CommandIcon(int commandId) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (commandId) {
    case kCmdOpenProgram: Folder(p); Letter(p, "P", QColor(0, 90, 0)); break;
    case kCmdSaveProgram: Disk(p); Letter(p, "P", QColor(0, 90, 0)); break;
    case kCmdOpenData: Folder(p); Letter(p, "D", QColor(140, 0, 0)); break;
    case kCmdSaveData: Disk(p); Letter(p, "D", QColor(140, 0, 0)); break;
    case kCmdRead: Chip(p); Arrow(p, false, QColor(0, 110, 200)); break;
    case kCmdErase:
      Chip(p);
      p.setPen(QPen(QColor(210, 30, 30), 2));
      p.drawLine(4, 1, 12, 15);
      p.drawLine(12, 1, 4, 15);
      break;
    case kCmdWrite: Chip(p); Arrow(p, true, QColor(210, 80, 0)); break;
    case kCmdCompare:
      Chip(p);
      p.setPen(QPen(QColor(0, 140, 60), 2));
      p.drawLine(1, 1, 6, 1);
      p.drawLine(10, 1, 15, 1);
      p.drawLine(1, 3, 6, 3);
      p.drawLine(10, 3, 15, 3);
      break;
    default: break;
  }
  return QIcon(pixmap);
}

QIcon ApplicationIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(20, 70, 30));
  p.setBrush(QColor(30, 120, 60));
  p.drawRoundedRect(1, 1, 30, 30, 5, 5);
  p.setPen(QColor(200, 200, 200));
  for (int i = 0; i < 5; ++i) {
    p.drawLine(6, 7 + 4 * i, 10, 7 + 4 * i);
    p.drawLine(22, 7 + 4 * i, 26, 7 + 4 * i);
  }
  p.setPen(Qt::black);
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(10, 5, 12, 22);
  QFont font = p.font();
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(255, 210, 0));
  p.drawText(QRect(10, 5, 12, 22), Qt::AlignCenter, QStringLiteral("V"));
  return QIcon(pixmap);
}

}  // namespace vorel
