#include "link/PortSurvey.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FakeSerialTree.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

TEST(PortSurveyTest, EachComPortResolvesAsItWillOpen) {
  FakeSerialTree tree;
  const PortSurvey survey = SurveyPorts(tree.Roots());
  ASSERT_EQ(survey.comPorts.size(), 99u);
  const std::string dev = tree.Dev().string();

  const struct {
    int number;
    ComSource source;
    std::string device;
    NodeState state;
    bool listed;
  } cases[] = {
      {5, ComSource::Link, dev + "/ttyUSB0", NodeState::Ok, true},         // live, through its by-id name
      {6, ComSource::Link, dev + "/ttyUSB9", NodeState::Missing, true},    // dangling
      {12, ComSource::Link, dev + "/ttyACM0", NodeState::Ok, true},        // relative to the folder
      {8, ComSource::NotALink, dev + "/ttyS7", NodeState::Missing, true},  // a file that is no link
      {1, ComSource::Default, dev + "/ttyS0", NodeState::Ok, true},        // no link, a UART
      {3, ComSource::Default, dev + "/ttyS2", NodeState::Ok, true},        // no link, sysfs silent
      {2, ComSource::Default, dev + "/ttyS1", NodeState::Ok, false},       // no link, no UART
      {4, ComSource::Default, dev + "/ttyS3", NodeState::Missing, false},  // no link, no node
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.number);
    const ComPortEntry& port = survey.comPorts[row.number - 1];
    EXPECT_EQ(port.number, row.number);
    EXPECT_EQ(port.source, row.source);
    EXPECT_EQ(port.device, row.device);
    EXPECT_EQ(port.state, row.state);
    EXPECT_EQ(port.listed, row.listed);
  }
  EXPECT_EQ(survey.comPorts[4].linkTarget, tree.ById().string());
  EXPECT_EQ(survey.comPorts[11].linkTarget, "../dev/ttyACM0");
  int listed = 0;
  for (const ComPortEntry& port : survey.comPorts) listed += port.listed;
  EXPECT_EQ(listed, 6);
}

TEST(PortSurveyTest, SerialDevicesWithTheirNamesUsbDataAndComPorts) {
  FakeSerialTree tree;
  const PortSurvey survey = SurveyPorts(tree.Roots());
  const std::string dev = tree.Dev().string();

  const struct {
    std::string path;
    NodeState state;
    std::string usbId;
    std::string usbName;
    std::vector<std::string> byId;
    std::vector<int> comPorts;
    bool placeholder;
  } expected[] = {
      {dev + "/ttyUSB0", NodeState::Ok, "0403:6001", "Maker Adapter", {tree.ById().string()}, {5}, false},
      {dev + "/ttyUSB1", NodeState::NotADevice, "", "", {}, {}, false},
      {dev + "/ttyACM0", NodeState::Ok, "", "", {}, {12}, false},
      {dev + "/ttyS0", NodeState::Ok, "", "", {}, {1}, false},
      {dev + "/ttyS1", NodeState::Ok, "", "", {}, {2}, true},
      {dev + "/ttyS2", NodeState::Ok, "", "", {}, {3}, false},
      {dev + "/ttyS10", NodeState::Ok, "", "", {}, {11}, true},  // in number order, not as text
  };
  ASSERT_EQ(survey.devices.size(), std::size(expected));
  for (std::size_t i = 0; i < survey.devices.size(); ++i) {
    const SerialDeviceEntry& device = survey.devices[i];
    SCOPED_TRACE(device.path);
    EXPECT_EQ(device.path, expected[i].path);
    EXPECT_EQ(device.state, expected[i].state);
    EXPECT_EQ(device.usbId, expected[i].usbId);
    EXPECT_EQ(device.usbName, expected[i].usbName);
    EXPECT_EQ(device.byId, expected[i].byId);
    EXPECT_EQ(device.comPorts, expected[i].comPorts);
    EXPECT_EQ(device.placeholder, expected[i].placeholder);
  }
  EXPECT_EQ(DeviceOf(survey, survey.comPorts[4]), &survey.devices[0]);
  EXPECT_EQ(DeviceOf(survey, survey.comPorts[5]), nullptr);
}

TEST(PortSurveyTest, NoFoldersAtAllIsAnEmptyMachine) {
  const PortSurvey survey = SurveyPorts({"/nonexistent/ports", "/nonexistent/dev", "/nonexistent/sys"});
  EXPECT_TRUE(survey.devices.empty());
  ASSERT_EQ(survey.comPorts.size(), 99u);
  for (const ComPortEntry& port : survey.comPorts) {
    EXPECT_EQ(port.source, ComSource::Default);
    EXPECT_EQ(port.state, NodeState::Missing);
    EXPECT_FALSE(port.listed);
  }
}

// A terminal of another user: the survey names its group (the one to join). Root may open
// anything, so as root the survey runs in a child that has become nobody.
TEST(PortSurveyTest, ATerminalOfAnotherUserIsNotPermittedWithItsGroup) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{master};
  ASSERT_EQ(::grantpt(master), 0);
  const std::string slave = ::ptsname(master);
  TempFolder ports;
  fs::permissions(ports.Path(), fs::perms::all);
  fs::create_symlink(slave, ports.Path() / "COM3");
  struct stat info{};
  ASSERT_EQ(::stat(slave.c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  const std::string groupName = owner ? owner->gr_name : std::to_string(info.st_gid);

  const auto surveyed = [&] { return SurveyPorts({ports.Path().string(), "/nonexistent", "/nonexistent"}).comPorts[2]; };
  if (::getuid() != 0) {
    ::chmod(slave.c_str(), 0);
    const ComPortEntry port = surveyed();
    EXPECT_EQ(port.state, NodeState::NotPermitted);
    EXPECT_EQ(port.group, groupName);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
      const ComPortEntry port = surveyed();
      ::_exit(!dropped ? 3 : port.state != NodeState::NotPermitted ? 4 : port.group != groupName ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this machine does not let root become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: not NotPermitted, 5: wrong group";
  }
}

}  // namespace
}  // namespace vorel::test
