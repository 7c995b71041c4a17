#include "devel/DevelDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <vector>

#include "devel/NumberInput.h"
#include "devel/TrafficLogView.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "messages/Messages.h"
#include "ui/DialogUnits.h"

namespace vorel {

namespace {

constexpr std::uint16_t Movlw(std::uint32_t value) { return static_cast<std::uint16_t>(0x0E00 + (value & 0xFF)); }
constexpr std::uint8_t kCoreInstruction = 0x0;

// The entries of the mode combo boxes, by index: their texts are shown in the chosen language.
constexpr int kBulkF8x = 2;     // of 1023: Bulk 12F, Bulk F84, Bulk F8x
constexpr int kWithData = 1;    // of 1026: W/O Data, With Data
constexpr int kInternal08 = 0;  // of 1028: Internal08, External08, External18
constexpr int kExternal08 = 1;

QString Hex2(unsigned value) { return QString::asprintf("%02X", value & 0xFF); }

// The two dsPIC30F tests: a table read of 0x05BE into VISI, and 0x1234 moved into VISI.
constexpr std::uint32_t kDspicTableRead[] = {0x000000, 0x000000, 0x040100, 0x000000, 0x200800, 0x880190,
                                             0x205BE0, 0x207841, 0xBA0890, 0x000000, 0x000000};
constexpr std::uint32_t kDspicMoveToVisi[] = {0x000000, 0x000000, 0x200800, 0x880190, 0x000000,
                                              0x000000, 0x212340, 0x000000, 0x883C20, 0x000000};

}  // namespace

CDevelDlg::CDevelDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(Tr("Dialog"));
  setFont(FormFont(8));
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildPowerGroup(), 0, 0);
  grid->addWidget(BuildBasicGroup(), 0, 1);
  grid->addWidget(BuildIcspGroup(), 1, 0, 1, 2);
  grid->addWidget(BuildPic18Group(), 2, 0, 1, 2);
  grid->addWidget(BuildDspicGroup(), 3, 0);
  grid->addWidget(BuildBusGroup(), 3, 1);
  grid->addWidget(BuildUnusedGroup(), 4, 0, 1, 2);

  auto* logColumn = new QVBoxLayout;
  log = new QPlainTextEdit(this);
  log->setObjectName(QStringLiteral("id1024"));
  log->setFont(QFont(QStringLiteral("Monospace"), 8));
  log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log->setMinimumWidth(260);
  logColumn->addWidget(log);
  auto* clear = new QPushButton(QString::fromUtf8(Tr("クリア")), this);
  clear->setObjectName(QStringLiteral("id1025"));
  connect(clear, &QPushButton::clicked, log, &QPlainTextEdit::clear);
  logColumn->addWidget(clear);
  grid->addLayout(logColumn, 0, 2, 5, 1);
  grid->setColumnStretch(2, 1);
  logView = std::make_unique<CTrafficLogView>(log);

  const DialogUnits units(font());
  resize(std::max(sizeHint().width(), units.X(519)), std::max(sizeHint().height(), units.Y(314)));
}

CDevelDlg::~CDevelDlg() {
  if (port) port->SetLogWindow(nullptr);
}

void CDevelDlg::AttachPort(CProgrammerPort* programmerPort) {
  if (port && port != programmerPort) port->SetLogWindow(nullptr);
  port = programmerPort;
  if (port) port->SetLogWindow(logView.get());
}

QString CDevelDlg::LogText() const { return log->toPlainText(); }

void CDevelDlg::DrainLog() { logView->Drain(); }

QPushButton* CDevelDlg::Button(QGridLayout* grid, int row, int column, int id, const char* text,
                               std::function<void()> action) {
  auto* button = new QPushButton(QString::fromUtf8(text));
  button->setObjectName(QStringLiteral("id%1").arg(id));
  button->setAutoDefault(false);
  grid->addWidget(button, row, column);
  if (action)
    connect(button, &QPushButton::clicked, this, [this, action] {
      if (port) action();
    });
  return button;
}

QLineEdit* CDevelDlg::Edit(QGridLayout* grid, int row, int column, int id, const char* text, bool digitsOnly) {
  auto* edit = new QLineEdit(QString::fromUtf8(text));
  edit->setObjectName(QStringLiteral("id%1").arg(id));
  if (digitsOnly) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(9);
  }
  edit->setMaximumWidth(90);
  grid->addWidget(edit, row, column);
  return edit;
}

QLabel* CDevelDlg::Output(QGridLayout* grid, int row, int column, int id, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setObjectName(QStringLiteral("id%1").arg(id));
  label->setMinimumWidth(50);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(label, row, column);
  return label;
}

QComboBox* CDevelDlg::Choice(QGridLayout* grid, int row, int column, int id, const QStringList& items,
                             int selected) {
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("id%1").arg(id));
  combo->addItems(items);
  combo->setCurrentIndex(selected);
  grid->addWidget(combo, row, column);
  return combo;
}

namespace {

QGroupBox* Group(const char* title, QGridLayout*& grid) {
  auto* group = new QGroupBox(QString::fromUtf8(title));
  grid = new QGridLayout(group);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(3);
  return group;
}

QLabel* Label(QGridLayout* grid, int row, int column, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text));
  grid->addWidget(label, row, column, Qt::AlignRight);
  return label;
}

}  // namespace

QWidget* CDevelDlg::BuildPowerGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("電源"), grid);
  Button(grid, 0, 0, 1003, Tr("Vdd Vpp ON"), [this] { port->PowerOnVddFirst(); });
  Button(grid, 0, 1, 1004, Tr("Vpp Vdd ON"), [this] { port->PowerOnVppFirst(); });
  Button(grid, 1, 0, 1005, Tr("Vpp Vdd OFF"), [this] { port->PowerOffVppFirst(); });
  Button(grid, 1, 1, 1006, Tr("Vdd Vpp OFF"), [this] { port->PowerOffVddFirst(); });
  Button(grid, 2, 0, 1053, Tr("Vdd ON"), [this] { port->SetVddOn(); });
  Button(grid, 2, 1, 1054, Tr("Vdd OFF"), [this] { port->SetVddOff(); });
  Button(grid, 3, 0, 1034, Tr("Enter EICSP"), [this] { port->EnterEnhancedIcsp(); });
  Button(grid, 3, 1, 1035, Tr("Exit EICSP"), [this] { port->ExitEnhancedIcsp(); });
  return group;
}

QWidget* CDevelDlg::BuildBasicGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("プロトコル"), grid);
  Button(grid, 0, 0, 1007, Tr("Version"), [this] { OnVersion(); });
  Edit(grid, 0, 1, 1008, "", false)->setMaximumWidth(140);
  Button(grid, 1, 0, 1051, Tr("Set Option"), [this] { port->SetOption(static_cast<std::uint8_t>(Hex(1052))); });
  Edit(grid, 1, 1, 1052, "", false);
  Button(grid, 2, 0, 1060, Tr("FlashComBuf"), [this] { port->FlushInput(); });
  Button(grid, 3, 0, 1061, Tr("00"), [this] { port->WriteByte(0x00); });
  Button(grid, 3, 1, 1062, Tr("02"), [this] { port->WriteByte(0x02); });
  return group;
}

QWidget* CDevelDlg::BuildIcspGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("ICSP"), grid);
  Button(grid, 0, 0, 1010, Tr("Load Prog"), [this] { port->LoadDataWord(0x02, Hex(1014) & 0x3FFF); });
  Edit(grid, 0, 1, 1014, "0", false);
  Button(grid, 1, 0, 1009, Tr("Load Config"), [this] { port->LoadDataWord(0x00, Hex(1016) & 0x3FFF); });
  Edit(grid, 1, 1, 1016, "0", false);
  Button(grid, 2, 0, 1011, Tr("Load Data"), [this] { port->LoadDataWord(0x03, Hex(1017) & 0xFF); });
  Edit(grid, 2, 1, 1017, "0", false);
  Button(grid, 3, 0, 1015, Tr("Increment"),
         [this] { port->SendIcspCommand(0x06, static_cast<std::uint16_t>(Dec(1018)), 0); });
  Edit(grid, 3, 1, 1018, "1", true);

  Button(grid, 0, 2, 1019, Tr("Read Prog"), [this] { OnReadProgram(); });
  Output(grid, 0, 3, 1021, "");
  Button(grid, 1, 2, 1020, Tr("Read Data"), [this] { OnReadData(); });
  Output(grid, 1, 3, 1022, "");
  Button(grid, 2, 2, 1030, Tr("Multi Read Prog"), [this] { OnMultiRead(0x04, true); });
  Edit(grid, 2, 3, 1032, "1", true);
  Button(grid, 3, 2, 1031, Tr("Multi Read Data"), [this] { OnMultiRead(0x05, false); });
  auto* multi = Edit(grid, 5, 0, 1033, "", false);
  multi->setMaximumWidth(QWIDGETSIZE_MAX);
  grid->addWidget(multi, 5, 0, 1, 4);

  Button(grid, 0, 4, 1012, Tr("Erase"), [this] { OnErase(); });
  Choice(grid, 0, 5, 1023, {Tr("Bulk 12F"), Tr("Bulk F84"), Tr("Bulk F8x")}, kBulkF8x);
  Choice(grid, 1, 5, 1026, {Tr("W/O Data"), Tr("With Data")}, 0);
  Label(grid, 2, 4, Tr("Wait"));
  Edit(grid, 2, 5, 1027, "100", true);
  Button(grid, 3, 4, 1013, Tr("Program"), [this] { OnProgram(); });
  Choice(grid, 3, 5, 1028,
         {Tr("Internal08"), Tr("External08"), Tr("External18")}, 0);
  Label(grid, 4, 4, Tr("Wait"));
  Edit(grid, 4, 5, 1029, "100", true);
  return group;
}

QWidget* CDevelDlg::BuildPic18Group() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("PIC18"), grid);
  Label(grid, 0, 0, Tr("4bit Cmd"));
  Edit(grid, 0, 1, 1069, "0", false);
  Label(grid, 0, 2, Tr("Payload"));
  Edit(grid, 0, 3, 1071, "0", false);
  Label(grid, 0, 4, Tr("Wait"));
  Edit(grid, 0, 5, 1073, "100", false);
  Button(grid, 1, 0, 1072, Tr("PIC18Send"), [this] {
    const std::uint8_t command = static_cast<std::uint8_t>(Hex(1069));
    const std::uint16_t operand = static_cast<std::uint16_t>(Hex(1071));
    port->Pic18SendCommands(&command, &operand, 1);
  });
  Button(grid, 1, 1, 1074, Tr("PIC18Prog"),
         [this] { port->Pic18ProgramCommand(kCoreInstruction, 0x0000, static_cast<std::uint8_t>(Hex(1073))); });
  Button(grid, 1, 2, 1075, Tr("PIC18Rcv"), [this] { OnPic18Receive(); });
  Output(grid, 1, 3, 1077, Tr("ReadData"));
  Button(grid, 1, 4, 1076, Tr("PIC Wait"), [this] { port->Wait(static_cast<std::uint8_t>(Hex(1073))); });
  Button(grid, 2, 0, 1066, Tr("PIC18 SetupWrite"), [this] {
    const std::uint8_t commands[] = {kCoreInstruction, kCoreInstruction, kCoreInstruction};
    const std::uint16_t operands[] = {0x8EA6, 0x8CA6, 0x86A6};
    port->Pic18SendCommands(commands, operands, 3);
  });
  Button(grid, 2, 1, 1067, Tr("PIC18 SinglePanel"), [this] {
    const std::uint8_t commands[] = {0, 0, 0, 0, 0, 0, 0xC, 0, 0};
    const std::uint16_t operands[] = {0x0E3C, 0x6EF8, 0x0E00, 0x6EF7, 0x0E06, 0x6EF6, 0x0000, 0x8EA6, 0x9CA6};
    port->Pic18SendCommands(commands, operands, 9);
  });
  Button(grid, 2, 2, 1068, Tr("PIC18 SetupWrite"), [this] { OnPic18SetupWriteAt(); });
  Label(grid, 3, 0, Tr("Addr"));
  Edit(grid, 3, 1, 1050, "0", true);
  Label(grid, 3, 2, Tr("Read Len"));
  Edit(grid, 3, 3, 1049, "1", true);
  Button(grid, 4, 0, 1065, Tr("PIC18 Read Prog"), [this] { OnPic18ReadProgram(); });
  Button(grid, 4, 1, 1070, Tr("PIC18 Read Data"), [this] { OnPic18ReadData(); });
  return group;
}

QWidget* CDevelDlg::BuildDspicGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("dsPIC30F"), grid);
  Button(grid, 0, 0, 1080, Tr("Test"), [this] { OnDspicTest(kDspicTableRead, std::size(kDspicTableRead)); });
  Button(grid, 0, 1, 1081, Tr("Test"), [this] { OnDspicTest(kDspicMoveToVisi, std::size(kDspicMoveToVisi)); });
  return group;
}

QWidget* CDevelDlg::BuildBusGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group(Tr("I2C / SPI"), grid);
  Button(grid, 0, 0, 1086, Tr("I2C Start"), [this] { port->I2cStart(); });
  Button(grid, 0, 1, 1087, Tr("I2C Stop"), [this] { port->I2cStop(); });
  Button(grid, 1, 0, 1088, Tr("I2C Send"), [this] { OnI2cSend(); });
  Edit(grid, 1, 1, 1090, "", false);
  Button(grid, 2, 0, 1089, Tr("I2C Receive"), [this] { OnI2cReceive(); });
  Output(grid, 2, 1, 1091, Tr("スタティック"));
  Button(grid, 3, 0, 1092, Tr("SPI CS ON"), [this] { port->SpiSelect(); });
  Button(grid, 3, 1, 1093, Tr("SPI CS OFF"), [this] { port->SpiDeselect(); });
  Button(grid, 4, 0, 1094, Tr("SPI SEND"), [this] {
    port->SpiSendBits(static_cast<std::uint8_t>(Hex(1097)), static_cast<std::uint8_t>(Hex(1098)));
  });
  Edit(grid, 4, 1, 1097, "", false);
  Label(grid, 5, 0, Tr("Len"));
  Edit(grid, 5, 1, 1098, "", false);
  Button(grid, 6, 0, 1095, Tr("SPI RCV"), [this] { OnSpiReceive(); });
  Output(grid, 6, 1, 1099, Tr("スタティック"));
  Button(grid, 7, 0, 1096, Tr("SPI GetStat"), [this] { OnSpiGetStat(); });
  Output(grid, 7, 1, 1100, Tr("スタティック"));
  Button(grid, 8, 0, 1101, Tr("Button1"), [this] { OnSpiButton(); });
  return group;
}

// Controls the console has always carried without any function.
QWidget* CDevelDlg::BuildUnusedGroup() {
  QGridLayout* grid;
  QGroupBox* group = Group("", grid);
  const std::pair<int, const char*> buttons[] = {
      {1036, TrNoop("SCHECK")}, {1037, TrNoop("READD")},  {1038, TrNoop("READP")},  {1039, TrNoop("PROGD")},
      {1040, TrNoop("PROGP")},  {1041, TrNoop("PROGC")},  {1042, TrNoop("ERASEB")}, {1043, TrNoop("ERASED")},
      {1044, TrNoop("ERASEP")}, {1045, TrNoop("PROGC")},  {1046, TrNoop("PROGC")}};
  int column = 0;
  for (const auto& [id, text] : buttons) Button(grid, column / 6, column % 6, id, Tr(text)), ++column;
  Label(grid, 2, 0, Tr("Addr"));
  Edit(grid, 2, 1, 1047, "", false);
  Label(grid, 2, 2, Tr("Data"));
  Edit(grid, 2, 3, 1048, "", false);
  Edit(grid, 2, 4, 1058, "", false);
  Label(grid, 3, 0, Tr("ReadData"));
  Output(grid, 3, 1, 1057, Tr("スタティック"));
  return group;
}

std::uint32_t CDevelDlg::Hex(int id) const { return ReadHexField(Control<QLineEdit>(id)->text()); }
std::uint32_t CDevelDlg::Dec(int id) const { return ReadDecimalField(Control<QLineEdit>(id)->text()); }

void CDevelDlg::SetOutput(int id, const QString& text) {
  if (auto* label = Control<QLabel>(id)) label->setText(text);
  if (auto* edit = Control<QLineEdit>(id)) edit->setText(text);
}

void CDevelDlg::Message(const QString& text, MessageIcon icon) {
  if (messages) messages->ShowMessage(text.toStdString(), kApplicationTitle, icon, MessageButtons::Ok);
}

void CDevelDlg::OnVersion() {
  std::uint8_t version[4] = {0, 0, 0, 0};
  port->GetFirmwareVersion(version);
  QString text;
  for (std::uint8_t byte : version) text += QString::asprintf(" %02X ", byte);
  SetOutput(1008, text);
}

void CDevelDlg::OnReadProgram() {
  std::uint16_t word = 0;
  port->ReadDataWords(0x04, &word, 0);
  SetOutput(1021, QString::asprintf("%04X", word & 0x3FFF));
}

void CDevelDlg::OnReadData() {
  std::uint16_t word = 0;
  port->ReadDataWords(0x05, &word, 0);
  SetOutput(1022, Hex2(word));
}

void CDevelDlg::OnMultiRead(std::uint8_t cmd, bool programWords) {
  const auto count = static_cast<std::uint16_t>(Dec(1032));
  std::vector<std::uint16_t> words(std::max<std::size_t>(count, 1), 0);
  port->ReadDataWords(cmd, words.data(), count);
  QString text;
  for (std::uint16_t i = 0; i < count; ++i)
    text += programWords ? QString::asprintf("%04X ", words[i] & 0x3FFF) : Hex2(words[i]) + QLatin1Char(' ');
  SetOutput(1033, text);
}

void CDevelDlg::OnErase() {
  const auto wait = static_cast<std::uint8_t>(Dec(1027));
  if (Control<QComboBox>(1023)->currentIndex() != kBulkF8x) return;
  port->LoadDataWord(0x02, 0x3FFF);
  port->SendIcspCommand(0x09, 1, 0);
  port->SendIcspCommand(0x08, 1, wait);
  if (Control<QComboBox>(1026)->currentIndex() != kWithData) return;
  port->LoadDataWord(0x03, 0x3FFF);
  port->SendIcspCommand(0x0B, 1, 0);
  port->SendIcspCommand(0x08, 1, wait);
}

void CDevelDlg::OnProgram() {
  const auto wait = static_cast<std::uint8_t>(Dec(1029));
  const int mode = Control<QComboBox>(1028)->currentIndex();
  if (mode == kInternal08)
    port->SendIcspCommand(0x18, 1, wait);
  else if (mode == kExternal08)
    port->SendTimedCommands(0x18, 0x17, wait);
}

void CDevelDlg::OnPic18Receive() {
  std::uint8_t bytes[2] = {0, 0};
  SetOutput(1077, port->Pic18ReadBytes(static_cast<std::uint8_t>(Hex(1069)), bytes, 1)
                      ? Hex2(bytes[0])
                      : QString::fromUtf8(Tr("Read Failed")));
}

void CDevelDlg::OnPic18SetupWriteAt() {
  const std::uint32_t address = Hex(1050);
  const std::uint8_t commands[] = {0, 0, 0, 0, 0, 0, 0xD, 0xD, 0xD, 0xF};
  const std::uint16_t operands[] = {Movlw(address >> 16), 0x6EF8, Movlw(address >> 8), 0x6EF7,
                                    Movlw(address),       0x6EF6, 0xABCD, 0x1234, 0x00AA, 0x00BB};
  port->Pic18SendCommands(commands, operands, 10);
  port->Pic18ProgramCommand(kCoreInstruction, 0x0000, static_cast<std::uint8_t>(Hex(1073)));
}

void CDevelDlg::OnPic18ReadProgram() {
  const std::uint32_t address = Hex(1050);
  const auto n = static_cast<std::uint8_t>(Dec(1049));
  const std::uint8_t commands[6] = {};
  const std::uint16_t operands[] = {Movlw((address >> 16) & 0x3F), 0x6EF8, Movlw(address >> 8), 0x6EF7,
                                    Movlw(address), 0x6EF6};
  std::vector<std::uint8_t> bytes(n + 1u, 0);
  if (!(port->Pic18SendCommands(commands, operands, 6) && port->Pic18ReadBytes(0x9, bytes.data(), n))) {
    SetOutput(1033, QString::fromUtf8(Tr("PIC18 Read Failed")));
    return;
  }
  QString text;
  for (std::uint8_t i = 0; i < n; ++i) text += Hex2(bytes[i]) + QLatin1Char(' ');
  SetOutput(1033, text);
}

void CDevelDlg::OnPic18ReadData() {
  const std::uint32_t address = Hex(1050);
  const std::uint8_t commands[9] = {};
  const std::uint16_t operands[] = {0x9EA6, 0x9CA6, Movlw(address), 0x6EA9, Movlw(address >> 8),
                                    0x6EAA, 0x80A6, 0x50A8,         0x6EF5};
  std::uint8_t bytes[3] = {0, 0, 0};
  if (!(port->Pic18SendCommands(commands, operands, 9) && port->Pic18ReadBytes(0x2, bytes, 2))) {
    SetOutput(1033, QString::fromUtf8(Tr("PIC18 Read Failed")));
    return;
  }
  SetOutput(1033, Hex2(bytes[0]) + QLatin1Char(' ') + Hex2(bytes[1]));
}

void CDevelDlg::OnDspicTest(const std::uint32_t* instructions, std::uint8_t n) {
  const std::uint32_t nop = 0x000000;
  std::uint16_t visi = 0;
  port->DspicExecute(instructions, n);
  port->DspicReadVisi(visi);
  port->DspicExecute(&nop, 1);
}

void CDevelDlg::OnI2cSend() {
  if (!port->I2cSend(static_cast<std::uint8_t>(Hex(1090))))
    Message(QString::fromUtf8(Tr("I2C NAK")), MessageIcon::Information);
}

void CDevelDlg::OnI2cReceive() {
  std::uint8_t byte = 0;
  SetOutput(1091, port->I2cReceive(byte) ? Hex2(byte) : QString());
}

void CDevelDlg::OnSpiReceive() {
  std::uint8_t byte = 0;
  SetOutput(1099, port->SpiReceiveBits(byte, static_cast<std::uint8_t>(Hex(1098))) ? Hex2(byte) : QString());
}

void CDevelDlg::OnSpiGetStat() {
  std::uint8_t level = 0;
  SetOutput(1100,
            port->SpiGetDataIn(level) ? QString::fromStdString(TrFormat("DI = %d", level != 0 ? 1 : 0)) : QString());
}

void CDevelDlg::OnSpiButton() {
  std::uint8_t byte = 0;
  port->SpiSendBits(0xC0, 3);
  port->SpiSendBits(0x00, 7);
  port->SpiReceiveBits(byte, 8);
  Message(Hex2(byte), MessageIcon::None);
}

}  // namespace vorel
