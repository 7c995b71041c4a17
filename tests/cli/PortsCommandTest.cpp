// vorel-cli ports: the listing and 'ports link', against a temporary /dev, /sys and ports folder.

#include "cli/PortsCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliArguments.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "support/FakeSerialTree.h"
#include "support/ScopedLanguage.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

CliOutcome RunPorts(const std::vector<std::string>& args, const PortSurveyRoots& roots) {
  CliArguments parsed;
  std::string error;
  if (!ParseCliArguments(args, parsed, error)) return {kExitUsage, "", error};
  std::ostringstream out, err;
  const int code = RunPortsCommand(parsed, roots, out, err);
  return {code, out.str(), err.str()};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PortsCommandTest, ListsLiveDanglingAndMissingLinksAndTheDevices) {
  FakeSerialTree tree;
  const std::string dev = tree.Dev().string();
  const CliOutcome listing = RunPorts({"ports"}, tree.Roots());
  ASSERT_EQ(listing.code, kExitOk) << listing.err;
  const std::string& out = listing.out;
  EXPECT_TRUE(Has(out, "ports folder " + tree.Ports().string() + "\n")) << out;
  const std::string lines[] = {
      "COM1   " + dev + "/ttyS0  ",
      "COM5   " + dev + "/ttyUSB0  ok",
      "link to " + tree.ById().string() + "\n",
      "COM6   " + dev + "/ttyUSB9  missing",
      "link to " + dev + "/ttyUSB9 (dangling)\n",
      "COM8   " + dev + "/ttyS7    missing",
      "COM8 in the folder is no symbolic link: ignored\n",
      "COM12  " + dev + "/ttyACM0  ok",
      "(93 more COMn without a link and without a UART at /dev/ttyS{n-1}; --all lists them)\n",
      dev + "/ttyUSB0  ok, USB 0403:6001 Maker Adapter, is COM5\n",
      "  " + tree.ById().string() + "\n",
      dev + "/ttyUSB1  not a device\n",
      "(2 more /dev/ttyS nodes without a UART; --all lists them)\n",
  };
  for (const std::string& line : lines) EXPECT_TRUE(Has(out, line)) << "missing: " << line << "\n" << out;
  EXPECT_FALSE(Has(out, "COM2 ")) << "a ttyS without a UART and without a link is not listed";
  EXPECT_FALSE(Has(out, "to use ")) << "every USB adapter has its COMn";

  const CliOutcome all = RunPorts({"ports", "--all"}, tree.Roots());
  EXPECT_TRUE(Has(all.out, "COM2   " + dev + "/ttyS1  ")) << all.out;
  EXPECT_TRUE(Has(all.out, "COM99  " + dev + "/ttyS98 ")) << all.out;
  EXPECT_TRUE(Has(all.out, dev + "/ttyS1    ok, no UART, is COM2\n")) << all.out;
  EXPECT_FALSE(Has(all.out, "more COMn"));
}

TEST(PortsCommandTest, TheJsonHoldsWhatTheTableShows) {
  ScopedLanguage japanese(Language::Japanese);  // the document's words are the same in every language
  FakeSerialTree tree;
  const std::string dev = tree.Dev().string();
  CliArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseCliArguments({"ports", "--json"}, parsed, error)) << error;
  std::ostringstream out, err;
  nlohmann::ordered_json json;
  ASSERT_EQ(RunPortsCommand(parsed, tree.Roots(), out, err, &json), kExitOk);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(json["portsFolder"], tree.Ports().string());
  ASSERT_EQ(json["comPorts"].size(), 99u);
  EXPECT_EQ(json["comPorts"][4], (nlohmann::ordered_json{{"name", "COM5"}, {"source", "link"},
                                                         {"linkTarget", tree.ById().string()},
                                                         {"device", dev + "/ttyUSB0"}, {"state", "ok"},
                                                         {"group", nullptr}, {"listed", true}}));
  EXPECT_EQ(json["comPorts"][5]["state"], "missing");
  EXPECT_EQ(json["comPorts"][1]["listed"], false);
  const auto& devices = json["serialDevices"];
  const auto usb = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d["path"] == dev + "/ttyUSB0"; });
  ASSERT_NE(usb, devices.end());
  EXPECT_EQ((*usb)["usbId"], "0403:6001");
  EXPECT_EQ((*usb)["comPorts"], nlohmann::ordered_json::array({"COM5"}));
  EXPECT_EQ((*usb)["uart"], true);
}

TEST(PortsCommandTest, AnAdapterWithoutAComPortGetsTheCommandThatLinksIt) {
  FakeSerialTree tree;
  fs::remove(tree.Ports() / "COM5");
  const CliOutcome listing = RunPorts({"ports"}, tree.Roots());
  EXPECT_TRUE(Has(listing.out, "to use " + tree.Dev().string() + "/ttyUSB0 as COM5:\n  vorel-cli ports link COM5 " +
                                   tree.ById().string() + "\n"))
      << listing.out;
}

TEST(PortsCommandTest, LinkRefusesToReplaceALiveLinkWithoutForce) {
  FakeSerialTree tree;
  const PortSurveyRoots roots = tree.Roots();
  const std::string dev = tree.Dev().string();
  const std::string byId = tree.ById().string();
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;  // on stdout for 0, else on stderr
    std::string linkAfter;
  } steps[] = {
      {{"ports", "link", "COM3", dev + "/ttyACM0"}, kExitOk, "COM3 -> " + dev + "/ttyACM0\nCOM3 is " + dev + "/ttyACM0: ok\n", dev + "/ttyACM0"},
      {{"ports", "link", "com3", dev + "/ttyACM0"}, kExitOk, "COM3 already links to " + dev + "/ttyACM0\n", dev + "/ttyACM0"},
      {{"ports", "link", "COM3", byId}, kExitFailed, "COM3 already links to " + dev + "/ttyACM0, which exists; --force replaces the link", dev + "/ttyACM0"},
      {{"ports", "link", "COM3", byId, "--force"}, kExitOk, "COM3 -> " + byId + " (it linked to " + dev + "/ttyACM0)\nCOM3 is " + dev + "/ttyUSB0: ok\n", byId},
      {{"ports", "link", "COM6", byId}, kExitOk, "COM6 -> " + byId + " (it linked to " + dev + "/ttyUSB9, which is gone)\n", byId},
      {{"ports", "link", "COM7", dev + "/ttyUSB4"}, kExitFailed, dev + "/ttyUSB4 does not exist; --force links it all the same", ""},
      {{"ports", "link", "COM7", dev + "/ttyUSB4", "--force"}, kExitOk, "COM7 is " + dev + "/ttyUSB4: missing\n", dev + "/ttyUSB4"},
      {{"ports", "link", "COM8", byId, "--force"}, kExitFailed, tree.Ports().string() + "/COM8 is there and is no symbolic link; not touching it", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.args[2] + " " + step.args[3]);
    const CliOutcome outcome = RunPorts(step.args, roots);
    EXPECT_EQ(outcome.code, step.code) << outcome.err;
    EXPECT_TRUE(Has(step.code == kExitOk ? outcome.out : outcome.err, step.says)) << outcome.out << outcome.err;
    std::string link = step.args[2];
    for (char& c : link) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(tree.Ports() / link, error).string(), step.linkAfter);
  }
}

TEST(PortsCommandTest, LinkMakesTheFolderAndTakesRelativeTargetsAgainstTheWorkingFolder) {
  FakeSerialTree tree;
  PortSurveyRoots roots = tree.Roots();
  roots.portsFolder = (tree.Ports() / "new/ports").string();
  const fs::path before = fs::current_path();
  fs::current_path(tree.Dev());
  const CliOutcome outcome = RunPorts({"ports", "link", "COM9", "ttyUSB0"}, roots);
  fs::current_path(before);
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_EQ(fs::read_symlink(fs::path(roots.portsFolder) / "COM9"), tree.Dev() / "ttyUSB0");

  // A folder that cannot be made: a file stands in its way.
  roots.portsFolder = (tree.Ports() / "COM8/ports").string();
  const CliOutcome blocked = RunPorts({"ports", "link", "COM9", tree.ById().string()}, roots);
  EXPECT_EQ(blocked.code, kExitFileError);
  EXPECT_TRUE(Has(blocked.err, "cannot create the folder " + roots.portsFolder)) << blocked.err;
}

TEST(PortsCommandTest, CommandLineMistakesAndNoDeviceNeeded) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } mistakes[] = {
      {{"ports", "show"}, "unknown ports command 'show'"},
      {{"ports", "link", "COM3"}, "ports link needs COMn and PATH"},
      {{"ports", "link", "COM0", "/dev/null"}, "'COM0' is not COM1 ... COM99"},
      {{"ports", "link", "COM100", "/dev/null"}, "'COM100' is not COM1 ... COM99"},
      {{"ports", "link", "/dev/ttyUSB0", "/dev/null"}, "is not COM1 ... COM99"},
      {{"--device", "PIC16F84A", "read", "--all"}, "--all is not an option of read"},
  };
  for (const auto& row : mistakes) {
    const CliOutcome outcome = RunVorelCli(row.args);
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_TRUE(Has(outcome.err, row.says)) << outcome.err;
  }
  // No --device, no programmer: the listing of this machine, in a folder of our own.
  TempFolder ports;
  ScopedEnv folder("VOREL_PORTS_DIR", ports.Path().string());
  const CliOutcome listing = RunVorelCli({"ports"});
  EXPECT_EQ(listing.code, kExitOk) << listing.err;
  EXPECT_TRUE(Has(listing.out, "ports folder " + ports.Path().string() + "\n")) << listing.out;
}

}  // namespace
}  // namespace vorel::test
