// libFuzzer target: the production log's CSV line from any field texts. The input is split
// at 0x1F into the text fields of a record (port, device, the two digests, operations, first
// error). The line is one RFC 4180 record ending in CRLF, it reads back to the same fields,
// and no field a spreadsheet would run as a formula is left without its apostrophe.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/ResultsLog.h"

namespace {

// A strict reader of one record: false unless the text is exactly one record and its CRLF.
bool ReadRecord(const std::string& text, std::vector<std::string>& fields) {
  fields.assign(1, "");
  bool quoted = false;
  bool wasQuoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields.back().empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      fields.emplace_back();
      wasQuoted = false;
    } else if (c == '\r') {
      return i + 2 == text.size() && text[i + 1] == '\n';
    } else if (c == '\n' || wasQuoted || c == '"') {
      return false;  // a bare line end, or text after a closing quote or a quote inside
    } else {
      fields.back() += c;
    }
  }
  return false;
}

bool LooksLikeAFormula(const std::string& field) {
  return !field.empty() && std::string("=+-@\t\r").find(field.front()) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1F) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(6);
  vorel::ChipRecord record;
  record.port = parts[0];
  record.device = parts[1];
  record.programSha256 = parts[2];
  record.dataSha256 = parts[3];
  record.operations = parts[4];
  record.firstError = parts[5];
  record.serial = size;
  record.exitCode = static_cast<int>(size % 6);

  const std::string line = vorel::ResultsLogLine(record);
  std::vector<std::string> fields;
  if (!ReadRecord(line, fields) || fields.size() != 13) std::abort();
  const std::size_t columns[] = {1, 2, 5, 6, 8, 12};
  for (std::size_t k = 0; k < 6; ++k) {
    const std::string& given = parts[k];
    const std::string& read = fields[columns[k]];
    if (read != (LooksLikeAFormula(given) ? "'" + given : given)) std::abort();
    if (LooksLikeAFormula(read)) std::abort();
  }
  if (!ReadRecord(vorel::ResultsLogHeader(), fields) || fields.size() != 13) std::abort();
  return 0;
}
