#include "app/PortSelDlg.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "link/PortNames.h"
#include "link/PortSurvey.h"
#include "messages/Messages.h"
#include "ui/DialogUnits.h"

namespace vorel {

namespace {

// "COM5  /dev/ttyUSB0 (FTDI FT232R USB UART)" in the list; the entry's text stays "COM5".
class ResolvedPortDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString target = index.data(CPortSelDlg::kResolvesToRole).toString();
    if (!target.isEmpty()) option->text += QStringLiteral("   ") + target;
  }
};

void NoteWhereEachPortLeads(QComboBox& ports) {
  const PortSurvey survey = SurveyPorts({PortsFolder()});
  for (const ComPortEntry& port : survey.comPorts) {
    if (!port.listed || port.state == NodeState::Missing) continue;
    QString note = QString::fromStdString(port.device);
    if (const SerialDeviceEntry* device = DeviceOf(survey, port); device && !device->usbName.empty())
      note += QStringLiteral(" (%1)").arg(QString::fromStdString(device->usbName));
    ports.setItemData(port.number - 1, note, CPortSelDlg::kResolvesToRole);
  }
  ports.setItemDelegate(new ResolvedPortDelegate(&ports));
  ports.view()->setMinimumWidth(ports.view()->sizeHintForColumn(0) + ports.view()->verticalScrollBar()->sizeHint().width());
}

}  // namespace

CPortSelDlg::CPortSelDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(Tr("Vorel - 接続ポート")));
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(186), units.Y(52));

  auto* label = new QLabel(QString::fromUtf8(Tr("シリアルポート")), this);
  units.Place(label, 7, 9, 56, 10);
  ports = new QComboBox(this);
  ports->setEditable(true);
  // A typed name picks its entry; it never becomes an entry of its own.
  ports->setInsertPolicy(QComboBox::NoInsert);
  ports->setMaxVisibleItems(12);
  for (int n = 1; n <= 99; ++n) ports->insertItem(n - 1, QStringLiteral("COM%1").arg(n));
  NoteWhereEachPortLeads(*ports);
  units.Place(ports, 66, 7, 60, 14);
  ports->setCurrentIndex(portNumber - 1);

  auto* ok = new QPushButton(Tr("OK"), this);
  units.Place(ok, 129, 7, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CPortSelDlg::accept);
  auto* cancel = new QPushButton(QString::fromUtf8(Tr("キャンセル")), this);
  units.Place(cancel, 129, 27, 50, 14);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPortSelDlg::SetPortNumber(int n) {
  portNumber = n;
  ports->setCurrentIndex(n - 1);
}

void CPortSelDlg::accept() {
  // A typed name counts as choosing its entry; any other text chooses none (0).
  const int entry = ports->findText(ports->currentText().trimmed(), Qt::MatchFixedString);
  portNumber = entry >= 0 && entry < 99 ? entry + 1 : 0;
  QDialog::accept();
}

bool CPortDialogChooser::ChoosePort(int& portNumber) {
  CPortSelDlg dialog(parent);
  dialog.SetPortNumber(portNumber);
  if (dialog.exec() != QDialog::Accepted) return false;
  portNumber = dialog.GetPortNumber();
  return true;
}

}  // namespace vorel
