#include "support/DeviceRecorders.h"

namespace vorel::test {

void RecordingProgressView::SetRange(int maximum) {
  std::lock_guard lock(mutex);
  events.push_back("range " + std::to_string(maximum));
}

bool RecordingProgressView::Open() {
  std::lock_guard lock(mutex);
  events.push_back("open");
  open = true;
  return true;
}

void RecordingProgressView::SetPos(int position) {
  std::lock_guard lock(mutex);
  events.push_back("pos " + std::to_string(position));
  positions.push_back(position);
}

void RecordingProgressView::SetText(const std::string& text) {
  std::lock_guard lock(mutex);
  events.push_back("text " + text);
  texts.push_back(text);
}

void RecordingProgressView::Close() {
  std::lock_guard lock(mutex);
  events.push_back("close");
  open = false;
}

void RecordingProgressView::Pump() {
  std::lock_guard lock(mutex);
  ++pumps;
}

std::vector<std::string> RecordingProgressView::Events() const {
  std::lock_guard lock(mutex);
  return events;
}

std::vector<std::string> RecordingProgressView::Texts() const {
  std::lock_guard lock(mutex);
  return texts;
}

std::vector<int> RecordingProgressView::Positions() const {
  std::lock_guard lock(mutex);
  return positions;
}

bool RecordingProgressView::IsOpen() const {
  std::lock_guard lock(mutex);
  return open;
}

int RecordingProgressView::Pumps() const {
  std::lock_guard lock(mutex);
  return pumps;
}

void RecordingProgressView::Clear() {
  std::lock_guard lock(mutex);
  events.clear();
  texts.clear();
  positions.clear();
  pumps = 0;
}

void RecordingMainWindow::Enable(bool enable) {
  std::lock_guard lock(mutex);
  events.push_back(enable ? "enable" : "disable");
  enabled = enable;
}

void RecordingMainWindow::BringToFront() {
  std::lock_guard lock(mutex);
  events.push_back("front");
}

std::vector<std::string> RecordingMainWindow::Events() const {
  std::lock_guard lock(mutex);
  return events;
}

bool RecordingMainWindow::IsEnabled() const {
  std::lock_guard lock(mutex);
  return enabled;
}

void InstantSleeper::Sleep(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex);
  sleeps.push_back(duration);
}

std::vector<std::chrono::milliseconds> InstantSleeper::Sleeps() const {
  std::lock_guard lock(mutex);
  return sleeps;
}

}  // namespace vorel::test
