#pragma once
// CDevelDlg: the developer console. Each button sends one programmer command or a short fixed
// sequence straight through the port, on the GUI thread; the log box shows every byte on the
// link, the device operations' included, for as long as the console is attached.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/MessageSink.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorel {

class CProgrammerPort;
class CTrafficLogView;

class CDevelDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDevelDlg(QWidget* parent = nullptr);
  ~CDevelDlg() override;

  // Sets the port and makes the log box its traffic log.
  void AttachPort(CProgrammerPort* port);
  // "I2C NAK" and the SPI test's byte go here.
  void SetMessageSink(IMessageSink* sink) { messages = sink; }

  // A control by its resource number ("id1007"), for the tests.
  template <typename Widget>
  Widget* Control(int id) const {
    return findChild<Widget*>(QStringLiteral("id%1").arg(id));
  }
  QString LogText() const;
  // Moves what the link has posted into the log box now.
  void DrainLog();

 private:
  QPushButton* Button(QGridLayout* grid, int row, int column, int id, const char* text,
                      std::function<void()> action = {});
  QLineEdit* Edit(QGridLayout* grid, int row, int column, int id, const char* text, bool digitsOnly);
  QLabel* Output(QGridLayout* grid, int row, int column, int id, const char* text);
  QComboBox* Choice(QGridLayout* grid, int row, int column, int id, const QStringList& items, int selected);

  QWidget* BuildPowerGroup();
  QWidget* BuildBasicGroup();
  QWidget* BuildIcspGroup();
  QWidget* BuildPic18Group();
  QWidget* BuildDspicGroup();
  QWidget* BuildBusGroup();
  QWidget* BuildUnusedGroup();

  std::uint32_t Hex(int id) const;
  std::uint32_t Dec(int id) const;
  void SetOutput(int id, const QString& text);
  void Message(const QString& text, MessageIcon icon);

  void OnVersion();
  void OnReadProgram();
  void OnReadData();
  void OnMultiRead(std::uint8_t cmd, bool programWords);
  void OnErase();
  void OnProgram();
  void OnPic18Receive();
  void OnPic18SetupWriteAt();
  void OnPic18ReadProgram();
  void OnPic18ReadData();
  void OnDspicTest(const std::uint32_t* instructions, std::uint8_t n);
  void OnI2cSend();
  void OnI2cReceive();
  void OnSpiReceive();
  void OnSpiGetStat();
  void OnSpiButton();

  CProgrammerPort* port = nullptr;
  IMessageSink* messages = nullptr;
  QPlainTextEdit* log = nullptr;
  std::unique_ptr<CTrafficLogView> logView;
};

}  // namespace vorel
