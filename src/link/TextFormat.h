#pragma once
// printf-style formatting of the system's message texts (at most 255 characters). The
// format attribute lets the compiler check every call's arguments against its format.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "messages/Messages.h"

namespace vorel {

[[gnu::format(printf, 1, 2)]] inline std::string FormatText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return length < 0 ? std::string() : std::string(text);
}

// Messages quote what came from outside (an argument, a file) at most this far.
inline constexpr std::size_t kQuotedInputLimit = 200;

// `text` cut to kQuotedInputLimit bytes on a character boundary, with its size when cut.
inline std::string InputExcerpt(std::string_view text) {
  if (text.size() <= kQuotedInputLimit) return std::string(text);
  std::size_t cut = kQuotedInputLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return TrFormat("%s… (%zu バイト)", std::string(text.substr(0, cut)).c_str(), text.size());
}

}  // namespace vorel
