// The command line: what is refused before anything touches a port, and the defaults.

#include <gtest/gtest.h>

#include "cli/CliArguments.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"

namespace vorel::test {
namespace {

struct UsageCase {
  std::vector<std::string> args;
  std::string says;
};

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, ExitsTwoWithTheReasonAndTouchesNoPort) {
  // No --sim and no programmer anywhere: a usage error must come before any connection.
  const CliOutcome outcome = RunVorelCli(GetParam().args);
  EXPECT_EQ(outcome.code, kExitUsage);
  EXPECT_NE(outcome.err.find(GetParam().says), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrorTest,
    testing::Values(UsageCase{{}, "no command given"},
                    UsageCase{{"flash"}, "unknown command 'flash'"},
                    UsageCase{{"--device", "PIC16F84A", "read", "--frobnicate"}, "unknown option --frobnicate"},
                    UsageCase{{"read"}, "read needs --device NAME"},
                    UsageCase{{"--device", "PIC99X1", "erase"}, "unknown device 'PIC99X1'; 'vorel-cli devices'"},
                    UsageCase{{"--device", "PIC16F84A", "write"}, "write needs PROGRAM.hex"},
                    UsageCase{{"--device", "PIC16F84A", "verify", "a.hex", "b.hex"}, "unexpected argument 'b.hex'"},
                    UsageCase{{"--device", "PIC16F84A", "read", "--verify"}, "--verify is not an option of read"},
                    UsageCase{{"--device", "PIC16F84A", "erase", "-o", "x.hex"}, "-o is not an option of erase"},
                    UsageCase{{"--device", "PIC16F84A", "--port", "COM3", "--sim", "erase"}, "exclude each other"},
                    UsageCase{{"--device", "PIC16F84A", "read", "--areas", "program,eeprom"}, "--areas takes"},
                    UsageCase{{"--device", "PIC16F84A", "verify", "--areas", "data"},
                              "--areas data needs --data DATA.hex, or a PROGRAM.hex with data EEPROM records"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--areas", "program", "--data", "d.hex"},
                              "--data names a file but --areas leaves out data"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--areas", "data", "--data", "d.hex"},
                              "PROGRAM.hex is given but --areas has neither"},
                    UsageCase{{"--device", "PIC16F84A", "read", "--areas", "data", "--data-out", "d.hex", "-o", "p.hex"},
                              "-o names a program file"},
                    UsageCase{{"--port"}, "--port needs a value"},
                    UsageCase{{"--quiet=yes", "devices"}, "--quiet takes no value"},
                    UsageCase{{"--sim=s.json", "version"}, "--sim=STATE.json needs --device"},
                    UsageCase{{"--device", "PIC16F84A", "identify"}, "identify finds the device itself"},
                    UsageCase{{"identify", "--areas", "program"}, "--areas is not an option of identify"},
                    UsageCase{{"--sim", "s.json", "--device", "PIC16F84A", "erase"},
                              "unknown command 's.json' (a state file goes with --sim=STATE.json)"},
                    // Several ports, serial numbers, the results log.
                    UsageCase{{"--device", "PIC16F84A", "--port", "COM3", "--port", "com3", "erase"},
                              "the port com3 is named twice"},
                    UsageCase{{"--device", "PIC16F84A", "--ports", "COM3,,COM4", "erase"}, "--ports takes port names"},
                    UsageCase{{"--device", "PIC16F84A", "--sim", "--ports", "COM3", "erase"}, "exclude each other"},
                    UsageCase{{"--device", "PIC16F84A", "--ports", "COM3,COM4", "read"},
                              "read on several ports needs -o FILE"},
                    UsageCase{{"--device", "PIC16F84A", "--ports", "a/x,b/x", "--log", "t.log", "erase"},
                              "the ports a/x and b/x would share the per-port file names (x)"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "5"},
                              "--serial needs --serial-at ADDRESS"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial-at", "5"},
                              "the --serial-... options need --serial START"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "65536", "--serial-at", "0",
                               "--serial-width", "2"},
                              "the serial number 65536 does not fit in 2 bytes"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "1", "--serial-at", "0",
                               "--serial-width", "9"},
                              "--serial-width takes 1 to 8 (bytes), not '9'"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "1", "--serial-at", "0",
                               "--serial-format", "ascii"},
                              "--serial-format takes retlw, word or bytes"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "-1", "--serial-at", "0"},
                              "--serial takes a number"},
                    UsageCase{{"--device", "PIC16F84A", "write", "p.hex", "--serial", "1", "--serial-at", "0",
                               "--serial-file", "x.csv", "--log-results", "x.csv"},
                              "--serial-file and --log-results name the same file"},
                    UsageCase{{"--device", "PIC16F84A", "verify", "p.hex", "--serial", "1"},
                              "--serial is not an option of verify"},
                    UsageCase{{"--device", "PIC16F84A", "blank-check", "-o", "x.hex"},
                              "-o is not an option of blank-check"},
                    // A message quotes a few hundred bytes of an argument at most.
                    UsageCase{{"--device", std::string(100000, 'X'), "erase"},
                              "unknown device '" + std::string(200, 'X') + "… (100000 bytes)'; "}));

TEST(CliArguments, DefaultAreasFollowTheFilesNamed) {
  struct Case {
    std::vector<std::string> args;
    AreaSet areas;
  } cases[] = {
      {{"--device", "X", "read"}, {true, true, true}},  // one file with all the chip has
      {{"--device", "X", "read", "--data-out", "d.hex"}, {true, true, true}},
      {{"--device", "X", "read", "--areas", "data", "-o", "all.hex"}, {false, false, true}},
      {{"--device", "X", "write", "p.hex"}, {true, true, false}},  // data once the file turns out to carry it
      {{"--device", "X", "write", "p.hex", "--areas", "data"}, {false, false, true}},
      {{"--device", "X", "verify", "p.hex", "--data", "d.hex"}, {true, true, true}},
      {{"--device", "X", "verify", "--areas", "data", "--data", "d.hex"}, {false, false, true}},
      {{"--device", "X", "read", "--areas=config"}, {false, true, false}},
      {{"--device", "X", "blank-check"}, {true, true, true}},
      {{"--device", "X", "blank-check", "--areas", "data"}, {false, false, true}},
  };
  for (const Case& c : cases) {
    CliArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseCliArguments(c.args, parsed, error)) << error;
    EXPECT_EQ(parsed.areas.program, c.areas.program) << c.args.back();
    EXPECT_EQ(parsed.areas.config, c.areas.config) << c.args.back();
    EXPECT_EQ(parsed.areas.data, c.areas.data) << c.args.back();
  }
}

TEST(CliArguments, OptionsMayStandAfterTheCommandAndDoubleDashEndsThem) {
  CliArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseCliArguments({"write", "--sim=chip.json", "--device", "pic16f84a", "--", "-odd.hex"}, parsed, error))
      << error;
  EXPECT_EQ(parsed.command, CliCommand::Write);
  EXPECT_TRUE(parsed.sim);
  EXPECT_EQ(parsed.simState, "chip.json");
  EXPECT_EQ(parsed.programFile, "-odd.hex");
}

TEST(CliArguments, HelpListsEveryExitCode) {
  const CliOutcome outcome = RunVorelCli({"--help"});
  EXPECT_EQ(outcome.code, kExitOk);
  for (const char* line : {"  0  success", "  1  an operation failed", "  2  usage", "  3  compare mismatch",
                           "  4  a file could not be read", "  5  no programmer answered", "  130  interrupted",
                           "  141  stdout or stderr was closed"})
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace vorel::test
