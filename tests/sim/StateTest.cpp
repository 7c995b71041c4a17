// The state file and the port link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>

#include "SimTestSupport.h"
#include "sim/ChipState.h"
#include "sim/PortLink.h"

namespace zentrix::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  TempDir() {
    char pattern[] = "/tmp/sim-test-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~TempDir() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST(StateTest, RoundTripsEverythingTheChipHolds) {
  for (const char* name : {"PIC16F877A", "PIC12F508", "PIC16F887", "PIC18F4620"}) {
    SCOPED_TRACE(name);
    auto chip = CreateChip(name);
    chip->Poke(Area::Program, 3, 0x0123);
    chip->Poke(Area::Config, 0, 0x0456);
    if (std::string(name) == "PIC16F887") chip->Poke(Area::Config, 8, 0x3AFF);  // the second configuration word
    if (chip->Size(Area::Data) > 0) chip->Poke(Area::Data, chip->Size(Area::Data) - 1, 0x42);
    Json state;
    SaveState(*chip, state);
    EXPECT_EQ(state["device"], name);
    EXPECT_EQ(state["program"].size(), chip->Size(Area::Program));
    EXPECT_EQ(state["config"].size(), chip->Size(Area::Config));
    EXPECT_EQ(state["data"].size(), chip->Size(Area::Data));

    auto loaded = CreateChip(name);
    std::string error;
    ASSERT_TRUE(LoadState(*loaded, state, error)) << error;
    for (Area area : {Area::Program, Area::Config, Area::Data}) {
      for (std::size_t i = 0; i < chip->Size(area); ++i) ASSERT_EQ(loaded->Peek(area, i), chip->Peek(area, i));
    }
  }
}

TEST(StateTest, KeepsTheRevisionAndTakesAnyRevisionOfTheChipsId) {
  const struct {
    const char* chip;
    std::function<void(Json&)> otherRevision;  // revision 2 of the same ID, as another tool wrote it
  } cases[] = {
      {"PIC16F877A", [](Json& s) { s["config"][6] = 0x0E22; }},
      {"PIC18F452", [](Json& s) { s["extra"]["deviceId"] = 0x0422; }},
      {"PIC18F4520", [](Json& s) { s["extra"]["deviceId"] = 0x1082; }},  // revision bits 3:0
      {"dsPIC30F4013", [](Json& s) { s["extra"]["revision"] = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    auto chip = CreateChip(c.chip);
    ASSERT_TRUE(chip->SetRevision(5));
    Json state;
    SaveState(*chip, state);
    auto loaded = CreateChip(c.chip);
    std::string error;
    ASSERT_TRUE(LoadState(*loaded, state, error)) << error;
    EXPECT_EQ(loaded->Revision(), 5u);
    c.otherRevision(state);
    ASSERT_TRUE(LoadState(*loaded, state, error)) << error;
    EXPECT_EQ(loaded->Revision(), 2u);
  }
}

TEST(StateTest, BaselineExtraCarriesUserIdsAndBackupOscCal) {
  IcspDriver d("PIC12F509");
  d.Increment(1 + 0x400);
  d.Program(0x0ABC, 0x08, 0x0E);
  Json state;
  SaveState(*d.chip, state);
  EXPECT_EQ(state["extra"]["userIds"], Json({0x0ABC, 0xFFF, 0xFFF, 0xFFF}));
  EXPECT_EQ(state["extra"]["backupOscCal"], 0x0C1A);
  state["extra"]["backupOscCal"] = 0x0C55;
  auto loaded = CreateChip("PIC12F509");
  std::string error;
  ASSERT_TRUE(LoadState(*loaded, state, error)) << error;
  EXPECT_EQ(loaded->PeekAddress(0x400), 0x0ABCu);
  EXPECT_EQ(loaded->PeekAddress(0x404), 0x0C55u);
}

TEST(StateTest, RefusesAnInconsistentState) {
  const auto fresh = [](const char* name) {
    Json state;
    SaveState(*CreateChip(name), state);
    return state;
  };
  struct Case {
    const char* what;
    const char* chip;
    std::function<void(Json&)> spoil;
  };
  const Case cases[] = {
      {"not an object", "PIC16F84A", [](Json& s) { s = Json::array(); }},
      {"another device", "PIC16F84A", [](Json& s) { s["device"] = "PIC16F84"; }},
      {"no device", "PIC16F84A", [](Json& s) { s.erase("device"); }},
      {"program missing", "PIC16F84A", [](Json& s) { s.erase("program"); }},
      {"program too short", "PIC16F84A", [](Json& s) { s["program"].erase(0); }},
      {"data too long", "PIC16F84A", [](Json& s) { s["data"].push_back(0); }},
      {"word too wide", "PIC16F84A", [](Json& s) { s["program"][5] = 0x4000; }},
      {"12-bit word too wide", "PIC12F508", [](Json& s) { s["program"][5] = 0x1000; }},
      {"byte too wide", "PIC16F84A", [](Json& s) { s["data"][0] = 256; }},
      {"negative", "PIC16F84A", [](Json& s) { s["config"][0] = -1; }},
      {"not a number", "PIC16F84A", [](Json& s) { s["config"][0] = "0x3FFF"; }},
      {"device ID of another chip", "PIC16F84A", [](Json& s) { s["config"][6] = 0x0E20; }},
      {"PIC18F ID of another chip", "PIC18F452", [](Json& s) { s["extra"]["deviceId"] = 0x0401; }},
      {"PIC18F ID too wide", "PIC18F452", [](Json& s) { s["extra"]["deviceId"] = 0x10420; }},
      {"PIC18F2423 ID on a PIC18F2420", "PIC18F2420", [](Json& s) { s["extra"]["deviceId"] = 0x1150; }},
      {"dsPIC30F ID of another chip", "dsPIC30F4013", [](Json& s) { s["extra"]["deviceId"] = 0x0101; }},
      {"dsPIC30F revision too wide", "dsPIC30F4013", [](Json& s) { s["extra"]["revision"] = 0x10000; }},
      {"PIC16F84 ID word", "PIC16F84", [](Json& s) { s["config"][6] = 0x0001; }},
      {"unknown extra", "PIC16F84A", [](Json& s) { s["extra"]["latches"] = Json::array(); }},
      {"protection contradicts", "PIC16F84A", [](Json& s) { s["extra"]["codeProtected"] = true; }},
      {"user IDs missing", "PIC12F508", [](Json& s) { s["extra"].erase("userIds"); }},
      {"backup missing", "PIC12F508", [](Json& s) { s["extra"].erase("backupOscCal"); }},
      {"backup on a chip without", "PIC16F54", [](Json& s) { s["extra"]["backupOscCal"] = 0xC00; }},
  };
  for (const Case& c : cases) {
    Json state = fresh(c.chip);
    c.spoil(state);
    auto chip = CreateChip(c.chip);
    std::string error;
    EXPECT_FALSE(LoadState(*chip, state, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(TempDir, StateFilesAreWrittenAtomicallyAndReadBack) {
  const std::string path = Path("state.json");
  auto chip = CreateChip("PIC16F84A");
  chip->Poke(Area::Program, 0, 0x2805);
  std::string error;
  bool missing = false;
  auto loaded = CreateChip("PIC16F84A");
  ASSERT_TRUE(LoadStateFile(*loaded, path, missing, error));
  EXPECT_TRUE(missing);

  ASSERT_TRUE(SaveStateFile(*chip, path, error)) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
  ASSERT_TRUE(LoadStateFile(*loaded, path, missing, error)) << error;
  EXPECT_FALSE(missing);
  EXPECT_EQ(loaded->Peek(Area::Program, 0), 0x2805u);

  std::ofstream(path) << "{\"device\": \"PIC16F84A\", \"program\": [";
  EXPECT_FALSE(LoadStateFile(*loaded, path, missing, error));
  EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
  EXPECT_FALSE(SaveStateFile(*chip, Path("no/such/folder/state.json"), error));
}

TEST_F(TempDir, ASaveKeepsTheKeysOfOthersAndTheFilesMode) {
  const std::string path = Path("state.json");
  auto chip = CreateChip("PIC16F84A");
  std::string error;
  ASSERT_TRUE(SaveStateFile(*chip, path, error)) << error;
  Json state = Json::parse(std::ifstream(path));
  state["bus"] = {{"spiEeprom", Json::array({1, 2, 3})}};
  state["note"] = "written by hand";
  std::ofstream(path) << state.dump();
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  chip->Poke(Area::Program, 0, 0x2805);
  ASSERT_TRUE(SaveStateFile(*chip, path, error)) << error;
  const Json saved = Json::parse(std::ifstream(path));
  EXPECT_EQ(saved["program"][0], 0x2805);
  EXPECT_EQ(saved["bus"], state["bus"]);
  EXPECT_EQ(saved["note"], "written by hand");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A key of another program nested 100,000 deep used to overflow the stack when a save
// copied it. It is kept as the file's text now; one of the chip's own keys so deep is refused.
TEST_F(TempDir, KeysOfOthersAreKeptAsTextHoweverDeepTheyNest) {
  const std::string path = Path("state.json");
  auto chip = CreateChip("PIC16F84A");
  std::string error;
  ASSERT_TRUE(SaveStateFile(*chip, path, error)) << error;
  std::string text(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {});
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string other = "{\"n\": 1.50, \"s\": \"\\u00e9\"}";  // kept as written, not as a parser rewrites it
  text.insert(text.rfind('}'), ", \"deep\": " + deep + ",\n \"other\" :  " + other + "\n");
  std::ofstream(path) << text;

  bool missing = false;
  auto loaded = CreateChip("PIC16F84A");
  ASSERT_TRUE(LoadStateFile(*loaded, path, missing, error)) << error;
  chip->Poke(Area::Program, 0, 0x2805);
  ASSERT_TRUE(SaveStateFile(*chip, path, error)) << error;
  const std::string saved(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {});
  EXPECT_NE(saved.find(" \"deep\": " + deep + ",\n"), std::string::npos);
  EXPECT_NE(saved.find(" \"other\": " + other + "\n}"), std::string::npos);
  ASSERT_TRUE(LoadStateFile(*loaded, path, missing, error)) << error;
  EXPECT_EQ(loaded->Peek(Area::Program, 0), 0x2805u);

  std::string own = saved;
  own.replace(own.find("\"extra\": {"), 10, "\"extra\": {\"a\": " + deep + ", ");
  std::ofstream(path) << own;
  EXPECT_FALSE(LoadStateFile(*loaded, path, missing, error));
  EXPECT_EQ(error, path + ": \"extra\" is nested deeper than 16 levels");
}

TEST_F(TempDir, PlantedTemporariesAreNeverWrittenThroughAndLinksAreFollowed) {
  // Links at every name a temporary of this process could have: the old FILE.tmp.PID and ours.
  std::ofstream(Path("victim")) << "precious";
  const std::string pid = std::to_string(::getpid());
  for (const std::string suffix : {"", ".0", ".1"}) fs::create_symlink(Path("victim"), Path("state.json.tmp." + pid + suffix));
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("state.json"), "{}\n", error)) << error;
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(Path("victim")).rdbuf()), {}), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("state.json"))));

  // A state file that is a link: the file it names is replaced, the link stays.
  fs::create_directory(dir / "real");
  fs::create_symlink("real/chip.json", Path("linked.json"));
  ASSERT_TRUE(WriteFileAtomically(Path("linked.json"), "{\"a\": 1}\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(Path("linked.json")));
  EXPECT_EQ(Json::parse(std::ifstream(Path("real/chip.json")))["a"], 1);

  // A FIFO is written into when someone reads it, and refused at once when nobody does.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileAtomically(Path("fifo"), "stats\n", error));
  EXPECT_NE(error.find("no process reads from it"), std::string::npos) << error;
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(WriteFileAtomically(Path("fifo"), "stats\n", error)) << error;
  char received[16] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 6);
  ::close(reader);
  EXPECT_STREQ(received, "stats\n");
  EXPECT_EQ(fs::status(Path("fifo")).type(), fs::file_type::fifo);
}

TEST_F(TempDir, PortLinkIsCreatedAndAStaleOneReplaced) {
  const std::string link = Path("ports/COM5");
  std::string error;
  ASSERT_TRUE(CreatePortLink(link, "/nonexistent/pts/9", error)) << error;  // creates the folder
  EXPECT_EQ(fs::read_symlink(link), "/nonexistent/pts/9");
  ASSERT_TRUE(CreatePortLink(link, "/dev/null", error)) << "a dangling link is stale: " << error;
  EXPECT_EQ(fs::read_symlink(link), "/dev/null");
  EXPECT_FALSE(CreatePortLink(link, "/dev/zero", error)) << "a live link is left alone";
  EXPECT_EQ(fs::read_symlink(link), "/dev/null");

  RemovePortLink(link, "/dev/zero");
  EXPECT_TRUE(fs::is_symlink(link)) << "not ours";
  RemovePortLink(link, "/dev/null");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

  std::ofstream(link) << "keep me";
  EXPECT_FALSE(CreatePortLink(link, "/dev/null", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_regular_file(link));
}

TEST(PortLinkTest, DefaultPortsFolder) {
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"VOREL_PORTS_DIR", "XDG_CONFIG_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value != nullptr, value ? value : ""});
  }
  ::setenv("VOREL_PORTS_DIR", "/p", 1);
  ::setenv("XDG_CONFIG_HOME", "/x", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(DefaultPortsDir(), "/p");
  ::unsetenv("VOREL_PORTS_DIR");
  EXPECT_EQ(DefaultPortsDir(), "/x/Vorel/ports");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultPortsDir(), "/h/.config/Vorel/ports");

  for (const Saved& s : saved) {
    if (s.had) ::setenv(s.name, s.value.c_str(), 1);
    else ::unsetenv(s.name);
  }
}

}  // namespace
}  // namespace zentrix::test
