#pragma once
// CProgOptionDlg: the two programmer options. OK stores both check boxes, Cancel nothing.

#include <QCheckBox>
#include <QDialog>

#include "device/TargetDevice.h"

namespace vorel {

class CProgOptionDlg : public QDialog {
  Q_OBJECT

 public:
  CProgOptionDlg(ProgrammerOptions* options, QWidget* parent = nullptr);

  QCheckBox* KeepCalibrationBox() { return keepCalibration; }
  QCheckBox* SkipCalibrationCompareBox() { return skipCalibrationCompare; }

  void accept() override;

 private:
  ProgrammerOptions* options;
  QCheckBox* keepCalibration;
  QCheckBox* skipCalibrationCompare;
};

}  // namespace vorel
