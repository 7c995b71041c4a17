// The hex list: columns, addresses and the ASCII column for each list format, the round trip
// between element buffers and cells, and in-place editing with its range check.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "ui/GuiTestSupport.h"
#include "ui/HexListCtrl.h"

namespace vorel::test {
namespace {

const QString kDot = QString::fromUtf8("・");

HexListFormat MidRangeProgram() {
  return CatalogueLayout(*FindDeviceEntry(FindDevice("PIC16F84A"))).programList;
}

std::vector<std::uint8_t> Blank14(int count) {
  std::vector<std::uint8_t> buffer(count * 2);
  for (int i = 0; i < count; ++i) StoreElement(buffer.data(), 2, i, 0x3FFF);
  return buffer;
}

class HexListTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQtApplication(); }
};

TEST_F(HexListTest, ColumnsAndRowsFollowTheFormat) {
  struct Case {
    const char* device;
    int area;  // 0 program, 1 config, 2 data
    QString lastHeader;
    QString firstAddress;
    QString secondAddress;
  };
  const Case cases[] = {
      {"PIC16F84A", 0, QStringLiteral("ASCII"), QStringLiteral("0000"), QStringLiteral("0008")},
      {"PIC16F913", 1, QStringLiteral("ASCII"), QStringLiteral("2000"), QStringLiteral("2008")},
      {"PIC12F508", 1, QStringLiteral("ASCII"), QStringLiteral("0FFF"), QString()},
      {"PIC18F452", 0, QStringLiteral("+7"), QStringLiteral("000000"), QStringLiteral("000008")},
      {"dsPIC30F4013", 1, QStringLiteral("+E"), QStringLiteral("F80000"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice(c.device)));
    const HexListFormat formats[] = {layout.programList, layout.configList, layout.dataList};
    const std::uint32_t counts[] = {layout.programWords, layout.configWords, layout.dataSize};
    MemoryImage image(&layout);
    const std::uint8_t* areas[] = {image.Program(), image.Config(), image.Data()};
    CHexListModel model;
    model.SetFormat(formats[c.area]);
    model.SetData(areas[c.area], static_cast<int>(counts[c.area]));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Addr"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("+0"));
    EXPECT_EQ(model.headerData(model.columnCount() - 1, Qt::Horizontal, Qt::DisplayRole).toString(), c.lastHeader);
    EXPECT_EQ(model.rowCount(), static_cast<int>((counts[c.area] + 7) / 8));
    EXPECT_EQ(model.index(0, 0).data().toString(), c.firstAddress);
    if (!c.secondAddress.isEmpty()) {
      EXPECT_EQ(model.index(1, 0).data().toString(), c.secondAddress);
    }
  }
}

TEST_F(HexListTest, Pic18IdLocationsHaveARowOfTheirOwnAtTheirAddress) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F4550")));
  MemoryImage image(&layout);
  for (std::uint32_t i = 0; i < layout.configWords; ++i) image.SetConfigAt(i, 0x40 + i);
  CHexListModel model;
  model.SetFormat(layout.configList);
  model.SetData(image.Config(), static_cast<int>(layout.configWords));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("300008"));
  EXPECT_EQ(model.index(1, 6).data().toString(), QStringLiteral("4D"));  // 0x30000D, the last register
  EXPECT_EQ(model.index(1, 7).data().toString(), QString());
  EXPECT_EQ(model.ElementIndex(model.index(1, 7)), -1);
  EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("200000"));
  EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("4E"));
  EXPECT_EQ(model.ElementIndex(model.index(2, 8)), 21);
  EXPECT_EQ(model.index(2, 9).data().toString(), QStringLiteral("NOPQRSTU"));
  ASSERT_TRUE(model.setData(model.index(2, 8), QStringLiteral("7A"), Qt::EditRole));
  MemoryImage back(&layout);
  model.GetData(back.Config(), static_cast<int>(layout.configWords));
  for (std::uint32_t i = 0; i < 21; ++i) EXPECT_EQ(back.ConfigAt(i), 0x40 + i) << i;
  EXPECT_EQ(back.ConfigAt(21), 0x7Au);
}

TEST_F(HexListTest, BlankProgramShowsAllOnesAndItsAsciiRendering) {
  CHexListModel model;
  model.SetFormat(MidRangeProgram());
  const std::vector<std::uint8_t> blank = Blank14(1024);
  model.SetData(blank.data(), 1024);
  EXPECT_EQ(model.rowCount(), 128);
  EXPECT_EQ(model.index(127, 8).data().toString(), QStringLiteral("3FFF"));
  EXPECT_EQ(model.index(0, 9).data().toString(), (QStringLiteral("?") + kDot).repeated(8));
}

TEST_F(HexListTest, AsciiTakesTheLowBytesOfEachValueMostSignificantFirst) {
  struct Case {
    int digits;
    int bits;
    std::vector<std::uint32_t> values;
    QString ascii;
  };
  const Case cases[] = {
      {2, 8, {0x41, 0x7E, 0x7F, 0x20}, QStringLiteral("A~") + kDot + QStringLiteral(" ")},
      {4, 14, {0x3441, 0x0042}, QStringLiteral("4A") + kDot + QStringLiteral("B")},
      {6, 24, {0x414243}, QStringLiteral("ABC")},
  };
  for (const Case& c : cases) {
    HexListFormat format = MidRangeProgram();
    format.valueDigits = c.digits;
    format.valueBits = c.bits;
    const std::size_t width = ElementSize(c.bits);
    std::vector<std::uint8_t> buffer(c.values.size() * width);
    for (std::size_t i = 0; i < c.values.size(); ++i) StoreElement(buffer.data(), width, i, c.values[i]);
    CHexListModel model;
    model.SetFormat(format);
    model.SetData(buffer.data(), static_cast<int>(c.values.size()));
    EXPECT_EQ(model.index(0, 9).data().toString(), c.ascii);
  }
}

TEST_F(HexListTest, PartialLastRowAndGetDataReadBackExactlyTheCount) {
  HexListFormat format = MidRangeProgram();
  CHexListModel model;
  model.SetFormat(format);
  std::vector<std::uint8_t> source(10 * 2);
  for (int i = 0; i < 10; ++i) StoreElement(source.data(), 2, i, 0x100 + i);
  model.SetData(source.data(), 10);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("0109"));
  EXPECT_EQ(model.index(1, 3).data().toString(), QString());
  EXPECT_FALSE(model.flags(model.index(1, 3)) & Qt::ItemIsEditable);

  // An emptied cell reads as 0; the word after the count is left alone.
  model.setData(model.index(0, 4), QString(), Qt::EditRole);
  std::vector<std::uint8_t> back(11 * 2, 0xEE);
  model.GetData(back.data(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(LoadElement(back.data(), 2, i), i == 3 ? 0u : 0x100u + i) << i;
  EXPECT_EQ(LoadElement(back.data(), 2, 10), 0xEEEEu);
}

TEST_F(HexListTest, NoElementsLeaveAnEmptyDisabledList) {
  CHexListCtrl list;
  list.SetFormat(MidRangeProgram());
  const std::vector<std::uint8_t> blank = Blank14(8);
  list.SetData(blank.data(), 8);
  EXPECT_TRUE(list.isEnabled());
  list.SetData(blank.data(), 0);
  EXPECT_EQ(list.Model().rowCount(), 0);
  EXPECT_FALSE(list.isEnabled());
}

TEST_F(HexListTest, CommittedTextIsRangeCheckedAndNormalised) {
  struct Case {
    const char* typed;
    std::uint32_t mask;
    int digits;
    bool accepted;
    const char* stored;
  };
  const Case cases[] = {
      {"1", 0x3FFF, 4, true, "0001"},   {"", 0x3FFF, 4, true, "0000"},  {"3fff", 0x3FFF, 4, true, "3FFF"},
      {"4000", 0x3FFF, 4, false, ""},   {"100", 0xFF, 2, false, ""},    {"FFFFFF", 0xFFFFFF, 6, true, "FFFFFF"},
  };
  for (const Case& c : cases) {
    QString stored;
    EXPECT_EQ(CHexCellDelegate::NormaliseCell(QString::fromUtf8(c.typed), c.mask, c.digits, stored), c.accepted)
        << c.typed;
    if (c.accepted) {
      EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.typed;
    }
  }
  EXPECT_EQ(CHexCellDelegate::RangeMessage(0x3FFF), QString::fromUtf8("最大値は3FFFです。"));
}

// Typing into the cell editor the way a user does: click, keys, Enter or Esc.
class CellEditingTest : public HexListTest {
 protected:
  void SetUp() override {
    HexListTest::SetUp();
    list.SetFormat(MidRangeProgram());
    list.SetMessageSink(&messages);
    const std::vector<std::uint8_t> blank = Blank14(16);
    list.SetData(blank.data(), 16);
    list.resize(480, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }

  QLineEdit* OpenEditor(int row, int column) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(row, column)).center());
    for (QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }

  // Enter commits on the next turn of the event loop, a refused value's box one turn later.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QString Cell(int row, int column) { return list.Model().index(row, column).data().toString(); }

  RecordingMessageSink messages;
  CHexListCtrl list;
};

TEST_F(CellEditingTest, AClickOpensAnEditorOnValueCellsOnly) {
  EXPECT_EQ(OpenEditor(0, 0), nullptr);
  EXPECT_EQ(OpenEditor(0, 9), nullptr);
  QLineEdit* editor = OpenEditor(1, 8);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("3FFF"));
  EXPECT_EQ(editor->maxLength(), 4);
}

TEST_F(CellEditingTest, OnlyHexDigitsInUpperCaseAndBackspaceDoesNothing) {
  QLineEdit* editor = OpenEditor(0, 1);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);  // removes the selected text
  QTest::keyClicks(editor, QStringLiteral("g1a"));
  EXPECT_EQ(editor->text(), QStringLiteral("1A"));
  QTest::keyClick(editor, Qt::Key_Backspace);
  EXPECT_EQ(editor->text(), QStringLiteral("1A"));
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Cell(0, 1), QStringLiteral("001A"));
  EXPECT_EQ(Cell(0, 9), kDot + kDot + (QStringLiteral("?") + kDot).repeated(7));
}

TEST_F(CellEditingTest, EscKeepsTheOldTextAndAClickElsewhereCommits) {
  QLineEdit* editor = OpenEditor(0, 2);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("12"));
  QTest::keyClick(editor, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(Cell(0, 2), QStringLiteral("3FFF"));

  editor = OpenEditor(0, 3);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("3441"));
  ASSERT_NE(OpenEditor(1, 1), nullptr);
  EXPECT_EQ(Cell(0, 3), QStringLiteral("3441"));
  EXPECT_TRUE(Cell(0, 9).startsWith((QStringLiteral("?") + kDot).repeated(2) + QStringLiteral("4A")));

  // Scrolling the list ends the edit with its text.
  editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("7"));
  list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Cell(1, 1), QStringLiteral("0007"));
}

TEST_F(CellEditingTest, AValueOutOfRangeIsRefusedWithTheMaximum) {
  QLineEdit* editor = OpenEditor(0, 4);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("4000"));
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Cell(0, 4), QStringLiteral("3FFF"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "最大値は3FFFです。");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace vorel::test
