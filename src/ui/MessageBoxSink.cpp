#include "ui/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "messages/Messages.h"

namespace vorel {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString CMessageBoxSink::DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.remove(QLatin1Char('\r'));
  return shown;
}

MessageResult CMessageBoxSink::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                                           MessageButtons buttons) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return ShowHere(text, caption, icon, buttons);
  MessageResult result = MessageResult::None;
  QMetaObject::invokeMethod(
      app, [&] { result = ShowHere(text, caption, icon, buttons); }, Qt::BlockingQueuedConnection);
  return result;
}

std::unique_ptr<QMessageBox> CMessageBoxSink::BuildBox(const std::string& text, const std::string& caption,
                                                      MessageIcon icon, MessageButtons buttons, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(BoxIcon(icon), QString::fromStdString(caption), DisplayText(text),
                                           QMessageBox::NoButton, parent);
  box->setTextFormat(Qt::PlainText);
  const auto add = [&box](const char* label, QMessageBox::ButtonRole role, MessageResult answer) {
    QPushButton* button = box->addButton(QString::fromUtf8(label), role);
    button->setProperty("answer", static_cast<int>(answer));
    return button;
  };
  if (buttons == MessageButtons::YesNoCancel) {
    add(Tr("はい(&Y)"), QMessageBox::YesRole, MessageResult::Yes);
    add(Tr("いいえ(&N)"), QMessageBox::NoRole, MessageResult::No);
    QPushButton* cancel = add(Tr("キャンセル"), QMessageBox::RejectRole, MessageResult::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
  } else if (buttons == MessageButtons::SaveDiscardCancel) {
    box->setDefaultButton(add("保存(&S)", QMessageBox::AcceptRole, MessageResult::Yes));
    add("破棄(&D)", QMessageBox::DestructiveRole, MessageResult::No);
    box->setEscapeButton(add("キャンセル", QMessageBox::RejectRole, MessageResult::Cancel));
  } else if (buttons == MessageButtons::YesNo) {
    add(Tr("はい(&Y)"), QMessageBox::YesRole, MessageResult::Yes);
    QPushButton* no = add(Tr("いいえ(&N)"), QMessageBox::NoRole, MessageResult::No);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
  } else {
    box->setDefaultButton(add(Tr("OK"), QMessageBox::AcceptRole, MessageResult::Ok));
  }
  return box;
}

MessageResult CMessageBoxSink::Answer(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return box.buttons().size() > 1 ? MessageResult::Cancel : MessageResult::Ok;
  return static_cast<MessageResult>(clicked->property("answer").toInt());
}

MessageResult CMessageBoxSink::ShowHere(const std::string& text, const std::string& caption, MessageIcon icon,
                                        MessageButtons buttons) {
  std::unique_ptr<QMessageBox> box =
      BuildBox(text, caption, icon, buttons, owner && owner->isVisible() ? owner->window() : nullptr);
  box->exec();
  return Answer(*box);
}

}  // namespace vorel
