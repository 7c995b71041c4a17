#pragma once
// CProgressDlg: the progress dialog of every device operation, a text and a 0..maximum bar.
// A device calls it on its worker thread; each call is queued to the GUI thread, which shows
// the window while it runs the operation's nested event loop. "中止" asks the command to stop.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <atomic>

#include "device/OperationSeams.h"

namespace vorel {

class CProgressDlg : public QDialog, public IProgressView {
  Q_OBJECT

 public:
  // `anchor` is the window the dialog is centred over; the dialog itself has no parent.
  explicit CProgressDlg(QWidget* anchor);

  void SetRange(int maximum) override;
  bool Open() override;
  void SetPos(int position) override;
  void SetText(const std::string& text) override;
  void Close() override;
  void Pump() override {}

  int Position() const { return bar->value(); }
  QString Text() const { return label->text(); }
  QPushButton* StopButton() { return stopButton; }

 signals:
  // "中止" was clicked (once for each time the window is shown).
  void stopRequested();
  // After the bar has moved on the GUI thread.
  void positionShown(int position);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowWindow();

  QWidget* anchor;
  QLabel* label;
  QProgressBar* bar;
  QPushButton* stopButton;
  std::atomic<int> rangeMaximum{0};
};

}  // namespace vorel
