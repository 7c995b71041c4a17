// What reaches the terminal from outside (a HEX line, a port name) is shown, never obeyed.

#include <gtest/gtest.h>

#include "cli/CliSeams.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

TEST(EscapeControlsTest, ShowsWhatATerminalWouldObey) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain ASCII, tab\tkept", "plain ASCII, tab\tkept"},
      {"ファイルを開けませんでした。", "ファイルを開けませんでした。"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"cr\rnul", "cr\\x0Dnul"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"del\x7f", "del\\x7F"},
      {"c1 \xc2\x9b" "31m", "c1 \\xC2\\x9B31m"},             // U+009B, the one-byte CSI
      {"raw \x9b" "31m", "raw \\x9B31m"},                      // not UTF-8 at all
      {"overlong \xc0\x9b", "overlong \\xC0\\x9B"},
      {"cut \xe3\x83", "cut \\xE3\\x83"},                      // a sequence the line end cut
      {"nbsp \xc2\xa0 stays", "nbsp \xc2\xa0 stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

TEST(EscapeControlsTest, PortNamesAndHexLinesReachStderrEscaped) {
  TempFolder folder;
  const std::string port = (folder.Path() / "\x1b[31mred").string();
  const CliOutcome missing = RunVorelCli({"--port", port, "--device", "PIC16F84A", "erase"});
  EXPECT_EQ(missing.code, kExitNoProgrammer);
  EXPECT_EQ(missing.err, "vorel-cli: Cannot open " + folder.Path().string() + "/\\x1B[31mred.\n");

  const std::string hex = (folder.Path() / "p.hex").string();
  WriteText(hex, ":0400000001\x1b]0;pwned\x07\n");
  auto simulator = Simulator("PIC16F84A");
  const CliOutcome bad = RunVorelCli({"--sim", "--device", "PIC16F84A", "verify", hex}, {.simulator = simulator.get()});
  EXPECT_EQ(bad.code, kExitFileError);
  EXPECT_NE(bad.err.find("Line 1: :0400000001\\x1B]0;pwned\\x07\n"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace vorel::test
