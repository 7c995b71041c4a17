#include "cli/CliSeams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "hexfile/FileAccess.h"
#include "hexfile/HexFileReader.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr int kBarWidth = 30;

// The length of the well-formed UTF-8 sequence at text[i] (1 for ASCII), 0 if there is none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  // No overlong forms, surrogates or code points above U+10FFFF.
  const unsigned char second = length > 1 ? at(i + 1) : 0;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text, i);
    const bool control = (length == 1 && ((byte < 0x20 && byte != '\t') || byte == 0x7F)) ||
                         (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (length != 0 && !control) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (length == 0) length = 1;
    for (std::size_t k = 0; k < length; ++k) shown += FormatText("\\x%02X", static_cast<unsigned char>(text[i + k]));
    i += length;
  }
  return shown;
}

void PrintPrefixed(std::ostream& out, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out << kCliName << ": " << EscapeControls(std::string_view(text).substr(start, end - start)) << "\n";
    start = end + 1;
  }
  out.flush();
}

std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, const std::vector<TextColumn>& columns) {
  std::vector<std::size_t> widths;
  for (const TextColumn& column : columns) widths.push_back(column.minWidth);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size() && c < columns.size(); ++c) {
      if (c > 0) line += std::string(columns[c].gap, ' ');
      const std::size_t shown = DisplayWidth(row[c]);
      const std::string blanks(widths[c] > shown ? widths[c] - shown : 0, ' ');
      if (columns[c].right) line += blanks + row[c];
      else line += c + 1 < columns.size() ? row[c] + blanks : row[c];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

void CTerminalProgress::SetRange(int max) { maximum = std::max(max, 1); }

bool CTerminalProgress::Open() {
  shown = true;
  position = 0;
  text.clear();
  lastDrawn.clear();
  return true;
}

void CTerminalProgress::SetPos(int pos) {
  position = std::clamp(pos, 0, maximum);
  Draw();
}

void CTerminalProgress::SetText(const std::string& newText) {
  text = newText;
  Draw();
}

void CTerminalProgress::Close() {
  if (!shown) return;
  shown = false;
  out << "\r\x1b[K" << std::flush;
}

void CTerminalProgress::Draw() {
  // BeginProgress sets the bar before the text: wait for the text.
  if (!shown || text.empty()) return;
  const int percent = 100 * position / maximum;
  const int filled = kBarWidth * position / maximum;
  std::string line = text + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                     std::to_string(percent) + "%";
  // Blocks of one percent come in often on a fast link: draw only what changed.
  if (line == lastDrawn) return;
  lastDrawn = line;
  out << "\r\x1b[K" << line << std::flush;
}

MessageResult CStreamMessageSink::ShowMessage(const std::string& text, const std::string&, MessageIcon,
                                              MessageButtons buttons) {
  PrintPrefixed(out, text);
  return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
}

MessageResult CHexErrorAnswer::ShowMessage(const std::string& text, const std::string&, MessageIcon,
                                           MessageButtons) {
  // The reader's prompt ends in the question and its three choices, which mean nothing here.
  std::string shown = text.substr(0, text.find(std::string("\n\r") + Tr(kHexIgnoreQuestion)));
  // "\n\r" breaks the reader's lines; one blank line separates the kind from the line number.
  std::string joined;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\n\r") == 0) {
      if (!joined.empty() && joined.back() != '\n') joined += '\n';
      ++i;
    } else {
      joined += shown[i];
    }
  }
  while (!joined.empty() && joined.back() == '\n') joined.pop_back();
  errors.push_back(joined);
  return ignoreErrors ? MessageResult::Yes : MessageResult::Cancel;
}

CFileTrafficLog::~CFileTrafficLog() {
  std::string ignored;
  Close(ignored);
}

bool CFileTrafficLog::Open(const std::string& logPath, std::string& error) {
  path = logPath;
  std::string reason;
  const int fd = OpenOutput(path, O_CREAT | O_TRUNC, 0666, reason);
  file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!file) {
    if (fd >= 0) {
      reason = ErrorText(errno);
      ::close(fd);
    }
    error = TrFormat("ログ %s に書き込めません: %s", path.c_str(), reason.c_str());
    return false;
  }
  writer = std::thread(&CFileTrafficLog::Drain, this);
  return true;
}

void CFileTrafficLog::Post(std::string_view text) {
  bool wake;
  {
    std::lock_guard lock(mutex);
    const std::size_t before = pending.size();
    pending.append(text);
    // An idle writer waits for the first byte; a busy one for a full batch or its delay.
    wake = (idle && before == 0) || (before < kBatchBytes && pending.size() >= kBatchBytes);
  }
  if (wake) posted.notify_one();
}

void CFileTrafficLog::Drain() {
  std::unique_lock lock(mutex);
  for (;;) {
    // While traffic flows the writer wakes once per batch: after the delay or at a full batch.
    posted.wait_for(lock, kBatchDelay, [this] { return closing || pending.size() >= kBatchBytes; });
    if (pending.empty()) {
      if (closing) return;
      idle = true;
      posted.wait(lock, [this] { return closing || !pending.empty(); });
      idle = false;
      continue;
    }
    std::string chunk;
    chunk.swap(pending);
    lock.unlock();
    const bool ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    lock.lock();
    failed = failed || !ok;
  }
}

bool CFileTrafficLog::Close(std::string& error) {
  if (!file) return true;
  {
    std::lock_guard lock(mutex);
    closing = true;
  }
  posted.notify_one();
  writer.join();
  bool ok = !failed && std::fputc('\n', file) != EOF;
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  if (!ok) error = TrFormat("ログ %s に書き込めません", path.c_str());
  return ok;
}

}  // namespace vorel
