#pragma once
// Shared by the HEX tests: the layouts of one device per family, built by hand with the
// family's values, the prompt text as the user sees it, and record lines with checksums.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/MemoryImage.h"
#include "hexfile/HexFileReader.h"
#include "support/Recorders.h"

namespace vorel::test {

inline MemoryLayout Pic16F84ALayout() {
  MemoryLayout layout;
  layout.name = "PIC16F84A";
  layout.family = Family::Pic16;
  layout.programWordBits = 14;
  layout.configWordBits = 14;
  layout.programWords = 1024;
  layout.configBase = 0x2000;
  layout.configWords = 8;
  layout.dataSize = 64;
  return layout;
}

inline MemoryLayout Pic12F629Layout() {
  MemoryLayout layout = Pic16F84ALayout();
  layout.name = "PIC12F629";
  layout.dataSize = 128;
  return layout;
}

inline MemoryLayout Pic18F452Layout() {
  MemoryLayout layout;
  layout.name = "PIC18F452";
  layout.family = Family::Pic18;
  layout.programWordBits = 16;
  layout.configWordBits = 8;
  layout.programWords = 16384;
  layout.configBase = 0x300000;
  layout.configWords = 14 + 8;  // the ID locations after the configuration bytes
  layout.idBase = 0x200000;
  layout.idWords = 8;
  layout.dataSize = 256;
  return layout;
}

inline MemoryLayout DsPic30F4013Layout() {
  MemoryLayout layout;
  layout.name = "dsPIC30F4013";
  layout.family = Family::DsPic30;
  layout.programWordBits = 24;
  layout.configWordBits = 16;
  layout.programWords = 16384;
  layout.configBase = 0xF80000;
  layout.configWords = 7;
  layout.dataSize = 1024;
  layout.dataBase = 0x800000 - 1024;
  return layout;
}

// The reader's prompt, written out here on its own so that the test does not restate the code.
inline std::string Prompt(HexErrorKind kind, int line, const std::string& text, const std::string& detail = {},
                          std::uint32_t address = 0) {
  char hexAddress[16];
  std::snprintf(hexAddress, sizeof hexAddress, "%04XH", address);
  const std::string kinds[] = {
      "HEXファイルフォーマットに準拠しない文字があります。\n\r",
      "デバイスのメモリ空間を外れたデータが含まれています。\n\r",
      "チェックサムエラー：データが壊れています。\n\r",
      "終了レコード（:00000001FF）がありません。ファイルが途中で切れている可能性があります。\n\r",
      "同じアドレスに異なるデータを与えるレコードがあります（HEXアドレス " + std::string(hexAddress) + "）。\n\r",
  };
  return kinds[kind] + "\n\r行番号" + std::to_string(line) + ": " + text + "\n\r" +
         (detail.empty() ? "" : detail + "\n\r") +
         "\n\r以降の読み込みエラーを全て無視して続行しますか？\n\r\n\r"
         "はい\u3000\u3000\u3000：エラーを全て無視して読み込み続行\n\r"
         "いいえ\u3000\u3000：エラーチェックしながら読み込み続行\n\r"
         "キャンセル：読み込み中止\n\r";
}

// A record line with its checksum, for records too long to write out by hand.
inline std::string Record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string line = ":";
  unsigned sum = 0;
  auto put = [&](std::uint8_t b) {
    line += digits[b >> 4];
    line += digits[b & 15];
    sum += b;
  };
  put(static_cast<std::uint8_t>(data.size()));
  put(static_cast<std::uint8_t>(address >> 8));
  put(static_cast<std::uint8_t>(address));
  put(type);
  for (std::uint8_t b : data) put(b);
  put(static_cast<std::uint8_t>(-sum));
  return line;
}

}  // namespace vorel::test
