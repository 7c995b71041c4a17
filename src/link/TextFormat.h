#pragma once
// printf-style formatting of the system's message texts (at most 255 characters).

#include <cstdio>
#include <string>

namespace vorel {

template <typename... Args>
std::string FormatText(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace vorel
