#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

namespace vorel::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()))
    path = pattern;
  else
    ADD_FAILURE() << "cannot create a temporary folder";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name(std::move(name)) {
  if (const char* old = std::getenv(this->name.c_str())) saved = old;
  if (value)
    ::setenv(this->name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(this->name.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (saved)
    ::setenv(name.c_str(), saved->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace vorel::test
