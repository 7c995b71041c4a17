#pragma once
// SHA-256 (FIPS 180-4) for the production log's file fingerprints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel {

class Sha256 {
 public:
  Sha256();
  void Update(const void* bytes, std::size_t size);
  // The digest of everything given so far; the object is used up afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state;
  std::array<std::uint8_t, 64> block{};
  std::size_t blockUsed = 0;
  std::uint64_t totalBytes = 0;
};

// Lower-case hex of the digest of `text`.
std::string Sha256Hex(std::string_view text);

// Lower-case hex of the digest of a file's bytes; false with a reason when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error);

}  // namespace vorel
