#include "ui/ChecksumLabel.h"

#include "device/Checksum.h"

namespace vorel {

CChecksumLabel::CChecksumLabel(const CHexListCtrl& program, const CHexListCtrl& config, QWidget* parent)
    : QLabel(parent), program(program), config(config) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (const CHexListModel* model : {&program.Model(), &config.Model()}) {
    connect(model, &QAbstractItemModel::modelReset, this, &CChecksumLabel::Recompute);
    // A value changed; the ASCII column follows every row of a new list and holds no values.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, model](const QModelIndex& first, const QModelIndex& last) {
              if (first.column() <= model->Format().valuesPerRow && last.column() >= 1) Recompute();
            });
  }
}

void CChecksumLabel::SetLayout(const MemoryLayout* shown) {
  layout = shown;
  Recompute();
}

void CChecksumLabel::Recompute() {
  // Only once both lists show this layout's areas: a device change resets them one by one.
  if (!layout || program.Model().ElementCount() != static_cast<int>(layout->programWords) ||
      config.Model().ElementCount() != static_cast<int>(layout->configWords)) {
    clear();
    return;
  }
  MemoryImage listed(layout);
  program.GetData(listed.Program(), static_cast<int>(layout->programWords));
  config.GetData(listed.Config(), static_cast<int>(layout->configWords));
  value = ProgramChecksum(listed);
  setText(QString::fromStdString(ChecksumText(value)));
}

}  // namespace vorel
