// The message boxes as the user sees them: icon, caption, buttons and their answers, and the
// HEX reader's LF CR line breaks shown as plain line breaks.

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "ui/GuiTestSupport.h"
#include "ui/MessageBoxSink.h"

namespace vorel::test {
namespace {

TEST(MessageBoxSinkTest, ThreeWayPromptDefaultsToCancelAndClosingIsCancel) {
  EnsureQtApplication();
  const std::string text = "チェックサムエラー：データが壊れています。\n\r\n\r行番号3: :00\n\r";
  auto box = CMessageBoxSink::BuildBox(text, "Vorel", MessageIcon::Error, MessageButtons::YesNoCancel, nullptr);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Vorel"));
  EXPECT_EQ(box->text(), QString::fromUtf8("チェックサムエラー：データが壊れています。\n\n行番号3: :00\n"));
  ASSERT_EQ(box->buttons().size(), 3);
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton(), box->escapeButton());
  EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8("キャンセル"));
  EXPECT_EQ(CMessageBoxSink::Answer(*box), MessageResult::Cancel);  // closed without a button

  const struct {
    const char* label;
    MessageResult answer;
  } buttons[] = {{"はい(&Y)", MessageResult::Yes}, {"いいえ(&N)", MessageResult::No}, {"キャンセル", MessageResult::Cancel}};
  for (const auto& b : buttons) {
    auto prompt = CMessageBoxSink::BuildBox(text, "Vorel", MessageIcon::Error, MessageButtons::YesNoCancel, nullptr);
    for (QAbstractButton* button : prompt->buttons())
      if (button->text() == QString::fromUtf8(b.label)) button->click();
    EXPECT_EQ(CMessageBoxSink::Answer(*prompt), b.answer) << b.label;
  }
}

TEST(MessageBoxSinkTest, ResultBoxesCarryTheirIconAndOneOkButton) {
  EnsureQtApplication();
  const struct {
    MessageIcon icon;
    QMessageBox::Icon shown;
  } cases[] = {{MessageIcon::Error, QMessageBox::Critical},
               {MessageIcon::Warning, QMessageBox::Warning},
               {MessageIcon::Information, QMessageBox::Information},
               {MessageIcon::None, QMessageBox::NoIcon}};
  for (const auto& c : cases) {
    auto box = CMessageBoxSink::BuildBox("イレース完了", "Vorel", c.icon, MessageButtons::Ok, nullptr);
    EXPECT_EQ(box->icon(), c.shown);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
    EXPECT_EQ(CMessageBoxSink::Answer(*box), MessageResult::Ok);
  }
}

}  // namespace
}  // namespace vorel::test
