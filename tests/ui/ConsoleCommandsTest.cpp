// The developer console's buttons: each one sends exactly what the named port commands send with
// the arguments taken from its fields, and shows the reply in its output field. The programmer
// behind both ports answers 0xA5 to everything, so every command succeeds and every reply byte
// is 0xA5; a silent one shows what the console makes of failed commands.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <vector>

#include "devel/DevelDlg.h"
#include "link/ProgrammerPort.h"
#include "support/Recorders.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

class AnsweringLine : public ISerialDevice {
 public:
  AnsweringLine(std::vector<std::uint8_t>& written, bool silent) : written(written), silent(silent) {}
  bool Open(const std::string&) override { return open = true; }
  bool IsOpen() const override { return open; }
  bool Configure(const SerialMode&) override { return true; }
  void Purge() override {}
  bool WriteByte(std::uint8_t byte) override {
    written.push_back(byte);
    return true;
  }
  int Read(std::uint8_t* buffer, std::size_t n) override {
    if (silent) return 0;
    std::fill(buffer, buffer + n, 0xA5);
    return static_cast<int>(n);
  }
  bool BytesWaiting(std::size_t& count) override {
    count = 0;
    return true;
  }
  void Close() override { open = false; }

 private:
  std::vector<std::uint8_t>& written;
  bool silent;
  bool open = false;
};

struct Line {
  std::vector<std::uint8_t> written;
  CProgrammerPort port;
  explicit Line(bool silent = false) : port(nullptr, std::make_unique<AnsweringLine>(written, silent)) {
    port.Open("COM5: baud=38400 parity=N data=8 stop=1");
    written.clear();
  }
};

using Field = std::pair<int, const char*>;  // control id, text (an edit's text or a combo item)

struct Case {
  int button;
  std::vector<Field> fields;
  std::function<void(CProgrammerPort&)> expected;
  int output = 0;  // the control that shows the result, 0 for none
  const char* shown = "";
};

void Nothing(CProgrammerPort&) {}

std::vector<Case> Cases() {
  using P = CProgrammerPort;
  const std::uint8_t core[10] = {};
  return {
      {1003, {}, [](P& p) { p.PowerOnVddFirst(); }},
      {1004, {}, [](P& p) { p.PowerOnVppFirst(); }},
      {1005, {}, [](P& p) { p.PowerOffVppFirst(); }},
      {1006, {}, [](P& p) { p.PowerOffVddFirst(); }},
      {1053, {}, [](P& p) { p.SetVddOn(); }},
      {1054, {}, [](P& p) { p.SetVddOff(); }},
      {1034, {}, [](P& p) { p.EnterEnhancedIcsp(); }},
      {1035, {}, [](P& p) { p.ExitEnhancedIcsp(); }},
      {1007, {}, [](P& p) { std::uint8_t v[4]; p.GetFirmwareVersion(v); }, 1008, " A5  A5  A5  A5 "},
      {1051, {{1052, " 0x1F3"}}, [](P& p) { p.SetOption(0xF3); }},
      {1060, {}, Nothing},
      {1061, {}, [](P& p) { p.WriteByte(0x00); }},
      {1062, {}, [](P& p) { p.WriteByte(0x02); }},
      {1009, {{1016, "FFFF"}}, [](P& p) { p.LoadDataWord(0x00, 0x3FFF); }},
      {1010, {{1014, "1234"}}, [](P& p) { p.LoadDataWord(0x02, 0x1234); }},
      {1011, {{1017, "1AB"}}, [](P& p) { p.LoadDataWord(0x03, 0xAB); }},
      {1015, {{1018, "300"}}, [](P& p) { p.SendIcspCommand(0x06, 300, 0); }},
      {1019, {}, [](P& p) { std::uint16_t w; p.ReadDataWords(0x04, &w, 0); }, 1021, "25A5"},
      {1020, {}, [](P& p) { std::uint16_t w; p.ReadDataWords(0x05, &w, 0); }, 1022, "A5"},
      {1030, {{1032, "3"}}, [](P& p) { std::uint16_t w[3]; p.ReadDataWords(0x04, w, 3); }, 1033, "25A5 25A5 25A5 "},
      {1031, {{1032, "2"}}, [](P& p) { std::uint16_t w[2]; p.ReadDataWords(0x05, w, 2); }, 1033, "A5 A5 "},
      {1012, {{1027, "100"}}, [](P& p) {
         p.LoadDataWord(0x02, 0x3FFF);
         p.SendIcspCommand(0x09, 1, 0);
         p.SendIcspCommand(0x08, 1, 100);
       }},
      {1012, {{1026, "With Data"}, {1027, "300"}}, [](P& p) {
         p.LoadDataWord(0x02, 0x3FFF);
         p.SendIcspCommand(0x09, 1, 0);
         p.SendIcspCommand(0x08, 1, 44);
         p.LoadDataWord(0x03, 0x3FFF);
         p.SendIcspCommand(0x0B, 1, 0);
         p.SendIcspCommand(0x08, 1, 44);
       }},
      {1012, {{1023, "Bulk F84"}, {1026, "With Data"}}, Nothing},
      {1013, {{1029, "20"}}, [](P& p) { p.SendIcspCommand(0x18, 1, 20); }},
      {1013, {{1028, "External08"}, {1029, "20"}}, [](P& p) { p.SendTimedCommands(0x18, 0x17, 20); }},
      {1013, {{1028, "External18"}}, Nothing},
      {1072, {{1069, "1D"}, {1071, "12345"}}, [](P& p) {
         const std::uint8_t c = 0x1D;
         const std::uint16_t o = 0x2345;
         p.Pic18SendCommands(&c, &o, 1);
       }},
      {1074, {}, [](P& p) { p.Pic18ProgramCommand(0x0, 0x0000, 0x00); }},  // "100" is hexadecimal
      {1075, {{1069, "9"}}, [](P& p) { std::uint8_t b[2]; p.Pic18ReadBytes(0x9, b, 1); }, 1077, "A5"},
      {1076, {{1073, "1A5"}}, [](P& p) { p.Wait(0xA5); }},
      {1066, {}, [core](P& p) {
         const std::uint16_t o[] = {0x8EA6, 0x8CA6, 0x86A6};
         p.Pic18SendCommands(core, o, 3);
       }},
      {1067, {}, [](P& p) {
         const std::uint8_t c[] = {0, 0, 0, 0, 0, 0, 0xC, 0, 0};
         const std::uint16_t o[] = {0x0E3C, 0x6EF8, 0x0E00, 0x6EF7, 0x0E06, 0x6EF6, 0x0000, 0x8EA6, 0x9CA6};
         p.Pic18SendCommands(c, o, 9);
       }},
      {1068, {{1050, "400102"}, {1073, "7"}}, [](P& p) {
         const std::uint8_t c[] = {0, 0, 0, 0, 0, 0, 0xD, 0xD, 0xD, 0xF};
         const std::uint16_t o[] = {0x0E40, 0x6EF8, 0x0E01, 0x6EF7, 0x0E02, 0x6EF6, 0xABCD, 0x1234, 0x00AA, 0x00BB};
         p.Pic18SendCommands(c, o, 10);
         p.Pic18ProgramCommand(0x0, 0x0000, 0x07);
       }},
      {1065, {{1050, "400102"}, {1049, "259"}}, [core](P& p) {
         const std::uint16_t o[] = {0x0E00, 0x6EF8, 0x0E01, 0x6EF7, 0x0E02, 0x6EF6};
         std::uint8_t b[4];
         p.Pic18SendCommands(core, o, 6);
         p.Pic18ReadBytes(0x9, b, 3);
       }, 1033, "A5 A5 A5 "},
      {1070, {{1050, "1234"}}, [core](P& p) {
         const std::uint16_t o[] = {0x9EA6, 0x9CA6, 0x0E34, 0x6EA9, 0x0E12, 0x6EAA, 0x80A6, 0x50A8, 0x6EF5};
         std::uint8_t b[3];
         p.Pic18SendCommands(core, o, 9);
         p.Pic18ReadBytes(0x2, b, 2);
       }, 1033, "A5 A5"},
      {1080, {}, [](P& p) {
         const std::uint32_t i[] = {0x000000, 0x000000, 0x040100, 0x000000, 0x200800, 0x880190,
                                    0x205BE0, 0x207841, 0xBA0890, 0x000000, 0x000000};
         const std::uint32_t nop = 0;
         std::uint16_t visi;
         p.DspicExecute(i, 11);
         p.DspicReadVisi(visi);
         p.DspicExecute(&nop, 1);
       }},
      {1081, {}, [](P& p) {
         const std::uint32_t i[] = {0x000000, 0x000000, 0x200800, 0x880190, 0x000000,
                                    0x000000, 0x212340, 0x000000, 0x883C20, 0x000000};
         const std::uint32_t nop = 0;
         std::uint16_t visi;
         p.DspicExecute(i, 10);
         p.DspicReadVisi(visi);
         p.DspicExecute(&nop, 1);
       }},
      {1086, {}, [](P& p) { p.I2cStart(); }},
      {1087, {}, [](P& p) { p.I2cStop(); }},
      {1088, {{1090, "1A0"}}, [](P& p) { p.I2cSend(0xA0); }},
      {1089, {}, [](P& p) { std::uint8_t b; p.I2cReceive(b); }, 1091, "A5"},
      {1092, {}, [](P& p) { p.SpiSelect(); }},
      {1093, {}, [](P& p) { p.SpiDeselect(); }},
      {1094, {{1097, "3C"}, {1098, "6"}}, [](P& p) { p.SpiSendBits(0x3C, 6); }},
      {1095, {{1098, "8"}}, [](P& p) { std::uint8_t b; p.SpiReceiveBits(b, 8); }, 1099, "A5"},
      {1096, {}, [](P& p) { std::uint8_t b; p.SpiGetDataIn(b); }, 1100, "DI = 1"},
      {1101, {}, [](P& p) {
         std::uint8_t b;
         p.SpiSendBits(0xC0, 3);
         p.SpiSendBits(0x00, 7);
         p.SpiReceiveBits(b, 8);
       }},
  };
}

QString Shown(CDevelDlg& console, int id) {
  if (auto* edit = console.Control<QLineEdit>(id)) return edit->text();
  return console.Control<QLabel>(id)->text();
}

TEST(ConsoleCommandsTest, EachButtonSendsItsCommandsWithTheArgumentsOfItsFields) {
  EnsureQtApplication();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.button);
    Line console;
    Line direct;
    RecordingMessageSink messages;
    CDevelDlg dialog;
    dialog.SetMessageSink(&messages);
    dialog.AttachPort(&console.port);
    for (const auto& [id, text] : c.fields) {
      if (auto* combo = dialog.Control<QComboBox>(id)) {
        ASSERT_GE(combo->findText(QString::fromUtf8(text)), 0);
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
      } else {
        dialog.Control<QLineEdit>(id)->setText(QString::fromUtf8(text));
      }
    }
    dialog.Control<QPushButton>(c.button)->click();
    c.expected(direct.port);
    EXPECT_EQ(console.written, direct.written);
    if (c.output != 0) {
      EXPECT_EQ(Shown(dialog, c.output), QString::fromUtf8(c.shown));
    }
    if (c.button == 1101) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, "A5");
    }
  }
}

TEST(ConsoleCommandsTest, FailedCommandsShowZerosOrTheirFailureTexts) {
  EnsureQtApplication();
  const struct {
    int button;
    int output;
    const char* shown;
  } cases[] = {
      {1007, 1008, " 00  00  00  00 "}, {1019, 1021, "0000"},        {1020, 1022, "00"},
      {1030, 1033, "0000 0000 "},       {1075, 1077, "Read Failed"}, {1065, 1033, "PIC18 Read Failed"},
      {1070, 1033, "PIC18 Read Failed"}, {1089, 1091, ""},           {1095, 1099, ""},
      {1096, 1100, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Line silent(true);
    CDevelDlg dialog;
    dialog.AttachPort(&silent.port);
    dialog.Control<QLineEdit>(1032)->setText(QStringLiteral("2"));
    dialog.Control<QPushButton>(c.button)->click();
    EXPECT_EQ(Shown(dialog, c.output), QString::fromUtf8(c.shown));
  }

  Line silent(true);
  RecordingMessageSink messages;
  CDevelDlg dialog;
  dialog.SetMessageSink(&messages);
  dialog.AttachPort(&silent.port);
  dialog.Control<QPushButton>(1088)->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "I2C NAK");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
}

}  // namespace
}  // namespace vorel::test
