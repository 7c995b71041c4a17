#include "ui/HexListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>

#include "link/Startup.h"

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
  return QString::fromUtf8("最大値は%1です。").arg(QString::number(valueMask, 16).toUpper());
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
  ApplyColumnWidths();
}

void CHexListCtrl::SetFormat(const HexListFormat& format) {
  model.SetFormat(format);
  ApplyColumnWidths();
}

void CHexListCtrl::SetData(const std::uint8_t* buffer, int count) {
  model.SetData(buffer, count);
  setEnabled(count > 0);
}

void CHexListCtrl::GetData(std::uint8_t* buffer, int count) const { model.GetData(buffer, count); }

void CHexListCtrl::CommitEdit() {
  QWidget* editor = delegate.OpenEditor();
  if (!editor || state() != QAbstractItemView::EditingState) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CHexListCtrl::ApplyColumnWidths() {
  const HexListFormat& format = model.Format();
  setColumnWidth(0, format.addressColumnWidth);
  for (int c = 1; c <= format.valuesPerRow; ++c) setColumnWidth(c, format.valueColumnWidth);
  if (format.showAscii) setColumnWidth(model.AsciiColumn(), format.asciiColumnWidth);
}

void CHexListCtrl::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (model.ElementIndex(index) >= 0) edit(index);
}

}  // namespace vorel
