#include "cli/CliSeams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorel {

namespace {

constexpr int kBarWidth = 30;

// The reader's prompt ends in the question and its three choices, which mean nothing here.
constexpr std::string_view kHexQuestion = "\n\r\n\r以降の読み込みエラー";

}  // namespace

void PrintPrefixed(std::ostream& out, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out << kCliName << ": " << text.substr(start, end - start) << "\n";
    start = end + 1;
  }
  out.flush();
}

void CTerminalProgress::SetRange(int max) { maximum = std::max(max, 1); }

std::string CTerminalProgress::Current() const {
  std::lock_guard lock(currentMutex);
  return current;
}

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
  if (shown) {
    std::lock_guard lock(currentMutex);
    current = newText;
  }
  Draw();
}

void CTerminalProgress::Close() {
  if (!shown) return;
  shown = false;
  {
    std::lock_guard lock(currentMutex);
    current.clear();
  }
  if (draw) out << "\r\x1b[K" << std::flush;
}

void CTerminalProgress::Draw() {
  // BeginProgress sets the bar before the text: wait for the text.
  if (!draw || !shown || text.empty()) return;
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
  std::string shown = text.substr(0, text.find(kHexQuestion));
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
  file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  writer = std::thread(&CFileTrafficLog::Drain, this);
  return true;
}

void CFileTrafficLog::Post(std::string_view text) {
  {
    std::lock_guard lock(mutex);
    pending.append(text);
  }
  posted.notify_one();
}

void CFileTrafficLog::Drain() {
  std::unique_lock lock(mutex);
  for (;;) {
    posted.wait(lock, [this] { return closing || !pending.empty(); });
    if (pending.empty()) return;  // closing and nothing left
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
  if (!ok) error = "cannot write the log " + path;
  return ok;
}

}  // namespace vorel
