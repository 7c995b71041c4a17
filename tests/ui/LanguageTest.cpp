// The window in one language at a time: every menu, button, label, list header, dialog and box
// in English for an English run, nothing English but the given texts and names in a Japanese
// one; Qt's own dialogs follow; View > Language keeps the choice for the next start.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <set>

#include "app/AboutBoxDlg.h"
#include "app/PortSelDlg.h"
#include "app/QtTranslations.h"
#include "device/DeviceCatalogue.h"
#include "support/ScopedLanguage.h"
#include "ui/DevSetDlg.h"
#include "ui/FileCommands.h"
#include "ui/GuiTestSupport.h"
#include "ui/ProgOptionDlg.h"

namespace vorel::test {
namespace {

// Every text a widget and its children show, menus and tooltips included, one a line.
QStringList TextsOf(const QWidget& top) {
  QStringList texts{top.windowTitle()};
  for (const QAction* action : top.findChildren<QAction*>()) {
    texts << action->text() << action->toolTip();
    if (action->menu()) texts << action->menu()->title();
  }
  for (const QLabel* label : top.findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : top.findChildren<QAbstractButton*>()) texts << button->text();
  for (const QGroupBox* group : top.findChildren<QGroupBox*>()) texts << group->title();
  for (const QTableView* table : top.findChildren<QTableView*>())
    for (int c = 0; table->model() && c < table->model()->columnCount(); ++c)
      texts << table->model()->headerData(c, Qt::Horizontal).toString();
  texts.removeAll(QString());
  return texts;
}

// The dialogs of the window, each as the user sees it.
QStringList DialogTexts(CVorelView& view) {
  QStringList texts;
  CDevSetDlg placement;
  const PlacementContent content = PlacementFor(view.Device()->Layout());
  placement.SetContent(content.pictureId, content.deviceName, content.instruction);
  ProgrammerOptions options{};
  CProgOptionDlg programmerOptions(&options);
  CPortSelDlg port;
  CAboutBoxDlg about;
  for (const QWidget* dialog : std::initializer_list<const QWidget*>{&placement, &programmerOptions, &port, &about})
    texts << TextsOf(*dialog);
  for (int pins : {40, 28, 18}) {
    MemoryLayout layout = view.Device()->Layout();
    layout.pinCount = pins;
    texts << PlacementFor(layout).instruction;
  }
  return texts;
}

// Qt's own texts back in the language the test program runs in, once a test's language scope
// (declared after it) has ended.
struct QtTranslationsRestored {
  ~QtTranslationsRestored() { InstallQtTranslations(); }
};

bool IsJapanese(const QString& text) {
  static const QRegularExpression kana(QStringLiteral("[\\x{3000}-\\x{30FF}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  return text.contains(kana);
}

// English words left once the given English texts and the names are taken out.
QStringList EnglishWordsOf(QString text) {
  static const QRegularExpression given(QStringLiteral(
      "Vorel Version |FirmwareVersion|Firmware Version|Copyright \\(C\\) The Vorel developers|DevelDlg|WriteFirm|"
      "\\b(ds)?PIC\\w*|\\bCOM\\d+|\\b[0-9A-F]+H\\b|\\b\\d+pin\\b"));
  static const std::set<QString> kept{"Vorel", "Zentrix", "ZIF", "ID", "OK", "Addr", "ASCII", "English", "HEX", "Hex"};
  text.replace(given, QStringLiteral(" "));
  QStringList left;
  static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]+"));
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString found = it.next().captured();
    if (!kept.contains(found)) left << found;
  }
  return left;
}

TEST(WindowLanguageTest, EnglishShowsNoJapanese) {
  const QtTranslationsRestored restored;
  const ScopedLanguage english(Language::English);
  EnsureQtApplication();
  InstallQtTranslations();
  GuiBench bench;
  ASSERT_TRUE(bench.Started());
  QStringList texts = TextsOf(bench.Frame()) + DialogTexts(bench.View());
  // The report boxes, and a placement prompt that the bench answers.
  bench.View().OnWrite();
  bench.View().OnCompare();
  for (const auto& box : bench.messages.shown) texts << QString::fromStdString(box.text + "\n" + box.caption);
  texts << bench.lastPlacement.instruction;
  for (const QString& text : texts)
    EXPECT_FALSE(IsJapanese(text) && text != QString::fromUtf8("日本語")) << text.toStdString();
  for (const char* shown : {"&File", "&Open Program...", "&Device", "Programmer &Options...", "&View", "&Language",
                            "Program memory", "Configuration memory", "Data memory", "Write", "Read", "Compare",
                            "Place the target device.", "Target device:", "Cancel", "About Vorel", "Vorel - Port",
                            "Keep the calibration data when erasing and writing"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
  EXPECT_FALSE(texts.filter(QRegularExpression(QStringLiteral("^Checksum: [0-9A-F]{4}H$"))).isEmpty());
  EXPECT_EQ(bench.messages.shown.at(0).text,
            "Write result\nProgram memory: done\nData memory: done\nConfiguration memory: done");
  EXPECT_EQ(bench.messages.shown.at(1).text, "Compare result: match");
}

TEST(WindowLanguageTest, JapaneseShowsNoEnglishButTheGivenTexts) {
  const ScopedLanguage japanese(Language::Japanese);
  EnsureQtApplication();
  InstallQtTranslations();
  GuiBench bench;
  ASSERT_TRUE(bench.Started());
  QStringList texts = TextsOf(bench.Frame()) + DialogTexts(bench.View());
  bench.View().OnWrite();
  for (const auto& box : bench.messages.shown) texts << QString::fromStdString(box.text + "\n" + box.caption);
  for (const QString& text : texts) EXPECT_TRUE(EnglishWordsOf(text).isEmpty()) << text.toStdString();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("ファイル(&F)")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("言語(&L)")));
}

TEST(WindowLanguageTest, QtsOwnDialogsFollowTheLanguage) {
  EnsureQtApplication();
  const QtTranslationsRestored restored;
  const auto openButton = [] {
    const std::unique_ptr<QFileDialog> dialog =
        CFileCommands::BuildDialog(nullptr, QFileDialog::AcceptOpen, HexFileKind::Program, QString());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vorel"), QStringLiteral("?"), QMessageBox::Cancel);
    return dialog->windowTitle() + " / " + box.button(QMessageBox::Cancel)->text();
  };
  {
    const ScopedLanguage english(Language::English);
    InstallQtTranslations();
    EXPECT_EQ(openButton(), QStringLiteral("Open program / Cancel"));
  }
  const ScopedLanguage japanese(Language::Japanese);
  ASSERT_TRUE(InstallQtTranslations());
  EXPECT_EQ(openButton(), QString::fromUtf8("プログラムを開く / キャンセル"));
}

// The choice is kept for the next start; the window says so, in its present language, when it
// changes the language. VOREL_LANG, where set, still decides.
TEST(WindowLanguageTest, TheMenuKeepsTheChoiceForTheNextStart) {
  const ScopedLanguage japanese(Language::Japanese);
  EnsureQtApplication();
  TempFolder folder;
  const std::string settingsFile = SettingsFileIn(folder);
  {
    GuiBench bench("PIC16F84A", "", settingsFile);
    ASSERT_TRUE(bench.Started());
    EXPECT_TRUE(bench.Frame().LanguageItem(QString())->isChecked());
    ::unsetenv("VOREL_LANG");
    bench.Frame().LanguageItem(QStringLiteral("en"))->trigger();
    EXPECT_EQ(bench.App().Settings().LanguageChoice(), Language::English);
    ASSERT_EQ(bench.messages.shown.size(), 1u);
    EXPECT_EQ(bench.messages.shown[0].text, "表示の言語は次回の起動から切り替わります。");
    ::setenv("VOREL_LANG", "ja", 1);
    bench.Frame().LanguageItem(QStringLiteral("en"))->trigger();
    ASSERT_EQ(bench.messages.shown.size(), 2u);
    EXPECT_TRUE(bench.messages.shown[1].text.starts_with("言語は環境変数 VOREL_LANG=ja で決まっています。"));
  }
  GuiBench next("PIC16F84A", "", settingsFile);
  ASSERT_TRUE(next.Started());
  EXPECT_TRUE(next.Frame().LanguageItem(QStringLiteral("en"))->isChecked());
  EXPECT_EQ(ChooseLanguage(next.App().Settings().LanguageChoice(), [](const char* name) -> const char* {
              return std::string_view(name) == "LANG" ? "ja_JP.UTF-8" : nullptr;
            }),
            Language::English);
  next.Frame().LanguageItem(QString())->trigger();
  EXPECT_EQ(next.App().Settings().LanguageChoice(), std::nullopt);
}

}  // namespace
}  // namespace vorel::test
