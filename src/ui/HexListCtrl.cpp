#include "ui/HexListCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "link/Startup.h"
#include "messages/Messages.h"

namespace vorel {

CHexCellEdit::CHexCellEdit(int valueBits, QWidget* parent) : QLineEdit(parent), digits((valueBits + 3) / 4) {
  setMaxLength(digits);
  setAlignment(Qt::AlignCenter);
  setFrame(true);
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), this));
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = cursorPosition();
    setText(upper);
    setCursorPosition(cursor);
  });
}

void CHexCellEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

CHexCellDelegate::CHexCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool CHexCellDelegate::NormaliseCell(const QString& text, std::uint32_t valueMask, int valueDigits,
                                     QString& normalised) {
  const std::uint32_t value = CHexListModel::ParseCell(text);
  if ((value & ~valueMask) != 0) return false;
  normalised = CHexListModel::FormatHex(value, valueDigits);
  return true;
}

QString CHexCellDelegate::RangeMessage(std::uint32_t valueMask) {
  return QString::fromStdString(TrFormat("最大値は%Xです。", valueMask));
}

QWidget* CHexCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
  const auto* model = qobject_cast<const CHexListModel*>(index.model());
  if (!model || model->ElementIndex(index) < 0) return nullptr;
  auto* editor = new CHexCellEdit(model->Format().valueBits, parent);
  openEditor = editor;
  return editor;
}

void CHexCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* edit = static_cast<QLineEdit*>(editor);
  edit->setText(index.data(Qt::EditRole).toString());
  edit->selectAll();
}

void CHexCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const auto* hexModel = qobject_cast<const CHexListModel*>(model);
  if (!hexModel) return;
  QString normalised;
  if (NormaliseCell(static_cast<QLineEdit*>(editor)->text(), hexModel->ValueMask(), hexModel->Format().valueDigits,
                    normalised)) {
    model->setData(index, normalised, Qt::EditRole);
    return;
  }
  // The cell keeps its text. The box waits until the editor has gone, so no focus change
  // reaches an editor that is half closed.
  if (!messages) return;
  const std::string text = RangeMessage(hexModel->ValueMask()).toStdString();
  IMessageSink* sink = messages;
  QTimer::singleShot(0, [sink, text] {
    sink->ShowMessage(text, kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
  });
}

void CHexCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

CHexListCtrl::CHexListCtrl(QWidget* parent) : QTableView(parent) {
  setModel(&model);
  setItemDelegate(&delegate);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setShowGrid(false);
  verticalHeader()->hide();
  // Columns can be neither clicked nor resized.
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // Scrolling ends a running edit with its text, as leaving the cell does.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::actionTriggered, this, [this] { CommitEdit(); });
  connect(&model, &QAbstractItemModel::dataChanged, this, &CHexListCtrl::WidenColumns);
  ApplyColumnWidths();
}

void CHexListCtrl::SetFormat(const HexListFormat& format) {
  model.SetFormat(format);
  ApplyColumnWidths();
}

void CHexListCtrl::SetData(const std::uint8_t* buffer, int count) {
  model.SetData(buffer, count);
  setEnabled(count > 0);
  ApplyColumnWidths();
}

void CHexListCtrl::GetData(std::uint8_t* buffer, int count) const { model.GetData(buffer, count); }

void CHexListCtrl::CommitEdit() {
  QWidget* editor = delegate.OpenEditor();
  if (!editor || state() != QAbstractItemView::EditingState) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The format's widths are pixels of the original form font. A column is widened where the
// list's own font needs more for the texts it holds: widths for any text of the digits would
// leave no room for the ASCII column of the 14-bit lists. The value columns stay equal.
void CHexListCtrl::ApplyColumnWidths() {
  const HexListFormat& format = model.Format();
  const int rows = model.rowCount();
  setColumnWidth(0, std::max({format.addressColumnWidth, HeaderWidth(0), TextWidth(0, rows - 1, 0, 0)}));
  int valueWidth = format.valueColumnWidth;
  for (int c = 1; c <= format.valuesPerRow; ++c) valueWidth = std::max(valueWidth, HeaderWidth(c));
  valueWidth = std::max(valueWidth, TextWidth(0, rows - 1, 1, format.valuesPerRow));
  for (int c = 1; c <= format.valuesPerRow; ++c) setColumnWidth(c, valueWidth);
  if (const int ascii = model.AsciiColumn(); ascii >= 0)
    setColumnWidth(ascii, std::max({format.asciiColumnWidth, HeaderWidth(ascii), TextWidth(0, rows - 1, ascii, ascii)}));
}

int CHexListCtrl::HeaderWidth(int column) const {
  const QString text = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  return horizontalHeader()->fontMetrics().horizontalAdvance(text) +
         2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 2;
}

// The width the widest text of the cells needs, as the cells' delegate measures it.
int CHexListCtrl::TextWidth(int firstRow, int lastRow, int firstColumn, int lastColumn) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QSet<QString> measured;  // most cells repeat a few texts (a blank area only one)
  int widest = 0;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const QString& text = model.CellText(row, column);
      if (measured.contains(text)) continue;
      measured.insert(text);
      widest = std::max(widest, itemDelegate()->sizeHint(option, model.index(row, column)).width());
    }
  return widest;
}

// An edit can make a value or a row's ASCII text wider than its column.
void CHexListCtrl::WidenColumns(const QModelIndex& first, const QModelIndex& last) {
  const HexListFormat& format = model.Format();
  const int needed = TextWidth(first.row(), last.row(), first.column(), last.column());
  for (int column = first.column(); column <= last.column(); ++column) {
    if (needed <= columnWidth(column)) continue;
    if (model.IsValueColumn(column)) {
      for (int c = 1; c <= format.valuesPerRow; ++c) setColumnWidth(c, needed);
    } else {
      setColumnWidth(column, needed);
    }
  }
}

void CHexListCtrl::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    ApplyColumnWidths();
  }
}

void CHexListCtrl::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (model.ElementIndex(index) >= 0) edit(index);
}

}  // namespace vorel
