#pragma once
// CPortSelDlg: the port dialog of the start-up, COM1 to COM99, each entry that resolves with
// the device it leads to. CPortDialogChooser runs it for the core's start-up loop.

#include <QComboBox>
#include <QDialog>

#include "link/Startup.h"

namespace vorel {

class CPortSelDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPortSelDlg(QWidget* parent = nullptr);

  // Also selects entry n - 1 once the list is filled.
  void SetPortNumber(int n);
  int GetPortNumber() const { return portNumber; }
  QComboBox* PortList() { return ports; }
  // Beside each COMn that resolves, the list shows where it leads (item data of this role).
  static constexpr int kResolvesToRole = Qt::UserRole + 1;

  // The selected entry + 1; 0 when the text names no entry.
  void accept() override;

 private:
  QComboBox* ports;
  int portNumber = 1;
};

class CPortDialogChooser : public IPortChooser {
 public:
  // The window the dialog is shown over; null at the start.
  void SetParent(QWidget* window) { parent = window; }
  bool ChoosePort(int& portNumber) override;

 private:
  QWidget* parent = nullptr;
};

}  // namespace vorel
