#pragma once
// One test in the other language: the texts, and VOREL_LANG for the programs it starts, until
// the end of the scope.

#include <cstdlib>
#include <optional>
#include <string>

#include "messages/Messages.h"

namespace vorel::test {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language) : before(CurrentLanguage()) {
    if (const char* value = std::getenv("VOREL_LANG")) variable = value;
    ::setenv("VOREL_LANG", LanguageCode(language), 1);
    SetLanguage(language);
  }
  ~ScopedLanguage() {
    if (variable)
      ::setenv("VOREL_LANG", variable->c_str(), 1);
    else
      ::unsetenv("VOREL_LANG");
    SetLanguage(before);
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  Language before;
  std::optional<std::string> variable;
};

}  // namespace vorel::test
