#pragma once
// CHexListCtrl: a hex list of one memory area, edited in place. A click on an element cell
// opens a CHexCellEdit over it at once; Enter, a click elsewhere or scrolling commits the text,
// Esc keeps the old one. A value wider than the element is refused with "最大値は%Xです。".

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>

#include "link/MessageSink.h"
#include "ui/HexListModel.h"

namespace vorel {

// Hexadecimal digits only, shown in upper case; Backspace does nothing, Delete removes the selection.
class CHexCellEdit : public QLineEdit {
  Q_OBJECT

 public:
  CHexCellEdit(int valueBits, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int digits;
};

class CHexCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CHexCellDelegate(QObject* parent = nullptr);
  void SetMessageSink(IMessageSink* sink) { messages = sink; }

  // The committed text for an edit: empty gives 0, the result is zero-padded upper case.
  // False when the value has bits outside the mask.
  static bool NormaliseCell(const QString& text, std::uint32_t valueMask, int valueDigits, QString& normalised);
  static QString RangeMessage(std::uint32_t valueMask);
  // The editor that is open, if any.
  QWidget* OpenEditor() const { return openEditor; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 private:
  IMessageSink* messages = nullptr;
  mutable QPointer<QWidget> openEditor;
};

class CHexListCtrl : public QTableView {
  Q_OBJECT

 public:
  explicit CHexListCtrl(QWidget* parent = nullptr);

  void SetFormat(const HexListFormat& format);
  void SetData(const std::uint8_t* buffer, int count);
  void GetData(std::uint8_t* buffer, int count) const;
  void RefreshAscii(int row) { model.RefreshAscii(row); }

  CHexListModel& Model() { return model; }
  const CHexListModel& Model() const { return model; }
  // The range message goes here (the view's message boxes).
  void SetMessageSink(IMessageSink* sink) { delegate.SetMessageSink(sink); }
  // Ends a running edit as leaving the cell does: the text is committed.
  void CommitEdit();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyColumnWidths();
  int HeaderWidth(int column) const;
  int TextWidth(int firstRow, int lastRow, int firstColumn, int lastColumn) const;
  void WidenColumns(const QModelIndex& first, const QModelIndex& last);

  CHexListModel model;
  CHexCellDelegate delegate;
};

}  // namespace vorel
