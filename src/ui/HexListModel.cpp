#include "ui/HexListModel.h"

#include "messages/Messages.h"

namespace vorel {

namespace {

// Stands for a byte that is not printable; looked up each time, as the language is chosen in main.
QString MiddleDot() { return QString::fromUtf8(Tr("・")); }

std::uint32_t MaskOfBits(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1; }

}  // namespace

CHexListModel::CHexListModel(QObject* parent) : QAbstractTableModel(parent) { SetFormat(format); }

QString CHexListModel::FormatHex(std::uint32_t value, int digits) {
  return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

std::uint32_t CHexListModel::ParseCell(const QString& text) {
  bool ok = false;
  const std::uint32_t value = text.trimmed().toUInt(&ok, 16);
  return ok ? value : 0;
}

void CHexListModel::SetFormat(const HexListFormat& newFormat) {
  beginResetModel();
  format = newFormat;
  valueMask = MaskOfBits(format.valueBits);
  for (QStringList& row : rows) {
    while (row.size() < columnCount()) row.append(QString());
    while (row.size() > columnCount()) row.removeLast();
  }
  endResetModel();
}

void CHexListModel::SetData(const std::uint8_t* buffer, int count) {
  beginResetModel();
  rows.clear();
  elementCount = count > 0 ? count : 0;
  const std::size_t width = ElementSize(format.valueBits);
  const int perRow = format.valuesPerRow > 0 ? format.valuesPerRow : 1;
  const int rowTotal = (elementCount + perRow - 1) / perRow;
  for (int r = 0; r < rowTotal; ++r) {
    QStringList row;
    const std::uint32_t address =
        format.firstAddress + static_cast<std::uint32_t>(r) * format.addressStep * format.valuesPerRow;
    row.append(FormatHex(address, format.addressDigits));
    for (int c = 0; c < perRow; ++c) {
      const int element = r * perRow + c;
      row.append(element < elementCount ? FormatHex(LoadElement(buffer, width, element), format.valueDigits)
                                        : QString());
    }
    if (format.showAscii) row.append(QString());
    rows.push_back(row);
  }
  endResetModel();
  RefreshAscii(-1);
  SetModified(false);
}

void CHexListModel::GetData(std::uint8_t* buffer, int count) const {
  const std::size_t width = ElementSize(format.valueBits);
  int element = 0;
  for (const QStringList& row : rows) {
    for (int c = 1; c <= format.valuesPerRow && element < count; ++c, ++element)
      StoreElement(buffer, width, element, ParseCell(row.value(c)));
    if (element >= count) break;
  }
}

void CHexListModel::RefreshAscii(int row) {
  if (!format.showAscii) return;
  const int bytesPerValue = format.valueDigits / 2;
  const int ascii = AsciiColumn();
  const int first = row < 0 ? 0 : row;
  const int last = row < 0 ? static_cast<int>(rows.size()) - 1 : row;
  for (int r = first; r <= last && r < static_cast<int>(rows.size()); ++r) {
    QString text;
    for (int c = 1; c <= format.valuesPerRow; ++c) {
      if (r * format.valuesPerRow + c - 1 >= elementCount) break;
      const std::uint32_t value = ParseCell(rows[r][c]);
      for (int b = bytesPerValue - 1; b >= 0; --b) {
        const auto byte = static_cast<std::uint8_t>(value >> (8 * b));
        text += byte >= 0x20 && byte <= 0x7E ? QString(QLatin1Char(static_cast<char>(byte))) : MiddleDot();
      }
    }
    rows[r][ascii] = text;
    emit dataChanged(index(r, ascii), index(r, ascii), {Qt::DisplayRole});
  }
}

const QString& CHexListModel::CellText(int row, int column) const {
  static const QString empty;
  if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= rows[row].size()) return empty;
  return rows[row][column];
}

int CHexListModel::ElementIndex(const QModelIndex& index) const {
  if (!index.isValid() || !IsValueColumn(index.column())) return -1;
  const int element = index.row() * format.valuesPerRow + index.column() - 1;
  return element < elementCount ? element : -1;
}

int CHexListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int CHexListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1 + format.valuesPerRow + (format.showAscii ? 1 : 0);
}

QVariant CHexListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return rows[index.row()].value(index.column());
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignCenter);
    case Qt::ToolTipRole: {
      const int element = ElementIndex(index);
      if (!toolTips || element < 0) return {};
      const QString tip = toolTips(element, ParseCell(rows[index.row()].value(index.column())));
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
      return {};
  }
}

QVariant CHexListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  if (section == 0) return QString::fromUtf8(Tr("Addr"));
  if (IsValueColumn(section))
    return QStringLiteral("+") + QString::number((section - 1) * format.addressStep, 16).toUpper();
  if (section == AsciiColumn()) return QStringLiteral("ASCII");
  return {};
}

Qt::ItemFlags CHexListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (ElementIndex(index) >= 0) flags |= Qt::ItemIsEditable;
  return flags;
}

bool CHexListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || ElementIndex(index) < 0) return false;
  QString& cell = rows[index.row()][index.column()];
  if (cell == value.toString()) return true;
  cell = value.toString();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  RefreshAscii(index.row());
  SetModified(true);
  return true;
}

void CHexListModel::SetModified(bool value) {
  if (modified == value) return;
  modified = value;
  emit modifiedChanged(modified);
}

}  // namespace vorel
