#include "link/PortNames.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

TEST(PortNamesTest, ComNamesResolveThroughThePortsFolder) {
  TempFolder folder;
  fs::create_symlink("/dev/ttyUSB0", folder.Path() / "COM5");
  fs::create_symlink("ttyACM1", folder.Path() / "COM12");         // relative to the folder
  fs::create_symlink("/dev/does-not-exist", folder.Path() / "COM7");  // dangling: still the target
  const std::string dir = folder.Path().string();

  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"COM5", "/dev/ttyUSB0"},
      {"com5", "/dev/ttyUSB0"},
      {"COM12", dir + "/ttyACM1"},
      {"COM7", "/dev/does-not-exist"},
      {"COM1", "/dev/ttyS0"},
      {"COM3", "/dev/ttyS2"},
      {"COM99", "/dev/ttyS98"},
      {"COM05", "/dev/ttyUSB0"},
      // Not of the COMn form: used as it stands, so it cannot open by accident.
      {"COM0", "COM0"},
      {"COM", "COM"},
      {"COM5A", "COM5A"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ResolvePortName(row.name, dir), row.path);
  }
}

TEST(PortNamesTest, WithoutAFolderComNamesMeanTtyS) {
  EXPECT_EQ(ResolvePortName("COM5", "/nonexistent/ports"), "/dev/ttyS4");
}

TEST(PortNamesTest, FolderComesFromTheEnvironmentInOrder) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv ports("VOREL_PORTS_DIR", "/run/ports");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(PortsFolder(), "/run/ports");
  }
  {
    ScopedEnv ports("VOREL_PORTS_DIR", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(PortsFolder(), "/cfg/Vorel/ports");
  }
  ScopedEnv ports("VOREL_PORTS_DIR", std::nullopt);
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(PortsFolder(), "/home/someone/.config/Vorel/ports");
}

}  // namespace
}  // namespace vorel::test
