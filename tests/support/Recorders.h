#pragma once
// Recorders for the core's seams: they keep what the core showed and answer from a script.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/MessageSink.h"
#include "link/Startup.h"
#include "link/TrafficLog.h"

namespace vorel::test {

struct ShownMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
  MessageButtons buttons;
};

// Records every box; answers from `answers` in order, then with `defaultAnswer`.
class RecordingMessageSink : public IMessageSink {
 public:
  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;

  std::vector<ShownMessage> shown;
  std::deque<MessageResult> answers;
  MessageResult defaultAnswer = MessageResult::Ok;
};

// The port dialog: records the preselection it was shown, answers from `choices` in order
// (nullopt = Cancel); Cancel once they are used up.
class ScriptedPortChooser : public IPortChooser {
 public:
  bool ChoosePort(int& portNumber) override;

  std::deque<std::optional<int>> choices;
  std::vector<int> preselected;
};

class StringTrafficLog : public ITrafficLog {
 public:
  void Post(std::string_view text) override;
  std::string Text() const;

 private:
  mutable std::mutex mutex;
  std::string text;
};

}  // namespace vorel::test
