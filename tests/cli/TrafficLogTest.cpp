// The file log's writer takes the traffic in batches; whatever was posted before Close is in
// the file, in order, whether it filled a batch or not.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "cli/CliSeams.h"
#include "support/TempFolder.h"

namespace vorel {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FileTrafficLogTest, CloseWritesEverythingPostedInOrder) {
  test::TempFolder folder;
  struct Case {
    const char* what;
    int posts;
  };
  // Less than a batch, several batches, and a remainder past the last full batch.
  for (const Case c : {Case{"a few bytes", 3}, Case{"many batches", 40000}}) {
    SCOPED_TRACE(c.what);
    const auto path = folder.Path() / "traffic.log";
    CFileTrafficLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path.string(), error)) << error;
    std::string expected;
    // Posted from another thread, as the device's worker does.
    std::thread sender([&] {
      for (int i = 0; i < c.posts; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", i & 0xFF);
        log.Post(hex);
      }
    });
    sender.join();
    for (int i = 0; i < c.posts; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", i & 0xFF);
      expected += hex;
    }
    ASSERT_TRUE(log.Close(error)) << error;
    EXPECT_EQ(ReadAll(path), expected + "\n");
  }
}

}  // namespace
}  // namespace vorel
