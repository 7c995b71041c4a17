// Compiled into every test program (tests/CMakeLists.txt): the program's texts in the one
// language its tests expect, VOREL_TEST_LANGUAGE, whatever the locale of the shell that runs
// them. Programs the tests start (vorel-cli, zentrix-sim) inherit it through VOREL_LANG.

#include <gtest/gtest.h>

#include <cstdlib>

#include "messages/Messages.h"

namespace {

class TextLanguage : public testing::Environment {
 public:
  void SetUp() override {
    ::setenv("VOREL_LANG", VOREL_TEST_LANGUAGE, 1);
    vorel::SetLanguage(*vorel::LanguageFromCode(VOREL_TEST_LANGUAGE));
  }
};

[[maybe_unused]] testing::Environment* const kTextLanguage = testing::AddGlobalTestEnvironment(new TextLanguage);

}  // namespace
