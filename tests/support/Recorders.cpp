#include "support/Recorders.h"

namespace vorel::test {

MessageResult RecordingMessageSink::ShowMessage(const std::string& text, const std::string& caption,
                                                MessageIcon icon, MessageButtons buttons) {
  shown.push_back({text, caption, icon, buttons});
  if (answers.empty()) return defaultAnswer;
  const MessageResult answer = answers.front();
  answers.pop_front();
  return answer;
}

bool ScriptedPortChooser::ChoosePort(int& portNumber) {
  preselected.push_back(portNumber);
  if (choices.empty() || !choices.front()) {
    if (!choices.empty()) choices.pop_front();
    return false;
  }
  portNumber = *choices.front();
  choices.pop_front();
  return true;
}

void StringTrafficLog::Post(std::string_view posted) {
  std::lock_guard lock(mutex);
  text += posted;
}

std::string StringTrafficLog::Text() const {
  std::lock_guard lock(mutex);
  return text;
}

}  // namespace vorel::test
