#pragma once
// Recorders for the seams of the device operations: progress view, main window, sleeper.
// They are called on the worker thread and read after the operation has returned.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "device/OperationSeams.h"

namespace vorel::test {

// Records "range 100", "open", "pos 0", "text ...", "close" (pumps are counted, not listed).
class RecordingProgressView : public IProgressView {
 public:
  void SetRange(int maximum) override;
  bool Open() override;
  void SetPos(int position) override;
  void SetText(const std::string& text) override;
  void Close() override;
  void Pump() override;

  std::vector<std::string> Events() const;
  std::vector<std::string> Texts() const;
  std::vector<int> Positions() const;
  bool IsOpen() const;
  int Pumps() const;
  void Clear();

 private:
  mutable std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::string> texts;
  std::vector<int> positions;
  bool open = false;
  int pumps = 0;
};

class RecordingMainWindow : public IMainWindow {
 public:
  void Enable(bool enabled) override;
  void BringToFront() override;

  std::vector<std::string> Events() const;
  bool IsEnabled() const;

 private:
  mutable std::mutex mutex;
  std::vector<std::string> events;
  bool enabled = true;
};

class InstantSleeper : public ISleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override;
  std::vector<std::chrono::milliseconds> Sleeps() const;

 private:
  mutable std::mutex mutex;
  std::vector<std::chrono::milliseconds> sleeps;
};

}  // namespace vorel::test
