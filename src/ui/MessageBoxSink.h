#pragma once
// Message boxes for the core's IMessageSink: the link's error boxes, the HEX reader's three-way
// prompt (Cancel is its default) and the view's result boxes. A call from another thread is
// shown on the GUI thread and waits for the answer there.

#include <QMessageBox>
#include <QWidget>
#include <memory>

#include "link/MessageSink.h"

namespace vorel {

class CMessageBoxSink : public IMessageSink {
 public:
  explicit CMessageBoxSink(QWidget* owner = nullptr) : owner(owner) {}
  void SetOwner(QWidget* window) { owner = window; }

  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;

  // The box as ShowMessage shows it, not yet run; the answer is the button's MessageResult
  // (property "answer").
  static std::unique_ptr<QMessageBox> BuildBox(const std::string& text, const std::string& caption,
                                               MessageIcon icon, MessageButtons buttons, QWidget* parent);
  static MessageResult Answer(const QMessageBox& box);

  // The core's texts break lines with "\n\r" in places; a label shows only the "\n".
  static QString DisplayText(const std::string& text);

 private:
  MessageResult ShowHere(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons);

  QWidget* owner;
};

}  // namespace vorel
