#pragma once
// CProgOptionDlg: the programmer options. OK stores every check box, Cancel nothing.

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
  QCheckBox* SkipBlankBox() { return skipBlank; }

  void accept() override;

 private:
  ProgrammerOptions* options;
  QCheckBox* keepCalibration;
  QCheckBox* skipCalibrationCompare;
  QCheckBox* skipBlank;
};

}  // namespace vorel
