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
                    UsageCase{{"--device", "PIC16F84A", "read", "--areas", "data"}, "--areas data needs --data-out"},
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
                              "unknown command 's.json' (a state file goes with --sim=STATE.json)"}));

TEST(CliArguments, DefaultAreasFollowTheFilesNamed) {
  struct Case {
    std::vector<std::string> args;
    AreaSet areas;
  } cases[] = {
      {{"--device", "X", "read"}, {true, true, false}},
      {{"--device", "X", "read", "--data-out", "d.hex"}, {true, true, true}},
      {{"--device", "X", "write", "p.hex"}, {true, true, false}},
      {{"--device", "X", "verify", "p.hex", "--data", "d.hex"}, {true, true, true}},
      {{"--device", "X", "verify", "--areas", "data", "--data", "d.hex"}, {false, false, true}},
      {{"--device", "X", "read", "--areas=config"}, {false, true, false}},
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
                           "  4  a file could not be read", "  5  no programmer answered"})
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace vorel::test
