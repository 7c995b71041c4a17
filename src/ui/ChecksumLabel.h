#pragma once
// CChecksumLabel: the line under the program list, "チェックサム : 1A2BH": the checksum of the
// program and configuration lists as they hold them, the figure an assembler's or an IDE's
// checksum is compared with (ProgramChecksum). It follows every change of either list.

#include <QLabel>

#include "ui/HexListCtrl.h"

namespace vorel {

class CChecksumLabel : public QLabel {
  Q_OBJECT

 public:
  CChecksumLabel(const CHexListCtrl& program, const CHexListCtrl& config, QWidget* parent = nullptr);

  // The layout whose program and configuration the lists show; null: no line.
  void SetLayout(const MemoryLayout* layout);
  std::uint16_t Value() const { return value; }

 private:
  void Recompute();

  const CHexListCtrl& program;
  const CHexListCtrl& config;
  const MemoryLayout* layout = nullptr;
  std::uint16_t value = 0;
};

}  // namespace vorel
