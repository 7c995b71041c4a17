// The "コンフィギュレーション設定" dialog offscreen: it starts from the configuration list as
// shown, OK puts the chosen values into the image, the list and the checksum, Cancel changes
// nothing; unknown bits stay unless a value is chosen; the list's tooltip decodes a word.

#include <gtest/gtest.h>

#include <QLabel>

#include "config/ConfigSettings.h"
#include "device/Checksum.h"
#include "device/DeviceCatalogue.h"
#include "ui/ChecksumLabel.h"
#include "ui/ConfigSettingsDlg.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bench.Started()); }
  CVorelView& View() { return bench.View(); }
  void Select(const char* device) { ASSERT_TRUE(View().SelectDevice(FindDevice(device))); }
  // Opens the dialog; `choose` acts in it like the user, and its answer is OK or Cancel.
  void RunDialog(const std::function<bool(CConfigSettingsDlg&)>& choose) {
    View().SetConfigSettingsPrompt([&](CConfigSettingsDlg& dialog) {
      ++shown;
      return choose(dialog);
    });
    View().OnConfigSettings();
  }
  static void Pick(CConfigSettingsDlg& dialog, const char* setting, const char* value) {
    QComboBox* selector = dialog.Selector(setting);
    ASSERT_TRUE(selector) << setting;
    const int item = selector->findText(QString::fromUtf8(value));
    ASSERT_GE(item, 0) << setting << " = " << value;
    selector->setCurrentIndex(item);
  }

  GuiBench bench;
  int shown = 0;
};

TEST_F(ConfigDialogTest, OkWritesTheChosenValuesIntoImageListAndChecksumCancelNothing) {
  Select("PIC16F877A");
  Edit(View(), MemoryArea::Config, 0, 8, "3F3A");  // an edit the image has not seen: FOSC = HS, WDTE = OFF
  Edit(View(), MemoryArea::Program, 0, 1, "0123");  // stays as typed
  RunDialog([](CConfigSettingsDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("コンフィギュレーション設定"));
    EXPECT_EQ(dialog.Selector("FOSC")->currentText(), QStringLiteral("HS"));
    EXPECT_EQ(dialog.Selector("WDTE")->currentText(), QStringLiteral("OFF"));
    Pick(dialog, "FOSC", "XT");
    Pick(dialog, "CP", "ON");
    return true;
  });
  ASSERT_EQ(shown, 1);
  const std::uint32_t expected = (0x3F3A & ~0x3u & ~0x2000u) | 0x1;
  EXPECT_EQ(Cell(View(), MemoryArea::Config, 0, 8), QString::number(expected, 16).toUpper());
  EXPECT_EQ(View().Image()->ConfigAt(7), expected);
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0123"));
  MemoryImage shownImage(&View().Device()->Layout());
  View().PullLists(shownImage);
  EXPECT_EQ(View().Checksum().Value(), ProgramChecksum(shownImage));

  RunDialog([](CConfigSettingsDlg& dialog) {
    Pick(dialog, "FOSC", "LP");
    return false;
  });
  EXPECT_EQ(View().Image()->ConfigAt(7), expected);
  EXPECT_EQ(Cell(View(), MemoryArea::Config, 0, 8), QString::number(expected, 16).toUpper());
}

// Values chosen in the dialog are unsaved edits as typed ones are (the title's mark, the
// question before they are dropped); OK without a change is none.
TEST_F(ConfigDialogTest, ChosenValuesAreUnsavedEdits) {
  Select("PIC16F877A");
  RunDialog([](CConfigSettingsDlg&) { return true; });
  EXPECT_FALSE(View().HasUnsavedEdits());
  RunDialog([](CConfigSettingsDlg& dialog) {
    Pick(dialog, "FOSC", "XT");
    return true;
  });
  EXPECT_TRUE(View().HasUnsavedEdits(HexFileKind::Program));
}

// A setting of the second configuration word lands in 0x2008; the first word stays as it was.
TEST_F(ConfigDialogTest, TheSecondConfigurationWordsSettingsGoToItsElement) {
  Select("PIC16F887");
  RunDialog([](CConfigSettingsDlg& dialog) {
    Pick(dialog, "BOR4V", "BOR21V");
    return true;
  });
  EXPECT_EQ(View().Image()->ConfigAt(8), 0x3EFFu);
  EXPECT_EQ(View().Image()->ConfigAt(7), 0x3FFFu);
}

TEST_F(ConfigDialogTest, BitsNoValueNamesStayUntilAValueIsChosen) {
  Select("PIC16F84A");
  Edit(View(), MemoryArea::Config, 0, 8, "1FF9");  // CP bits 0x1FF0: neither ON nor OFF
  RunDialog([](CConfigSettingsDlg& dialog) {
    EXPECT_EQ(dialog.Selector("CP")->currentText(), QStringLiteral("0x1FF0?"));
    Pick(dialog, "FOSC", "HS");
    return true;
  });
  EXPECT_EQ(View().Image()->ConfigAt(7), 0x1FFAu);
  RunDialog([](CConfigSettingsDlg& dialog) {
    Pick(dialog, "CP", "OFF");
    Pick(dialog, "CP", "0x1FF0?");  // and back: the word's own bits again
    return true;
  });
  EXPECT_EQ(View().Image()->ConfigAt(7), 0x1FFAu);
}

TEST_F(ConfigDialogTest, EveryFamilyHasARowPerSettingWithJapaneseTermsWhereKnown) {
  for (const char* device : {"PIC12F508", "PIC16F690", "PIC16F887", "PIC18F4550", "dsPIC30F4013"}) {
    Select(device);
    RunDialog([&](CConfigSettingsDlg& dialog) {
      for (const ConfigSetting& setting : FindChipSettings(device)->settings)
        EXPECT_TRUE(dialog.Selector(setting.name)) << device << " " << setting.name;
      return false;
    });
  }
  EXPECT_EQ(shown, 5);
  EXPECT_EQ(CConfigSettingsDlg::SettingLabel("WDTE"), QString::fromUtf8("ウォッチドッグタイマー (WDTE)"));
  EXPECT_EQ(CConfigSettingsDlg::SettingLabel("PLLDIV"), QStringLiteral("PLLDIV"));
}

TEST_F(ConfigDialogTest, MenusOpenItAndTheListsTooltipDecodesTheWord) {
  Select("PIC16F877A");
  QAction* item = nullptr;
  for (QAction* action : bench.Frame().DeviceMenu()->actions())
    if (action->text() == QString::fromUtf8("コンフィギュレーション設定(&F)...")) item = action;
  ASSERT_TRUE(item);
  View().SetConfigSettingsPrompt([&](CConfigSettingsDlg&) { return ++shown, false; });
  item->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(View().List(MemoryArea::Config).contextMenuPolicy(), Qt::CustomContextMenu);

  Edit(View(), MemoryArea::Config, 0, 8, "3F3A");
  const CHexListModel& model = View().List(MemoryArea::Config).Model();
  const QString tip = model.index(0, 8).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.startsWith(QStringLiteral("FOSC = HS  HS oscillator\nWDTE = OFF"))) << tip.toStdString();
  EXPECT_TRUE(model.index(0, 1).data(Qt::ToolTipRole).isNull());  // a user ID word
}

}  // namespace
}  // namespace vorel::test
