#pragma once
// Runs the real tools that the HEX tests check against (gpasm from gputils, srec_cat from
// srecord) in a temporary folder. A missing tool fails the test: these checks never skip.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorel-hex-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (path / name).string(); }

  std::filesystem::path path;
};

inline bool OnPath(const std::string& tool) {
  const char* paths = std::getenv("PATH");
  std::stringstream list(paths ? paths : "");
  for (std::string dir; std::getline(list, dir, ':');) {
    if (!dir.empty() && ::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the tool with its output going to a log; the log becomes the failure message.
inline testing::AssertionResult RunTool(const TempFolder& folder, const std::string& tool,
                                        const std::vector<std::string>& args) {
  if (folder.path.empty()) return testing::AssertionFailure() << "no temporary folder";
  if (!OnPath(tool)) {
    return testing::AssertionFailure()
           << tool << " is not installed (packages gputils and srecord; scripts/setup installs them)";
  }
  const std::string log = folder.File(tool + ".log");
  std::string command = "cd " + Quoted(folder.path.string()) + " && " + tool;
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(log) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    return testing::AssertionFailure() << command << " failed:\n" << ReadText(log);
  }
  return testing::AssertionSuccess();
}

}  // namespace vorel::test
