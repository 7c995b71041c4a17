#pragma once
// The cells of one hex list: an address column, one column per element and an optional ASCII
// column. The texts are the editing surface; the element buffer is touched only by SetData and
// GetData.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/MemoryImage.h"

namespace vorel {

class CHexListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CHexListModel(QObject* parent = nullptr);

  // Rebuilds the columns; the rows stay until the next SetData.
  void SetFormat(const HexListFormat& format);
  // Shows `count` elements of `buffer` (elements of ElementSize(valueBits) bytes, little-endian).
  void SetData(const std::uint8_t* buffer, int count);
  // Parses the cells back into `count` elements of `buffer`; an empty cell gives 0.
  void GetData(std::uint8_t* buffer, int count) const;
  // Rebuilds the ASCII cell of `row`, or of every row when `row` is negative.
  void RefreshAscii(int row);
  // A cell was edited since the last SetData or ClearModified.
  bool Modified() const { return modified; }
  void ClearModified() { SetModified(false); }
  // Values put in by other means than an edit of a cell (the configuration settings dialog).
  void MarkModified() { SetModified(true); }

  const HexListFormat& Format() const { return format; }
  std::uint32_t ValueMask() const { return valueMask; }
  int ElementCount() const { return elementCount; }
  // The element shown in a cell, -1 for the address and ASCII columns and for cells past the count.
  int ElementIndex(const QModelIndex& index) const;
  bool IsValueColumn(int column) const { return column >= 1 && column <= format.valuesPerRow; }
  int AsciiColumn() const { return format.showAscii ? format.valuesPerRow + 1 : -1; }
  // The text of a cell; empty outside the rows and columns.
  const QString& CellText(int row, int column) const;
  // "%0*X": upper case, zero-padded to `digits`; wider values show more digits.
  static QString FormatHex(std::uint32_t value, int digits);
  // The cell's text as a hexadecimal number; empty or invalid text reads as 0.
  static std::uint32_t ParseCell(const QString& text);
  // The tooltip of an element cell from the element's index and the value the cell shows; none by default.
  void SetToolTips(std::function<QString(int element, std::uint32_t value)> source) { toolTips = std::move(source); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The edited text arrives checked and formatted (CHexCellDelegate); the row's ASCII follows.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void modifiedChanged(bool modified);

 private:
  void SetModified(bool value);

  HexListFormat format;
  std::uint32_t valueMask = 0;
  int elementCount = 0;
  std::vector<QStringList> rows;  // column texts of each row, the address first
  std::function<QString(int, std::uint32_t)> toolTips;
  bool modified = false;
};

}  // namespace vorel
