// Every command against the in-process simulated programmer: what the chip holds
// afterwards, what is printed where, and the exit code.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "device/Checksum.h"
#include "link/TextFormat.h"
#include "support/DeviceRecorders.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliCommandsTest : public testing::Test {
 protected:
  // vorel-cli --sim --device <device> <args...> against `simulator`.
  CliOutcome Run(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = simulator.get(), .terminal = terminal, .sleeper = &sleeper});
  }
  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }

  void Use(const std::string& name) {
    device = name;
    simulator = Simulator(name);
    layout = LayoutOf(name);
  }

  void ExpectChipHolds(const MemoryImage& image, bool withData) {
    zentrix::Chip& chip = simulator->Target();
    for (std::uint32_t i = 0; i < layout.programWords; ++i)
      ASSERT_EQ(chip.Peek(Area::Program, i), image.ProgramAt(i)) << "program word " << i;
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 7u}) EXPECT_EQ(chip.Peek(Area::Config, i), image.ConfigAt(i)) << i;
    if (!withData) return;
    for (std::uint32_t i = 0; i < layout.dataSize; ++i)
      ASSERT_EQ(chip.Peek(Area::Data, i), image.DataAt(i)) << "data byte " << i;
  }

  TempFolder folder;
  InstantSleeper sleeper;
  std::string device;
  std::unique_ptr<zentrix::Programmer> simulator;
  MemoryLayout layout;
};

TEST_F(CliCommandsTest, DevicesListsTheCatalogueWithoutAPort) {
  const CliOutcome outcome = RunVorelCli({"devices"});
  EXPECT_EQ(outcome.code, kExitOk);
  EXPECT_NE(outcome.out.find("index  name"), std::string::npos);
  const auto row = [](const char* name, const char* rest) {
    return FormatText("%5d  %-14s %s\n", FindDevice(name), name, rest);
  };
  EXPECT_NE(outcome.out.find(row("PIC16F877A", "12/14-bit    40     8192       8    256")), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find(row("PIC16F887", "12/14-bit    40     8192      10    256")), std::string::npos);
  EXPECT_NE(outcome.out.find(row("PIC18F4620", "PIC18F       40    32768      14   1024")), std::string::npos);
  EXPECT_NE(outcome.out.find(row("dsPIC30F4013", "dsPIC30F     40    16384       7   1024")), std::string::npos);
  EXPECT_EQ(FindDevice("dsPIC30F4013"), kDeviceCount - 1);
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1 + kDeviceCount);
}

TEST_F(CliCommandsTest, VersionPrintsTheAboutBoxLine) {
  zentrix::FirmwareOptions options;
  options.version = {0x01, 0x02, 0x03, 0x01};
  auto programmer = std::make_unique<zentrix::Programmer>(nullptr, options);  // empty socket is fine
  const CliOutcome outcome = RunVorelCli({"--sim", "version"}, {.simulator = programmer.get()});
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.out, "Firmware Version 258.3QM\n");
  EXPECT_EQ(RunVorelCli({"--sim", "version"}).out, "Firmware Version 1.5QN\n");
}

TEST_F(CliCommandsTest, WriteVerifyReadGiveBackTheFilesAndTheChipHoldsThem) {
  Use("PIC16F84A");
  const MemoryImage image = SampleImage(layout);
  const std::string program = WriteProgramHex(File("p.hex"), image);
  const std::string data = WriteDataHex(File("d.hex"), image);

  const CliOutcome written = Run({"write", program, "--data", data, "--verify"});
  EXPECT_EQ(written.code, kExitOk) << written.err;
  // The loaded file's checksum comes first, the figure the window shows under the program list.
  const std::string checksum = ChecksumText(ProgramChecksum(image)) + "\n";
  EXPECT_EQ(written.out,
            checksum +
                "Write result\nProgram memory: done\nData memory: done\nConfiguration memory: done\n"
                "Compare result: match\n");
  EXPECT_EQ(written.err, "");
  ExpectChipHolds(image, true);

  EXPECT_EQ(Run({"verify", program, "--data", data}).out, checksum + "Compare result: match\n");

  const CliOutcome read = Run({"read", "-o", File("back.hex"), "--data-out", File("back-data.hex")});
  EXPECT_EQ(read.code, kExitOk) << read.err;
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back, File("back-data.hex")));
  for (std::uint32_t i = 0; i < layout.programWords; ++i) ASSERT_EQ(back.ProgramAt(i), image.ProgramAt(i)) << i;
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(back.DataAt(i), image.DataAt(i)) << i;
  EXPECT_EQ(back.ConfigAt(6), 0x0571u);  // the device ID and revision come back with the configuration
  EXPECT_EQ(back.ConfigAt(7), image.ConfigAt(7));

  // Without --data-out one file holds it all, the data EEPROM at 2100H; without -o it is the whole of stdout.
  const CliOutcome toStdout = Run({"read"});
  EXPECT_EQ(toStdout.code, kExitOk);
  ASSERT_EQ(Run({"read", "-o", File("all.hex")}).code, kExitOk);
  EXPECT_EQ(toStdout.out, ReadText(File("all.hex")));
  EXPECT_TRUE(Contains(toStdout.out, "\n:10420000")) << toStdout.out;
  MemoryImage all(&layout);
  ASSERT_TRUE(LoadHex(File("all.hex"), all));
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(all.DataAt(i), image.DataAt(i)) << i;

  const CliOutcome unwritable = Run({"read", "-o", File("no/such/folder/p.hex")});
  EXPECT_EQ(unwritable.code, kExitFileError);
  EXPECT_TRUE(Contains(unwritable.err, File("no/such/folder/p.hex"))) << unwritable.err;
}

class CliFamilyTest : public CliCommandsTest, public testing::WithParamInterface<std::string> {};

TEST_P(CliFamilyTest, WriteVerifyAndReadRoundTrip) {
  Use(GetParam());
  const MemoryImage image = SampleImage(layout);
  // Erased without keeping calibration: the factory OSCCAL word would not take the file's word.
  std::vector<std::string> write = {"write", WriteProgramHex(File("p.hex"), image), "--erase", "--verify",
                                    "--no-keep-calibration"};
  std::vector<std::string> read = {"read", "-o", File("back.hex")};
  if (layout.dataSize > 0) {
    write.insert(write.end(), {"--data", WriteDataHex(File("d.hex"), image)});
    read.insert(read.end(), {"--data-out", File("back-data.hex")});
  }
  const CliOutcome written = Run(write);
  ASSERT_EQ(written.code, kExitOk) << written.err;
  EXPECT_TRUE(Contains(written.out, "Compare result: match"));
  ASSERT_EQ(Run(read).code, kExitOk);
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back, layout.dataSize > 0 ? File("back-data.hex") : ""));
  for (std::uint32_t i = 0; i < layout.programWords; ++i) ASSERT_EQ(back.ProgramAt(i), image.ProgramAt(i)) << i;
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(back.DataAt(i), image.DataAt(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(OneChipOfEachClass, CliFamilyTest,
                         testing::Values("PIC12F508", "PIC12F629", "PIC16F628A", "PIC16F877A", "PIC16F690",
                                         "PIC16F818", "PIC18F452", "PIC18F2550", "dsPIC30F4013", "dsPIC30F2011"));

TEST_F(CliCommandsTest, AMismatchExitsThreeWithTheWindowsReport) {
  struct Case {
    Area area;
    std::uint32_t index;
    std::uint32_t planted;
    std::vector<std::string> args;  // P and D stand for the program and data files
    std::string report;
  } cases[] = {
      {Area::Program, 0x12, 0x0000, {"verify", "P", "--data", "D"},
       "Compare result: mismatch\nvorel-cli: Program memory\nvorel-cli: Address\t0012H\n"
       "vorel-cli: Read\t0000H\nvorel-cli: Expected\t2BBAH\n"},
      {Area::Config, 1, 0x0000, {"verify", "P", "--areas", "config"},
       "Compare result: mismatch\nvorel-cli: Configuration memory\nvorel-cli: Address\t2001H\n"
       "vorel-cli: Read\t0000H\nvorel-cli: Expected\t000BH\n"},
      {Area::Data, 5, 0x00, {"verify", "P", "--data", "D"},
       "Compare result: mismatch\nvorel-cli: Data memory\nvorel-cli: Address\t0005H\n"
       "vorel-cli: Read\t00H\nvorel-cli: Expected\t94H\n"},
  };
  for (Case& c : cases) {
    Use("PIC16F84A");
    const MemoryImage image = SampleImage(layout);
    const std::string program = WriteProgramHex(File("p.hex"), image);
    const std::string data = WriteDataHex(File("d.hex"), image);
    ASSERT_EQ(Run({"write", program, "--data", data}).code, kExitOk);
    simulator->Target().Poke(c.area, c.index, c.planted);
    for (std::string& arg : c.args) arg = arg == "P" ? program : arg == "D" ? data : arg;
    const CliOutcome outcome = Run(c.args);
    EXPECT_EQ(outcome.code, kExitMismatch);
    EXPECT_EQ(outcome.out, ChecksumText(ProgramChecksum(image)) + "\n");
    EXPECT_TRUE(Contains(outcome.err, c.report)) << outcome.err;
  }
}

TEST_F(CliCommandsTest, EraseBlanksTheChip) {
  Use("PIC16F84A");
  const MemoryImage image = SampleImage(layout);
  ASSERT_EQ(Run({"write", WriteProgramHex(File("p.hex"), image), "--data", WriteDataHex(File("d.hex"), image)}).code,
            kExitOk);
  const CliOutcome outcome = Run({"erase"});
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.out, "Erase complete\n");
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 0), 0x3FFFu);
  EXPECT_EQ(simulator->Target().Peek(Area::Data, 0), 0xFFu);
  // Writing over an unerased chip fails; --erase makes the same write work.
  const MemoryImage other = [&] {
    MemoryImage changed = SampleImage(layout);
    changed.SetProgramAt(0, 0x3FFF);
    return changed;
  }();
  ASSERT_EQ(Run({"write", WriteProgramHex(File("p.hex"), image)}).code, kExitOk);
  const std::string otherFile = WriteProgramHex(File("other.hex"), other);
  EXPECT_EQ(Run({"write", otherFile}).code, kExitFailed);
  EXPECT_EQ(Run({"write", otherFile, "--erase", "--verify"}).code, kExitOk);
}

// By default a write leaves out what would change nothing in the chip, blank data bytes only
// after its own --erase; --no-skip-blank sends everything. Either way the chip ends the same.
TEST_F(CliCommandsTest, WritesLeaveOutBlankRegionsUnlessToldNotTo) {
  Use("PIC16F628A");
  MemoryImage image(&layout);
  for (std::uint32_t i = 0; i < 40; ++i) image.SetProgramAt(i, 0x2800 + i);
  image.SetDataAt(3, 0x42);
  const std::string program = WriteProgramHex(File("p.hex"), image);
  const std::string data = WriteDataHex(File("d.hex"), image);
  const std::vector<std::string> ways[] = {{}, {"--erase"}, {"--erase", "--no-skip-blank"}};
  std::vector<std::uint64_t> sent;
  for (const std::vector<std::string>& options : ways) {
    Use("PIC16F628A");
    std::vector<std::string> args{"write", program, "--data", data, "--areas", "program,data", "--verify"};
    args.insert(args.end(), options.begin(), options.end());
    const CliOutcome outcome = Run(args);
    ASSERT_EQ(outcome.code, kExitOk) << outcome.err;
    ExpectChipHolds(image, true);
    sent.push_back(simulator->Stats().hostBytes);
  }
  // Without the erase, the blank words are still read back and every data byte is sent.
  EXPECT_LT(sent[1] * 3, sent[2]);
  EXPECT_LT(sent[1] * 2, sent[0]);
  EXPECT_LT(sent[0], sent[2]);
}

TEST_F(CliCommandsTest, AProgrammerThatFallsSilentFailsTheOperation) {
  struct Case {
    std::string device;
    std::vector<std::string> args;
    std::string says;
    std::uint64_t silentFrom = 3;  // host byte 1 is the presence check
  } cases[] = {
      {"PIC16F84A", {"version"}, "vorel-cli: the programmer did not report its firmware version\n", 2},
      {"PIC16F84A", {"erase"}, "vorel-cli: Erase failed\n"},
      {"PIC16F84A", {"read"}, "vorel-cli: Read failed\n"},
      {"PIC16F84A", {"verify", "p.hex"}, "vorel-cli: Program memory could not be compared.\n"},
      {"PIC16F84A", {"write", "p.hex"}, "vorel-cli: the device ID could not be read: Read failed\n"},
      // No device ID to check: the program write is the first operation.
      {"PIC16F84", {"write", "p.hex"}, "vorel-cli: Write result\nvorel-cli: Program memory: failed\n"},
  };
  for (Case& c : cases) {
    Use(c.device);
    zentrix::FirmwareOptions options;
    options.faults.silenceAfterHostByte = c.silentFrom;
    simulator = Simulator(c.device, options);
    if (c.args.size() > 1) c.args[1] = WriteProgramHex(File("p.hex"), SampleImage(layout));
    const CliOutcome outcome = Run(c.args);
    EXPECT_EQ(outcome.code, kExitFailed) << c.args[0];
    EXPECT_EQ(outcome.err, c.says);
    // Only the loaded file's checksum, printed before the programmer is asked anything.
    EXPECT_EQ(outcome.out, c.args.size() > 1 ? ChecksumText(ProgramChecksum(SampleImage(layout))) + "\n" : "");
  }
}

TEST_F(CliCommandsTest, WriteChecksTheDeviceIdFirst) {
  struct Case {
    std::string device;
    std::uint32_t planted;  // into configuration element 6
    bool force;
    int code;
    std::string says;
  } cases[] = {
      {"PIC16F84A", 0x0E20, false, kExitFailed,
       "vorel-cli: device ID 0x0E20 in the socket, PIC16F84A is 0x0560 (0x0E20 is PIC16F877A); --force writes anyway\n"},
      {"PIC16F84A", 0x3FFF, false, kExitFailed, "device ID 0x3FE0 in the socket, PIC16F84A is 0x0560;"},
      {"PIC16F84A", 0x0E20, true, kExitOk, "warning: device ID 0x0E20 in the socket, PIC16F84A is 0x0560"},
      {"PIC16F84A", 0x0567, false, kExitOk, ""},  // revision 7 of the same chip
      {"PIC12F629", 0x0F8C, false, kExitOk, ""},  // revision 12
      {"PIC16F877A", 0x0E2F, false, kExitOk, ""},  // revision 15: the PIC16F87xA has 4 revision bits
      {"PIC16F877A", 0x0E30, false, kExitFailed, "device ID 0x0E30 in the socket, PIC16F877A is 0x0E20;"},
      {"PIC16F84", 0x1234, false, kExitOk, ""},   // catalogue ID 0: not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + std::to_string(c.planted));
    Use(c.device);
    simulator->Target().Poke(Area::Config, 6, c.planted);
    const MemoryImage image = SampleImage(layout);
    std::vector<std::string> args = {"write", WriteProgramHex(File("p.hex"), image)};
    if (c.force) args.push_back("--force");
    const CliOutcome outcome = Run(args);
    EXPECT_EQ(outcome.code, c.code) << outcome.err;
    if (c.says.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_TRUE(Contains(outcome.err, c.says)) << outcome.err;
    }
    // A refused write leaves the chip blank.
    const std::uint32_t word1 = simulator->Target().Peek(Area::Program, 1);
    EXPECT_EQ(word1, c.code == kExitOk ? image.ProgramAt(1) : BlankValue(layout.programWordBits));
  }
}

TEST_F(CliCommandsTest, WriteChecksTheDeviceIdOfEveryFamilyThatHasOne) {
  const struct {
    const char* selected;
    const char* seated;
    std::string says;
  } cases[] = {
      {"PIC18F452", "PIC18F4550",
       "vorel-cli: device ID 0x1200 in the socket, PIC18F452 is 0x0420 (0x1200 is PIC18F4550); --force writes anyway\n"},
      {"dsPIC30F3014", "dsPIC30F4013",
       "vorel-cli: device ID 0x0141 in the socket, dsPIC30F3014 is 0x0160 (0x0141 is dsPIC30F4013); --force writes "
       "anyway\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    Use(c.selected);
    simulator = Simulator(c.seated);
    const MemoryImage image = SampleImage(layout);
    const CliOutcome outcome = Run({"write", WriteProgramHex(File("p.hex"), image)});
    EXPECT_EQ(outcome.code, kExitFailed);
    EXPECT_EQ(outcome.err, c.says);
    EXPECT_EQ(simulator->Target().Peek(Area::Program, 1), BlankValue(layout.programWordBits));
  }
}

TEST_F(CliCommandsTest, HexErrorsStopTheLoadUnlessIgnored) {
  Use("PIC16F84A");
  // Line 2 has a bad checksum; the words of its record are kept when the load goes on.
  const std::string bad = File("bad.hex");
  WriteText(bad, ":020000000A28CC\n:020002000B28CA\n:00000001FF\n");
  const CliOutcome stopped = Run({"write", bad, "--areas", "program"});
  EXPECT_EQ(stopped.code, kExitFileError);
  EXPECT_EQ(stopped.err, "vorel-cli: " + bad +
                             ": Checksum error: the data is corrupt.\nvorel-cli: Line 2: :020002000B28CA\n" +
                             "vorel-cli: " + bad + ": The HEX file could not be loaded.\n");
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 0), 0x3FFFu);  // nothing written

  const CliOutcome ignored = Run({"write", bad, "--areas", "program", "--ignore-hex-errors"});
  EXPECT_EQ(ignored.code, kExitOk) << ignored.err;
  EXPECT_TRUE(Contains(ignored.err, "warning: " + bad + ": Checksum error")) << ignored.err;
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 0), 0x280Au);
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 1), 0x280Bu);

  // A record type the reader does not know ends the load whatever the flag says.
  WriteText(bad, ":020000060A28C6\n:00000001FF\n");
  EXPECT_EQ(Run({"verify", bad, "--ignore-hex-errors"}).code, kExitFileError);
  const CliOutcome missing = Run({"verify", File("none.hex")});
  EXPECT_EQ(missing.code, kExitFileError);
  EXPECT_EQ(missing.err,
            "vorel-cli: " + File("none.hex") + ": The file could not be opened. (No such file or directory)\n");
  // A data byte beyond the data memory is out of range.
  WriteText(File("d.hex"), ":01004000AA15\n:00000001FF\n");
  EXPECT_TRUE(Contains(Run({"verify", "--areas", "data", "--data", File("d.hex")}).err,
                       "The line has data outside the device's memory."));
}

TEST_F(CliCommandsTest, AreasTheChipLacksAreSkipped) {
  Use("PIC16F73");  // no data memory
  const MemoryImage image = SampleImage(layout);
  const std::string program = WriteProgramHex(File("p.hex"), image);
  WriteText(File("d.hex"), ":00000001FF\n");
  const CliOutcome outcome = Run({"write", program, "--data", File("d.hex"), "--verify"});
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.err, "vorel-cli: PIC16F73 has no data memory: data skipped\n");
  EXPECT_FALSE(Contains(outcome.out, "Data memory"));
  const CliOutcome nothing = Run({"verify", "--areas", "data", "--data", File("d.hex")});
  EXPECT_EQ(nothing.code, kExitUsage);
  EXPECT_TRUE(Contains(nothing.err, "Select the memory to compare."));
}

TEST_F(CliCommandsTest, CalibrationIsKeptUnlessTurnedOffAndVerifyAgreesWithWriteVerify) {
  for (const char* name : {"PIC12F629", "PIC12F509"}) {
    SCOPED_TRACE(name);
    Use(name);
    const std::uint32_t oscCal = layout.programWords - 1;
    const std::uint32_t factoryOscCal = simulator->Target().Peek(Area::Program, oscCal);
    ASSERT_NE(factoryOscCal, BlankValue(layout.programWordBits));
    MemoryImage image = SampleImage(layout);  // the calibration word blank, as compiled files leave it
    const std::string program = WriteProgramHex(File("p.hex"), image);
    const std::string note = FormatText("vorel-cli: OSCCAL %04XH: kept, not compared\n", oscCal);

    // The kept word is the chip's own: write --verify and verify both leave it out, and say so.
    const CliOutcome kept = Run({"write", program, "--erase", "--verify"});
    EXPECT_EQ(kept.code, kExitOk) << kept.err;
    EXPECT_EQ(kept.err, note);
    EXPECT_EQ(simulator->Target().Peek(Area::Program, oscCal), factoryOscCal);
    const CliOutcome verified = Run({"verify", program});
    EXPECT_EQ(verified.code, kExitOk) << verified.err;
    EXPECT_EQ(verified.err, note);
    EXPECT_EQ(Run({"verify", program, "--skip-calibration-compare"}).err, "");

    // A file that sets the word is compared on it, and the mismatch says what the word is.
    image.SetProgramAt(oscCal, factoryOscCal ^ 0x0001);
    const std::string setting = WriteProgramHex(File("osccal.hex"), image);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"write", setting, "--erase", "--verify"}, std::vector<std::string>{"verify", setting}}) {
      const CliOutcome compared = Run(command);
      EXPECT_EQ(compared.code, kExitMismatch) << command.front();
      EXPECT_TRUE(Contains(compared.err, FormatText("%04XH is the calibration word OSCCAL", oscCal))) << compared.err;
      EXPECT_TRUE(Contains(compared.err, "--skip-calibration-compare")) << compared.err;
    }
    ASSERT_EQ(Run({"write", setting, "--erase"}).code, kExitOk);  // the mismatch stopped it before the configuration
    EXPECT_EQ(Run({"verify", setting, "--skip-calibration-compare"}).code, kExitOk);

    ASSERT_EQ(Run({"erase", "--no-keep-calibration"}).code, kExitOk);
    EXPECT_EQ(simulator->Target().Peek(Area::Program, oscCal), BlankValue(layout.programWordBits));
    const CliOutcome unkept = Run({"write", setting, "--no-keep-calibration", "--verify"});
    EXPECT_EQ(unkept.code, kExitOk) << unkept.err;
    EXPECT_EQ(unkept.err, "");
  }
}

TEST_F(CliCommandsTest, WriteVerifyComparesTheCodeBeforeTheConfigurationProtectsIt) {
  Use("PIC16F84A");
  MemoryImage image = SampleImage(layout);
  image.SetConfigAt(7, 0x000F);  // every code-protect bit programmed
  const std::string program = WriteProgramHex(File("p.hex"), image);
  const CliOutcome outcome = Run({"write", program, "--verify"});
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_TRUE(simulator->Target().CodeProtected());
  // Afterwards the protected code reads as zeros.
  EXPECT_EQ(Run({"verify", program}).code, kExitMismatch);
}

TEST_F(CliCommandsTest, TheSimulatedChipPersistsInItsStateFile) {
  device = "PIC16F84A";
  layout = LayoutOf(device);
  const MemoryImage image = SampleImage(layout);
  const std::string program = WriteProgramHex(File("p.hex"), image);
  const std::string state = File("chip.json");
  const std::vector<std::string> sim = {"--sim=" + state, "--device", device};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), sim.begin(), sim.end());
    return RunVorelCli(args);
  };
  EXPECT_EQ(run({"verify", program}).code, kExitMismatch);  // a fresh chip: the file is made
  EXPECT_EQ(run({"write", program}).code, kExitOk);
  EXPECT_EQ(run({"verify", program}).code, kExitOk);

  // A state file of another chip is refused and left as it is.
  const std::string saved = ReadText(state);
  const CliOutcome other = RunVorelCli({"--sim=" + state, "--device", "PIC16F628A", "erase"});
  EXPECT_EQ(other.code, kExitFileError);
  EXPECT_TRUE(Contains(other.err, state)) << other.err;
  EXPECT_EQ(ReadText(state), saved);
}

TEST_F(CliCommandsTest, NoProgrammerExitsFive) {
  const CliOutcome missing =
      RunVorelCli({"--port", File("no-such-port"), "--device", "PIC16F84A", "erase"});
  EXPECT_EQ(missing.code, kExitNoProgrammer);
  EXPECT_EQ(missing.err, "vorel-cli: Cannot open " + File("no-such-port") + ".\nvorel-cli: It does not exist.\n");

  PseudoTerminal silent;  // a port that opens, with nothing on the other end
  ASSERT_TRUE(silent.Valid());
  const CliOutcome quiet = RunVorelCli({"--port", silent.SlavePath(), "version"},
                                       {.serialTimeout = std::chrono::milliseconds(20)});
  EXPECT_EQ(quiet.code, kExitNoProgrammer);
  EXPECT_EQ(quiet.err,
            "vorel-cli: No Zentrix found on " + silent.SlavePath() + ".\nvorel-cli: Check the connection.\n");

  // COMn goes through the ports folder.
  ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  std::filesystem::create_symlink(File("gone"), folder.Path() / "COM7");
  EXPECT_EQ(RunVorelCli({"--port", "com7", "version"}).err,
            "vorel-cli: Cannot open " + File("gone") + ".\nvorel-cli: It does not exist.\n");
}

TEST_F(CliCommandsTest, ProgressOnlyOnATerminalAndTrafficIntoTheLog) {
  Use("PIC16F84A");
  const std::string program = WriteProgramHex(File("p.hex"), SampleImage(layout));
  const CliOutcome plain = Run({"write", program, "--log", File("traffic.log")});
  EXPECT_EQ(plain.code, kExitOk);
  EXPECT_EQ(plain.err, "");
  const std::string log = ReadText(File("traffic.log"));
  EXPECT_EQ(log.rfind("\nTx: 00 \nRx: A5 ", 0), 0u) << log.substr(0, 40);  // the presence check comes first
  EXPECT_GT(log.size(), 1024u * 2 * 3);  // every program word went out

  const CliOutcome shown = Run({"verify", program}, /*terminal=*/true);
  EXPECT_TRUE(Contains(shown.err, "Comparing program memory")) << shown.err;
  EXPECT_TRUE(Contains(shown.err, "%"));
  EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K");  // the bar is cleared at the end
  EXPECT_EQ(Run({"verify", program, "--quiet"}, true).err, "");

  const CliOutcome unwritable = Run({"verify", program, "--log", File("no/such/folder/x.log")});
  EXPECT_EQ(unwritable.code, kExitFileError);

  // A device is prepared once the programmer has answered (the dsPIC30F powers the target off).
  Use("dsPIC30F4013");
  ASSERT_EQ(Run({"erase", "--log", File("dspic.log")}).code, kExitOk);
  EXPECT_EQ(ReadText(File("dspic.log")).rfind("\nTx: 00 \nRx: A5 \nTx: 04 \nRx: A5 ", 0), 0u);
}

}  // namespace
}  // namespace vorel::test
