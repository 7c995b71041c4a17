#pragma once
// CConfigSettingsDlg "コンフィギュレーション設定": one row a configuration setting of the chip,
// a drop-down of its values with the value's description beside it. It edits the configuration
// area of the image it is given, choice by choice; the caller takes the words on OK.

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QString>
#include <string_view>
#include <vector>

#include "config/ConfigSettings.h"
#include "device/MemoryImage.h"

namespace vorel {

class CConfigSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  CConfigSettingsDlg(const ChipSettings& chip, MemoryImage& image, QWidget* parent = nullptr);

  // The drop-down of the setting with this name; null when the chip has none.
  QComboBox* Selector(std::string_view settingName) const;

  // The row's label: the well-known Japanese term with gputils' name, or the name alone.
  static QString SettingLabel(std::string_view settingName);

 private:
  struct Row {
    const ConfigSetting* setting;
    QComboBox* selector;
    QLabel* description;
    std::uint16_t originalBits;  // the setting's bits when the dialog opened
  };

  void AddRow(const ConfigSetting& setting, QFormLayout& form);
  void Choose(const Row& row);

  MemoryImage& image;
  std::vector<Row> rows;
};

// The decoded settings of configuration element `element` holding `value`, one per line, for
// the configuration list's tooltip; empty when no setting lives in that element.
QString ConfigElementToolTip(const MemoryLayout& layout, int element, std::uint32_t value);

}  // namespace vorel
