#pragma once
// CAboutBoxDlg: the program's version and the programmer's firmware line.

#include <QDialog>
#include <QLabel>

namespace vorel {

// The project's version, as --version prints it (CMake's project version).
inline constexpr const char* kVersionText = VOREL_VERSION;

class CAboutBoxDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutBoxDlg(QWidget* parent = nullptr);
  void SetFirmwareText(const QString& text) { firmware->setText(text); }
  QString VersionLine() const { return version->text(); }
  QString FirmwareLine() const { return firmware->text(); }

 private:
  QLabel* version;
  QLabel* firmware;
};

}  // namespace vorel
