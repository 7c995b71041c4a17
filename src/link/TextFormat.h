#pragma once
// printf-style formatting of the system's message texts (at most 255 characters). The
// format attribute lets the compiler check every call's arguments against its format.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vorel {

[[gnu::format(printf, 1, 2)]] inline std::string FormatText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return length < 0 ? std::string() : std::string(text);
}

}  // namespace vorel
