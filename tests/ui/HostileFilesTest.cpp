// The window meets files that are not regular files: the open commands refuse them at once with
// their message box, and the demo's state file is refused at start. Nothing waits on a FIFO.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TempFolder.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowHostileFilesTest, OpenRefusesWhatIsNotARegularFileAndKeepsTheImage) {
  TempFolder folder;
  GuiBench bench;
  ASSERT_TRUE(bench.Started());
  CHexListModel& model = bench.View().List(MemoryArea::Program).Model();
  model.setData(model.index(0, 1), QStringLiteral("0001"), Qt::EditRole);

  fs::create_directory(folder.Path() / "dir.hex");
  ASSERT_EQ(::mkfifo((folder.Path() / "fifo.hex").c_str(), 0600), 0);
  for (const std::string& path : {(folder.Path() / "dir.hex").string(), (folder.Path() / "fifo.hex").string(),
                                 std::string("/dev/zero")}) {
    const QString name = QString::fromStdString(path);
    // The box names the file, then why (a directory, a FIFO, a device).
    const std::string named = "ファイルを開けませんでした。\n" + path + "\n";
    EXPECT_FALSE(bench.View().OpenProgramFile(name)) << path;
    EXPECT_EQ(bench.LastText().rfind(named, 0), 0u) << bench.LastText();
    EXPECT_GT(bench.LastText().size(), named.size());
    EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);
    EXPECT_FALSE(bench.View().OpenDataFile(name)) << path;
    EXPECT_EQ(bench.LastText().rfind(named, 0), 0u) << bench.LastText();
  }
  EXPECT_EQ(Cell(bench.View(), MemoryArea::Program, 0, 1), QStringLiteral("0001"));

  // A file without a data record still loads, as a blank image; CR line ends load every record.
  std::ofstream(folder.Path() / "empty.hex") << ":00000001FF\n";
  EXPECT_TRUE(bench.View().OpenProgramFile(QString::fromStdString((folder.Path() / "empty.hex").string())));
  EXPECT_EQ(Cell(bench.View(), MemoryArea::Program, 0, 1), QStringLiteral("3FFF"));
  std::ofstream(folder.Path() / "cr.hex") << ":020000003412B8\r:02000200670590\r:00000001FF\r";
  EXPECT_TRUE(bench.View().OpenProgramFile(QString::fromStdString((folder.Path() / "cr.hex").string())));
  EXPECT_EQ(Cell(bench.View(), MemoryArea::Program, 0, 2), QStringLiteral("0567"));
}

TEST(WindowHostileFilesTest, TheDemosStateFileMustBeARegularFileAndKeepsTheBusParts) {
  TempFolder folder;
  const fs::path fifo = folder.Path() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GuiBench refused("PIC16F84A", fifo.string());
  EXPECT_FALSE(refused.Started());
  EXPECT_EQ(refused.App().StartupError(), fifo.string() + " を読めません: FIFO で、通常のファイルではありません");

  const std::string state = (folder.Path() / "chip.json").string();
  { GuiBench first("PIC16F84A", state); }
  nlohmann::json saved = nlohmann::json::parse(std::ifstream(state));
  saved["bus"] = {{"i2cEeprom", std::vector<int>(256, 7)}};
  std::ofstream(state) << saved.dump();
  {
    GuiBench second("", state);
    ASSERT_TRUE(second.Started());
  }
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(state))["bus"], saved["bus"]);
}

}  // namespace
}  // namespace vorel::test
