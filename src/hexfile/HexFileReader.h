#pragma once
// Intel HEX reader. CHexFileReader loads a data file into a plain byte buffer (HEX
// addresses from 0); CHexImageReader loads a program file into an image. Errors in the
// file are put to the user as a Yes/No/Cancel prompt: ignore all further errors, keep
// checking, or stop.

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "hexfile/HexRecord.h"
#include "link/MessageSink.h"
#include "messages/Messages.h"

namespace vorel {

enum HexErrorKind : std::int32_t {
  HexBadCharacter = 0,
  HexOutOfRange = 1,
  HexChecksum = 2,
};

// The prompt's question, after the error and its line and before the three choices.
inline constexpr const char* kHexIgnoreQuestion =
    TrNoop("\n\r以降の読み込みエラーを全て無視して続行しますか？\n\r\n\r");

class CHexFileReader {
 public:
  explicit CHexFileReader(IMessageSink& messages);
  virtual ~CHexFileReader() = default;
  CHexFileReader(const CHexFileReader&) = delete;
  CHexFileReader& operator=(const CHexFileReader&) = delete;

  // Reads the file by path (a regular file of at most kMaxHexFileBytes, FileAccess.h); false
  // when it cannot be, with the reason in OpenError(). Lines may end in LF, CR LF or CR alone.
  bool Open(const std::string& path);
  const std::string& OpenError() const { return openError; }
  // Reads from a stream the caller keeps alive instead of a file.
  void Attach(std::istream& stream);
  bool IsOpen() const { return input != nullptr; }

  // Data file: the byte at HEX address a goes to buffer[a] for a < size; others are out of range.
  bool ReadIntoBuffer(std::uint8_t* buffer, std::uint32_t size);

  // Data records with at least one byte that the last load read, stored or not: none means
  // the file held no data, whatever else it held.
  std::int64_t DataRecordsRead() const { return dataRecords; }

  // The full prompt text for one error.
  static std::string ErrorMessage(HexErrorKind kind, std::int64_t lineNumber,
                                  const std::string& lineText);

 protected:
  // Puts one data byte at a HEX byte address; false when the address is outside the target.
  virtual bool StoreByte(std::uint8_t value, std::uint32_t address);

  // The record loop: true when the caller may take over what was loaded.
  bool ParseRecords();

  // The prompt; true = go on reading, false = stop.
  bool ReportError(HexErrorKind kind, std::int64_t lineNumber, const std::string& lineText);

 private:
  bool ReadLine(std::string& line, bool& tooLong);
  bool HandleRecord(const HexRecordFields& record, std::uint32_t& baseAddress, bool& endSeen,
                    std::int64_t lineNumber, const std::string& line);

  IMessageSink& messages;
  std::istringstream file;
  std::string openError;
  std::istream* input = nullptr;
  std::int64_t dataRecords = 0;
  bool ignoreAllErrors = false;
  std::uint8_t* targetBuffer = nullptr;
  std::uint32_t targetSize = 0;
};

}  // namespace vorel
