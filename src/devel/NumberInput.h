#pragma once
// How the developer console reads its fields.

#include <QString>
#include <cstdint>

namespace vorel {

// Leading blanks skipped, an optional 0x or 0X, then hexadecimal digits up to the first other
// character; a text without such a number reads as 0.
std::uint32_t ReadHexField(const QString& text);
// Unsigned decimal digits after leading blanks; anything else reads as 0.
std::uint32_t ReadDecimalField(const QString& text);

}  // namespace vorel
