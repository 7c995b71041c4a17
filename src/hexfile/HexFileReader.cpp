#include "hexfile/HexFileReader.h"

#include "hexfile/FileAccess.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

const char* KindText(HexErrorKind kind) {
  switch (kind) {
    case HexBadCharacter:
      return Tr("HEXファイルフォーマットに準拠しない文字があります。\n\r");
    case HexOutOfRange:
      return Tr("デバイスのメモリ空間を外れたデータが含まれています。\n\r");
    case HexChecksum:
      return Tr("チェックサムエラー：データが壊れています。\n\r");
  }
  return "";
}

// An over-long line is kept only this far; one more character than a legal record tells it apart.
constexpr std::size_t keptLineChars = maxRecordChars + 1;

// What the prompt shows of a line longer than any legal record.
std::string ShownText(const std::string& line, bool tooLong) {
  if (!tooLong) return line;
  return line.substr(0, maxRecordChars) + "…";
}

}  // namespace

CHexFileReader::CHexFileReader(IMessageSink& messages) : messages(messages) {}

bool CHexFileReader::Open(const std::string& path) {
  input = nullptr;
  std::string text;
  if (!ReadRegularFile(path, kMaxHexFileBytes, text, openError)) return false;
  openError.clear();
  file.str(std::move(text));
  file.clear();
  input = &file;
  return true;
}

void CHexFileReader::Attach(std::istream& stream) { input = &stream; }

bool CHexFileReader::ReadIntoBuffer(std::uint8_t* buffer, std::uint32_t size) {
  targetBuffer = buffer;
  targetSize = buffer ? size : 0;
  return ParseRecords();
}

bool CHexFileReader::StoreByte(std::uint8_t value, std::uint32_t address) {
  if (address >= targetSize) return false;
  targetBuffer[address] = value;
  return true;
}

// Reads one line of any length and consumes its end: LF, CR LF, or a CR alone (old Mac
// tools), in any mix. Keeps only what a record can use, so a huge line costs no memory.
// False when nothing is left.
bool CHexFileReader::ReadLine(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  std::streambuf* buffer = input->rdbuf();
  if (!buffer) return false;
  using Traits = std::streambuf::traits_type;
  bool readAny = false;
  for (int c = buffer->sbumpc(); c != Traits::eof(); c = buffer->sbumpc()) {
    readAny = true;
    if (c == '\n') break;
    if (c == '\r') {
      if (buffer->sgetc() == '\n') buffer->sbumpc();
      break;
    }
    if (line.size() < keptLineChars) {
      line.push_back(Traits::to_char_type(c));
    } else {
      tooLong = true;
    }
  }
  if (line.size() > maxRecordChars) tooLong = true;
  return readAny;
}

bool CHexFileReader::ParseRecords() {
  ignoreAllErrors = false;
  dataRecords = 0;
  if (!input) return false;
  std::int64_t lineNumber = 0;
  std::uint32_t baseAddress = 0;
  bool endSeen = false;
  std::string line;
  bool tooLong = false;
  HexRecordFields record;
  while (ReadLine(line, tooLong)) {
    ++lineNumber;
    const HexRecordCheck check =
        tooLong ? HexRecordCheck::BadCharacter : DecodeHexRecord(line, record);
    switch (check) {
      case HexRecordCheck::BadType:
      case HexRecordCheck::BadCount:
        return false;
      case HexRecordCheck::BadCharacter:
        if (!ReportError(HexBadCharacter, lineNumber, ShownText(line, tooLong))) return false;
        continue;
      case HexRecordCheck::Short:
        if (!ReportError(HexChecksum, lineNumber, line)) return false;
        continue;
      case HexRecordCheck::Decoded:
        break;
    }
    if (!HandleRecord(record, baseAddress, endSeen, lineNumber, line)) return false;
    // Tested after the record was handled: a continued data record keeps its bytes.
    if (!record.checksumOk && !ReportError(HexChecksum, lineNumber, line)) return false;
    if (endSeen) return true;
  }
  return true;
}

bool CHexFileReader::HandleRecord(const HexRecordFields& record, std::uint32_t& baseAddress,
                                  bool& endSeen, std::int64_t lineNumber, const std::string& line) {
  switch (record.type) {
    case HexDataRecord: {
      if (record.count > 0) ++dataRecords;
      // 32-bit address arithmetic, no wrap at 64 K.
      const std::uint32_t address = record.address + baseAddress;
      for (std::uint32_t i = 0; i < record.count; ++i) {
        if (!StoreByte(record.data[i], address + i) &&
            !ReportError(HexOutOfRange, lineNumber, line)) {
          return false;
        }
      }
      break;
    }
    case HexEndOfFileRecord:
      endSeen = true;
      break;
    case HexExtendedSegmentRecord:
      baseAddress = std::uint32_t{record.Word(0)} * 16 + record.address;
      break;
    case HexStartSegmentRecord:
      // Taken as a base for the records that follow, like type 2; no start address is kept.
      baseAddress = std::uint32_t{record.Word(0)} * 16 + record.Word(2);
      break;
    case HexExtendedLinearRecord:
      baseAddress = std::uint32_t{record.Word(0)} * 65536 + record.address;
      break;
    case HexStartLinearRecord:
      baseAddress = std::uint32_t{record.Word(0)} * 65536 + record.Word(2);
      break;
    default:
      return false;
  }
  return true;
}

std::string CHexFileReader::ErrorMessage(HexErrorKind kind, std::int64_t lineNumber,
                                         const std::string& lineText) {
  std::string text = KindText(kind);
  // A file is at most kMaxHexFileBytes long: its line numbers fit an int.
  text += TrFormat("\n\r行番号%d: %s\n\r", static_cast<int>(lineNumber), lineText.c_str());
  text += Tr(kHexIgnoreQuestion);
  text += Tr("はい　　　：エラーを全て無視して読み込み続行\n\r");
  text += Tr("いいえ　　：エラーチェックしながら読み込み続行\n\r");
  text += Tr("キャンセル：読み込み中止\n\r");
  return text;
}

bool CHexFileReader::ReportError(HexErrorKind kind, std::int64_t lineNumber,
                                 const std::string& lineText) {
  if (ignoreAllErrors) return true;
  // Cancel is the default button of this prompt; the sink shows it so.
  const MessageResult answer = messages.ShowMessage(ErrorMessage(kind, lineNumber, lineText),
                                                    "Vorel", MessageIcon::Error,
                                                    MessageButtons::YesNoCancel);
  if (answer == MessageResult::Yes) {
    ignoreAllErrors = true;
    return true;
  }
  if (answer == MessageResult::No) {
    ignoreAllErrors = false;
    return true;
  }
  return false;
}

}  // namespace vorel
