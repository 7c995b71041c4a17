#include "ui/ProgOptionDlg.h"

#include <QPushButton>

#include "messages/Messages.h"
#include "ui/DialogUnits.h"

namespace vorel {

CProgOptionDlg::CProgOptionDlg(ProgrammerOptions* options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      options(options) {
  setWindowTitle(QString::fromUtf8(Tr("プログラマー・オプション")));
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(298), units.Y(139));

  keepCalibration = new QCheckBox(QString::fromUtf8(Tr("イレース／書き込み時キャリブレーションデータを保持")), this);
  units.Place(keepCalibration, 14, 14, 200, 12);
  skipCalibrationCompare = new QCheckBox(QString::fromUtf8(Tr("キャリブレーションデータをコンペアしない")), this);
  units.Place(skipCalibrationCompare, 14, 32, 200, 12);
  skipBlank = new QCheckBox(QString::fromUtf8(Tr("空白領域をスキップ")), this);
  units.Place(skipBlank, 14, 50, 200, 12);
  keepCalibration->setChecked(options->keepCalibration != 0);
  skipCalibrationCompare->setChecked(options->skipCalibrationCompare != 0);
  skipBlank->setChecked(options->skipBlank != 0);

  auto* ok = new QPushButton(Tr("OK"), this);
  units.Place(ok, 241, 7, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QString::fromUtf8(Tr("キャンセル")), this);
  units.Place(cancel, 241, 24, 50, 14);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CProgOptionDlg::accept() {
  options->keepCalibration = keepCalibration->isChecked() ? 1 : 0;
  options->skipCalibrationCompare = skipCalibrationCompare->isChecked() ? 1 : 0;
  options->skipBlank = skipBlank->isChecked() ? 1 : 0;
  QDialog::accept();
}

}  // namespace vorel
