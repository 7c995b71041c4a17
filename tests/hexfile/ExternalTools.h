#pragma once
// Runs the real tools that the HEX tests check against (gpasm from gputils, srec_cat from
// srecord) in a temporary folder. A missing tool fails the test: these checks never skip.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace vorel::test {

// A file in the test's temporary folder.
inline std::string FileIn(const TempFolder& folder, const std::string& name) {
  return (folder.Path() / name).string();
}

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
  if (folder.Path().empty()) return testing::AssertionFailure() << "no temporary folder";
  if (!OnPath(tool)) {
    return testing::AssertionFailure()
           << tool << " is not installed (packages gputils and srecord; scripts/setup installs them)";
  }
  const std::string log = FileIn(folder, tool + ".log");
  std::string command = "cd " + Quoted(folder.Path().string()) + " && " + tool;
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(log) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    return testing::AssertionFailure() << command << " failed:\n" << ReadText(log);
  }
  return testing::AssertionSuccess();
}

}  // namespace vorel::test
