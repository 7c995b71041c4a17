#pragma once
// The seam for modal message boxes: the link's error boxes, the HEX reader's
// three-way prompt and the result boxes of the front ends.

#include <string>

namespace vorel {

enum class MessageIcon { None, Error, Warning, Information, Question };
// SaveDiscardCancel: "保存" answers Yes, "破棄" No.
enum class MessageButtons { Ok, YesNoCancel, YesNo, SaveDiscardCancel };
// Values as the windowing framework numbers its answers.
enum class MessageResult { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace vorel
