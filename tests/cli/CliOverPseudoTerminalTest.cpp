// vorel-cli against the real zentrix-sim on a pseudo-terminal, through the ports folder,
// with a program that gpasm assembled.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/ChildProcess.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "device/Checksum.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

constexpr const char* kSource = R"(
        list    p=16f877a
        __config 0x3FF1
        __idlocs 0x1234
        org     0
start:  movlw   0x55
        movwf   0x20
        incf    0x20, f
        goto    start
        org     0x100
        retlw   0x42
        end
)";

TEST(CliOverPseudoTerminal, WriteReadVerifyAGpasmProgram) {
  TempFolder folder;
  const std::filesystem::path dir = folder.Path();
  WriteText(dir / "blink.asm", kSource);
  ASSERT_EQ(RunProgram({"gpasm", "-q", "-o", (dir / "blink.hex").string(), (dir / "blink.asm").string()}), 0)
      << "gpasm (scripts/setup installs it)";

  ChildProcess sim;
  ASSERT_TRUE(sim.Start({ZENTRIX_SIM_EXECUTABLE, "--device", "PIC16F877A", "--link", (dir / "COM9").string(),
                         "--state", (dir / "chip.json").string()}));
  std::string ready;
  ASSERT_TRUE(sim.ReadLine(ready, std::chrono::seconds(10)));
  ASSERT_EQ(ready, "ready " + (dir / "COM9").string());

  ScopedEnv ports("VOREL_PORTS_DIR", dir.string());
  const std::vector<std::string> port = {"--port", "COM9", "--device", "pic16f877a"};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), port.begin(), port.end());
    return RunVorelCli(args);
  };

  const MemoryLayout layout = LayoutOf("PIC16F877A");
  MemoryImage assembled(&layout);
  ASSERT_TRUE(LoadHex((dir / "blink.hex").string(), assembled));

  EXPECT_EQ(run({"version"}).out, "Firmware Version 1.5QN\n");
  const CliOutcome written = run({"write", (dir / "blink.hex").string(), "--verify"});
  EXPECT_EQ(written.code, kExitOk) << written.err;
  EXPECT_EQ(written.out,
            ChecksumText(ProgramChecksum(assembled)) +
                "\nWrite result\nProgram memory: done\nConfiguration memory: done\nCompare result: match\n");

  const CliOutcome read = run({"read", "-o", (dir / "back.hex").string()});
  ASSERT_EQ(read.code, kExitOk) << read.err;
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex((dir / "back.hex").string(), back));
  for (std::uint32_t i = 0; i < layout.programWords; ++i) ASSERT_EQ(back.ProgramAt(i), assembled.ProgramAt(i)) << i;
  for (std::uint32_t i : {0u, 1u, 2u, 3u, 7u}) EXPECT_EQ(back.ConfigAt(i), assembled.ConfigAt(i)) << i;

  // One word different in the file: verify names its address.
  MemoryImage planted(&layout);
  planted.CopyFrom(assembled);
  planted.SetProgramAt(0x100, 0x3443);
  const CliOutcome mismatch = run({"verify", WriteProgramHex(dir / "planted.hex", planted)});
  EXPECT_EQ(mismatch.code, kExitMismatch);
  EXPECT_NE(mismatch.err.find("Address\t0100H\nvorel-cli: Read\t3442H\nvorel-cli: Expected\t3443H"),
            std::string::npos)
      << mismatch.err;

  // The chip the simulator keeps is the assembled program.
  ASSERT_EQ(sim.Stop(), 0);
  const nlohmann::json state = nlohmann::json::parse(ReadText(dir / "chip.json"));
  EXPECT_EQ(state["program"][0], 0x3055);
  EXPECT_EQ(state["program"][0x100], 0x3442);
  EXPECT_EQ(state["config"][7], 0x3FF1);
}

}  // namespace
}  // namespace vorel::test
