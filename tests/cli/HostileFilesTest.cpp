// Files that are not what a user means by a file, and files that used to lose data without a
// word, as each program meets them: vorel-cli's program file, data file and --sim state file,
// and zentrix-sim's state file; then what -o and --data-out do with links, FIFOs and terminals.
// The real executables run with a deadline, so a hang is seen as one and a crash as a signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>

#include "cli/ChildProcess.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "hexfile/HexTestSupport.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

// Far beyond what any of these runs needs (milliseconds); reached only by a hang.
constexpr std::chrono::seconds kDeadline{20};
constexpr const char* kDevice = "PIC16F84A";

std::string Replaced(std::string text, const std::string& path) {
  for (std::size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at + path.size()))
    text.replace(at, 4, path);
  return text;
}

const std::string kFirst = Record(0, 0, {0x34, 0x12});   // program word 0 = 0x1234, data bytes 0, 1
const std::string kSecond = Record(0, 2, {0x67, 0x05});  // program word 1 = 0x0567, data bytes 2, 3
const std::string kEnd = ":00000001FF";

enum class Role { ProgramFile, DataFile, CliState, SimState };

const char* RoleName(Role role) {
  switch (role) {
    case Role::ProgramFile: return "ProgramFile";
    case Role::DataFile: return "DataFile";
    case Role::CliState: return "CliState";
    case Role::SimState: return "SimState";
  }
  return "";
}

bool IsHexRole(Role role) { return role == Role::ProgramFile || role == Role::DataFile; }

struct HostileFile {
  const char* name;
  // Makes the file in the folder and gives its path; an empty path skips the row, `skip` says why.
  std::function<std::string(const fs::path& folder, std::string& skip)> make;
  // A file that cannot be read gives this reason in every role.
  std::string reason = {};
  // A readable HEX file (no reason): the outcome as program or data file, "FILE" for its path,
  // and what the chip then holds (program words or data bytes from index 0).
  int hexCode = kExitOk;
  std::string hexSays = {};
  std::vector<std::uint32_t> program = {};
  std::vector<std::uint32_t> data = {};
  // A readable state file: stderr of vorel-cli and zentrix-sim after their prefix.
  std::string stateSays = {};
};

std::string Make(const fs::path& path, const std::string& text) {
  WriteText(path, text);
  return path.string();
}

const HostileFile kHostileFiles[] = {
    {.name = "Directory",
     .make = [](const fs::path& folder, std::string&) {
       fs::create_directory(folder / "dir.hex");
       return (folder / "dir.hex").string();
     },
     .reason = "a directory, not a regular file"},
    {.name = "FifoWithoutWriter",
     .make = [](const fs::path& folder, std::string&) {
       const fs::path path = folder / "fifo.hex";
       return ::mkfifo(path.c_str(), 0600) == 0 ? path.string() : std::string();
     },
     .reason = "a FIFO, not a regular file"},
    {.name = "DevZero",
     .make = [](const fs::path&, std::string&) { return std::string("/dev/zero"); },
     .reason = "a character device, not a regular file"},
    {.name = "DevNull",
     .make = [](const fs::path&, std::string&) { return std::string("/dev/null"); },
     .reason = "a character device, not a regular file"},
    {.name = "HugeSparseFile",
     .make = [](const fs::path& folder, std::string& skip) {
       const fs::path path = folder / "huge.hex";
       WriteText(path, kFirst + "\n");
       std::error_code error;
       fs::resize_file(path, std::uintmax_t{1} << 40, error);  // 1 TiB of holes: never read
       if (error) skip = "this file system cannot hold a 1 TiB sparse file: " + error.message();
       return error ? std::string() : path.string();
     },
     .reason = "larger than 16 MiB"},
    {.name = "SymlinkLoop",
     .make = [](const fs::path& folder, std::string&) {
       fs::create_symlink("loop-b.hex", folder / "loop-a.hex");
       fs::create_symlink("loop-a.hex", folder / "loop-b.hex");
       return (folder / "loop-a.hex").string();
     },
     .reason = "Too many levels of symbolic links"},
    {.name = "NoReadPermission",
     .make = [](const fs::path& folder, std::string& skip) {
       if (::geteuid() == 0) {
         skip = "root reads a file without read permission";
         return std::string();
       }
       const std::string path = Make(folder / "locked.hex", kFirst + "\n" + kEnd + "\n");
       fs::permissions(path, fs::perms::none);
       return path;
     },
     .reason = "Permission denied"},
    {.name = "CrLineEnds",
     .make = [](const fs::path& folder, std::string&) {
       return Make(folder / "cr.hex", kFirst + "\r" + kSecond + "\r" + kEnd + "\r");
     },
     .program = {0x1234, 0x0567},
     .data = {0x34, 0x12, 0x67, 0x05}},
    {.name = "TwoRecordsOnALine",
     .make = [](const fs::path& folder, std::string&) {
       return Make(folder / "two.hex", kFirst + kSecond + "\n" + kEnd + "\n");
     },
     .hexCode = kExitFileError,
     .hexSays = "vorel-cli: FILE: The line has characters that do not belong in a HEX file.\nvorel-cli: Line 1: " +
                kFirst + kSecond + "\nvorel-cli: FILE: The HEX file could not be loaded.\n"},
    {.name = "NoDataRecord",
     .make = [](const fs::path& folder, std::string&) {
       return Make(folder / "nodata.hex", Record(4, 0, {0x00, 0x00}) + "\n" + kEnd + "\n");
     },
     .hexCode = kExitFileError,
     .hexSays = "vorel-cli: no data in FILE\n"},
    {.name = "DeviceNotAString",
     .make = [](const fs::path& folder, std::string&) {
       return Make(folder / "state.json", R"({"device": 84, "program": [], "config": [], "data": []})");
     },
     .stateSays = "FILE: \"device\" is not a string\n"},
};

struct Cell {
  const HostileFile* file;
  Role role;
};

void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.file->name << " as " << RoleName(cell.role); }

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (const HostileFile& file : kHostileFiles) {
    for (Role role : {Role::ProgramFile, Role::DataFile, Role::CliState, Role::SimState}) {
      const bool applies = !file.reason.empty() || (IsHexRole(role) ? file.stateSays.empty() : !file.stateSays.empty());
      if (applies) cells.push_back({&file, role});
    }
  }
  return cells;
}

class HostileFileTest : public testing::TestWithParam<Cell> {
 protected:
  std::string In(const std::string& name) const { return (folder.Path() / name).string(); }
  TempFolder folder;
};

TEST_P(HostileFileTest, EndsPromptlyWithTheDocumentedCodeAndMessage) {
  const HostileFile& file = *GetParam().file;
  const Role role = GetParam().role;
  std::string skip;
  const std::string path = file.make(folder.Path(), skip);
  if (path.empty()) GTEST_SKIP() << skip;
  const std::string state = In("chip.json");
  const std::string good = Make(In("good.hex"), kFirst + "\n" + kEnd + "\n");
  const std::string cli = VOREL_CLI_EXECUTABLE;

  std::vector<std::string> command;
  switch (role) {
    case Role::ProgramFile: command = {cli, "--sim=" + state, "--device", kDevice, "write", path}; break;
    case Role::DataFile: command = {cli, "--sim=" + state, "--device", kDevice, "write", good, "--data", path}; break;
    case Role::CliState: command = {cli, "--sim=" + path, "--device", kDevice, "erase"}; break;
    case Role::SimState:
      command = {ZENTRIX_SIM_EXECUTABLE, "--device", kDevice, "--state", path, "--link", In("COM9")};
      break;
  }
  const Finished run = RunToEnd(command, kDeadline);
  ASSERT_FALSE(run.hung) << "still running after " << kDeadline.count() << " s";
  ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err;

  const char* prefix = role == Role::SimState ? "zentrix-sim: " : "vorel-cli: ";
  const int failed = role == Role::SimState ? 1 : kExitFileError;
  if (!file.reason.empty()) {
    EXPECT_EQ(run.code, failed);
    EXPECT_EQ(run.err, IsHexRole(role)
                           ? "vorel-cli: " + path + ": The file could not be opened. (" + file.reason + ")\n"
                           : prefix + ("cannot read " + path + ": " + file.reason + "\n"));
  } else if (!IsHexRole(role)) {
    EXPECT_EQ(run.code, failed);
    EXPECT_EQ(run.err, prefix + Replaced(file.stateSays, path));
  } else {
    EXPECT_EQ(run.code, file.hexCode);
    EXPECT_EQ(run.err, Replaced(file.hexSays, path));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(In("COM9")))) << "the simulator never served";

  const std::vector<std::uint32_t>& expected = role == Role::ProgramFile ? file.program : file.data;
  if (IsHexRole(role) && !expected.empty()) {
    const nlohmann::json chip = nlohmann::json::parse(ReadText(state));
    const nlohmann::json& area = chip[role == Role::ProgramFile ? "program" : "data"];
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(area[i], expected[i]) << "element " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFileRole, HostileFileTest, testing::ValuesIn(Cells()),
                         [](const testing::TestParamInfo<Cell>& info) {
                           return std::string(info.param.file->name) + "_" + RoleName(info.param.role);
                         });

// -o and --data-out: a link leads to the file that is replaced; what is not a regular file
// is written into, never replaced.
struct OutputCase {
  const char* name;
  // Sets up the target in the folder and gives the path to name on the command line.
  std::function<std::string(const fs::path& folder)> make;
  int code;
  std::string says;  // stderr, "FILE" for the target's path
  // Checks afterwards, given the folder and what the reference read wrote to a plain file.
  std::function<void(const fs::path& folder, const std::string& hex)> check;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

fs::file_type TypeOf(const fs::path& path) { return fs::symlink_status(path).type(); }

class OutputTargetTest : public testing::TestWithParam<std::tuple<OutputCase, const char*>> {
 protected:
  // A chip with a varied image in a state file, so that every read writes a sizeable file.
  void SetUp() override {
    const MemoryLayout layout = LayoutOf(kDevice);
    const MemoryImage image = SampleImage(layout);
    const std::string program = WriteProgramHex(folder.Path() / "sample.hex", image);
    const std::string data = WriteDataHex(folder.Path() / "sample-data.hex", image);
    ASSERT_EQ(RunVorelCli({"--sim=" + State(), "--device", kDevice, "write", program, "--data", data}).code, kExitOk);
  }
  std::string State() const { return (folder.Path() / "chip.json").string(); }
  std::vector<std::string> Read(const char* option, const std::string& target) const {
    const bool program = std::string(option) == "-o";
    return {VOREL_CLI_EXECUTABLE, "--sim=" + State(), "--device", kDevice, "read", "--areas",
            program ? "program,config" : "data", option, target};
  }
  TempFolder folder;
};

const OutputCase kOutputCases[] = {
    {"LinkToAFileReplacesTheFileAndKeepsLinkAndMode",
     [](const fs::path& folder) {
       WriteText(folder / "real.hex", "old\n");
       fs::permissions(folder / "real.hex", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       fs::create_symlink("real.hex", folder / "link.hex");
       return (folder / "link.hex").string();
     },
     kExitOk, "",
     [](const fs::path& folder, const std::string& hex) {
       EXPECT_EQ(fs::read_symlink(folder / "link.hex"), "real.hex");
       EXPECT_EQ(ReadText(folder / "real.hex"), hex);
       EXPECT_EQ(fs::status(folder / "real.hex").permissions(),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
    {"ChainOfRelativeLinksAcrossFolders",
     [](const fs::path& folder) {
       fs::create_directory(folder / "sub");
       WriteText(folder / "sub" / "real.hex", "old\n");
       fs::create_symlink("real.hex", folder / "sub" / "b.hex");
       fs::create_symlink("sub/b.hex", folder / "a.hex");
       return (folder / "a.hex").string();
     },
     kExitOk, "",
     [](const fs::path& folder, const std::string& hex) {
       EXPECT_EQ(TypeOf(folder / "a.hex"), fs::file_type::symlink);
       EXPECT_EQ(TypeOf(folder / "sub" / "b.hex"), fs::file_type::symlink);
       EXPECT_EQ(ReadText(folder / "sub" / "real.hex"), hex);
     }},
    {"DanglingLinkCreatesTheFileItNames",
     [](const fs::path& folder) {
       fs::create_symlink("new.hex", folder / "link.hex");
       return (folder / "link.hex").string();
     },
     kExitOk, "",
     [](const fs::path& folder, const std::string& hex) {
       EXPECT_EQ(TypeOf(folder / "link.hex"), fs::file_type::symlink);
       EXPECT_EQ(ReadText(folder / "new.hex"), hex);
     }},
    {"FifoWithoutReaderFailsAtOnce",
     [](const fs::path& folder) {
       ::mkfifo((folder / "fifo").c_str(), 0600);
       return (folder / "fifo").string();
     },
     kExitFileError, "vorel-cli: cannot write FILE: no process reads from it\n",
     [](const fs::path& folder, const std::string&) { EXPECT_EQ(TypeOf(folder / "fifo"), fs::file_type::fifo); }},
};

TEST_P(OutputTargetTest, WritesWhereTheNameLeads) {
  const auto& [c, option] = GetParam();
  const std::string reference = (folder.Path() / "reference.hex").string();
  ASSERT_EQ(RunToEnd(Read(option, reference), kDeadline).code, kExitOk);
  const std::string hex = ReadText(reference);
  ASSERT_GT(hex.size(), 100u);

  const std::string target = c.make(folder.Path());
  const Finished run = RunToEnd(Read(option, target), kDeadline);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_EQ(run.err, Replaced(c.says, target));
  c.check(folder.Path(), hex);
}

INSTANTIATE_TEST_SUITE_P(BothOptions, OutputTargetTest,
                         testing::Combine(testing::ValuesIn(kOutputCases), testing::Values("-o", "--data-out")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::string(std::get<1>(info.param)) == "-o" ? "_Program" : "_Data");
                         });

TEST_F(OutputTargetTest, FifoAndTerminalAreWrittenIntoNotReplaced) {
  for (const char* option : {"-o", "--data-out"}) {
    const std::string reference = (folder.Path() / "reference.hex").string();
    ASSERT_EQ(RunToEnd(Read(option, reference), kDeadline).code, kExitOk);
    const std::string hex = ReadText(reference);

    // A FIFO someone reads: opened for reading first, so the write has a reader.
    const fs::path fifo = folder.Path() / "fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Finished intoFifo = RunToEnd(Read(option, fifo.string()), kDeadline);
    EXPECT_EQ(intoFifo.code, kExitOk) << intoFifo.err;
    std::string received(hex.size() + 1, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    EXPECT_EQ(received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), hex) << option;
    EXPECT_EQ(TypeOf(fifo), fs::file_type::fifo);

    // A link to a terminal: the link stays, the bytes arrive on the terminal.
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Valid());
    const fs::path link = folder.Path() / "tty";
    fs::remove(link);
    fs::create_symlink(terminal.SlavePath(), link);
    auto arrived = std::async(std::launch::async, [&] { return terminal.Read(hex.size(), kDeadline); });
    const Finished intoTerminal = RunToEnd(Read(option, link.string()), kDeadline);
    EXPECT_EQ(intoTerminal.code, kExitOk) << intoTerminal.err;
    const std::vector<std::uint8_t> bytes = arrived.get();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), hex) << option;
    EXPECT_EQ(TypeOf(link), fs::file_type::symlink);
  }
}

TEST_F(OutputTargetTest, AnOpenFileNamedThroughProcIsAppendedTo) {
  // As -o /dev/stdout with the output appended to a log: the log keeps its earlier lines.
  const fs::path log = folder.Path() / "log.txt";
  WriteText(log, "earlier line\n");
  fs::create_symlink("/proc/self/fd/1", folder.Path() / "stdout");
  const std::string reference = (folder.Path() / "reference.hex").string();
  ASSERT_EQ(RunToEnd(Read("-o", reference), kDeadline).code, kExitOk);
  const Finished run = RunToEnd(Read("-o", (folder.Path() / "stdout").string()), kDeadline, log.string());
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(ReadText(log), "earlier line\n" + ReadText(reference));
  EXPECT_EQ(TypeOf(folder.Path() / "stdout"), fs::file_type::symlink);
}

// The traffic log and the production log are opened as -o is: a FIFO nobody reads fails at once.
TEST(LogTargetTest, FifoWithoutReaderFailsAtOnce) {
  TempFolder folder;
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* option;
    std::string says;
  } cases[] = {{"--log", "vorel-cli: cannot write the log FILE: no process reads from it\n"},
               {"--log-results", "vorel-cli: cannot write the results log FILE: no process reads from it\n"}};
  for (const auto& c : cases) {
    const Finished run =
        RunToEnd({VOREL_CLI_EXECUTABLE, "--sim", "--device", kDevice, c.option, fifo.string(), "erase"}, kDeadline);
    ASSERT_FALSE(run.hung) << c.option;
    EXPECT_EQ(run.code, kExitFileError) << c.option << ": " << run.err;
    EXPECT_EQ(run.err, Replaced(c.says, fifo.string()));
    EXPECT_EQ(TypeOf(fifo), fs::file_type::fifo);
  }
}

TEST_F(OutputTargetTest, TheSimulatorsBusPartsSurviveACliRun) {
  nlohmann::json chip = nlohmann::json::parse(ReadText(State()));
  chip["bus"] = {{"i2cEeprom", std::vector<int>(256, 0x5A)}};
  chip["note"] = "kept too";
  WriteText(State(), chip.dump());
  ASSERT_EQ(RunVorelCli({"--sim=" + State(), "--device", kDevice, "erase"}).code, kExitOk);
  const nlohmann::json after = nlohmann::json::parse(ReadText(State()));
  EXPECT_EQ(after["bus"], chip["bus"]);
  EXPECT_EQ(after["note"], "kept too");
  EXPECT_EQ(after["program"][0], 0x3FFF) << "the erase itself was saved";
}

}  // namespace
}  // namespace vorel::test
