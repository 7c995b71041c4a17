#include "app/AboutBoxDlg.h"

#include <QPushButton>

#include "app/ToolbarIcons.h"
#include "messages/Messages.h"
#include "ui/DialogUnits.h"

namespace vorel {

CAboutBoxDlg::CAboutBoxDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(Tr("バージョン情報 Vorel")));
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(235), units.Y(62));

  auto* icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(32, 32));
  units.Place(icon, 11, 14, 21, 20);
  version = new QLabel(Tr("Vorel Version "), this);
  version->setText(version->text() + QString::fromUtf8(kVersionText));
  units.Place(version, 40, 10, 119, 8);
  version->setFixedHeight(fontMetrics().height());
  auto* notice = new QLabel(Tr("Copyright (C) The Vorel developers"), this);
  units.Place(notice, 40, 25, 119, 8);
  notice->setFixedHeight(fontMetrics().height());
  firmware = new QLabel(Tr("FirmwareVersion"), this);
  units.Place(firmware, 40, 40, 119, 8);
  firmware->setFixedHeight(fontMetrics().height());
  auto* ok = new QPushButton(Tr("OK"), this);
  units.Place(ok, 178, 7, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vorel
