// The language a process chooses from its environment, and the texts it then shows.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "messages/Messages.h"
#include "support/ScopedLanguage.h"

namespace vorel::test {
namespace {

using Environment = std::map<std::string, std::string>;

EnvironmentLookup From(const Environment& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

TEST(LanguageChoice, FollowsTheLocaleAsGettextReadsIt) {
  const Language ja = Language::Japanese, en = Language::English;
  const struct {
    Environment variables;
    Language expected;
  } cases[] = {
      {{}, ja},
      {{{"LANG", "C"}}, ja},
      {{{"LANG", "POSIX"}}, ja},
      {{{"LANG", "C.UTF-8"}}, ja},
      {{{"LANG", "ja_JP.UTF-8"}}, ja},
      {{{"LANG", "ja"}}, ja},
      {{{"LANG", "en_US.UTF-8"}}, en},
      {{{"LANG", "de_DE.UTF-8"}}, en},
      {{{"LANG", "fr_FR@euro"}}, en},
      {{{"LANG", "jv_ID"}}, en},  // Javanese: "j" is not enough
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, en},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, ja},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, en},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, ja},
      // LANGUAGE: the first language there is a catalogue for; none of them: the locale's rule.
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:en"}}, ja},
      {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_GB:ja"}}, en},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr:ja"}}, ja},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, en},
      {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr"}}, ja},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, ja},  // gettext leaves LANGUAGE aside in the C locale
      {{{"LANGUAGE", "en"}}, ja},
      // VOREL_LANG before everything; a value that names neither language counts for nothing.
      {{{"VOREL_LANG", "en"}, {"LANG", "ja_JP.UTF-8"}}, en},
      {{{"VOREL_LANG", "ja"}, {"LC_ALL", "en_US.UTF-8"}, {"LANGUAGE", "en"}}, ja},
      {{{"VOREL_LANG", "klingon"}, {"LANG", "en_US.UTF-8"}}, en},
      {{{"VOREL_LANG", ""}, {"LANG", "ja_JP.UTF-8"}}, ja},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
    EXPECT_EQ(EnvironmentLanguage(From(c.variables)), c.expected) << shown;
  }
}

TEST(LanguageChoice, TheWindowsSettingComesBetweenTheOverrideAndTheLocale) {
  const Environment japaneseLocale{{"LANG", "ja_JP.UTF-8"}};
  EXPECT_EQ(ChooseLanguage(Language::English, From(japaneseLocale)), Language::English);
  EXPECT_EQ(ChooseLanguage(std::nullopt, From(japaneseLocale)), Language::Japanese);
  const Environment forced{{"LANG", "en_US.UTF-8"}, {"VOREL_LANG", "ja"}};
  EXPECT_EQ(ChooseLanguage(Language::English, From(forced)), Language::Japanese);
}

TEST(Texts, JapaneseIsTheSourceAndEnglishComesFromTheBuiltInCatalogue) {
  const char* source = "イレース完了";
  {
    const ScopedLanguage japanese(Language::Japanese);
    EXPECT_EQ(Tr(source), source) << "the source text itself, not a copy";
    EXPECT_EQ(TrFormat("COM%dにZentrixが見つかりません。\n接続を確認してください。", 3),
              "COM3にZentrixが見つかりません。\n接続を確認してください。");
    EXPECT_EQ(ErrorText(ENOENT), "そのようなファイルやディレクトリはありません");
  }
  const ScopedLanguage english(Language::English);
  EXPECT_STREQ(Tr(source), "Erase complete");
  EXPECT_EQ(TrFormat("COM%dにZentrixが見つかりません。\n接続を確認してください。", 3),
            "No Zentrix found on COM3.\nCheck the connection.");
  // The given English texts stay as they are.
  EXPECT_EQ(TrFormat("Cannot open %s.", "/dev/ttyS4"), "Cannot open /dev/ttyS4.");
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrorText(9999), "system error (errno 9999)");
  EXPECT_STREQ(Tr("a text the catalogue does not know"), "a text the catalogue does not know");
}

TEST(Texts, PluralsAndLongTextsAreWhole) {
  const ScopedLanguage english(Language::English);
  const char* singular = "%s: %04XH からブランクではありません (イレースされていないワード %u 個)";
  EXPECT_EQ(TrNFormat(singular, singular, 1, "Program memory", 0x12u, 1u),
            "Program memory: not blank from 0012H, 1 word not erased");
  EXPECT_EQ(TrNFormat(singular, singular, 2, "Program memory", 0x12u, 2u),
            "Program memory: not blank from 0012H, 2 words not erased");
  // A path of 400 characters: printf-style texts are not cut at 255 bytes.
  const std::string path(400, 'p');
  EXPECT_EQ(TrFormat("%s に書き込めません: %s", path.c_str(), "Is a directory"),
            "cannot write " + path + ": Is a directory");
  const ScopedLanguage japanese(Language::Japanese);
  EXPECT_EQ(TrNFormat(singular, singular, 2, "プログラムメモリー", 0x12u, 2u),
            "プログラムメモリー: 0012H からブランクではありません (イレースされていないワード 2 個)");
}

TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
  EXPECT_EQ(DisplayWidth("index"), 5u);
  EXPECT_EQ(DisplayWidth("プログラム"), 10u);
  EXPECT_EQ(DisplayWidth("12/14ビット"), 11u);
  EXPECT_EQ(DisplayWidth("、：　"), 6u);
  EXPECT_EQ(DisplayWidth("ｱｲ"), 2u);  // half-width katakana
  EXPECT_EQ(PadToWidth("名前", 6), "名前  ");
  EXPECT_EQ(PadToWidth("ファミリー", 4), "ファミリー");
}

}  // namespace
}  // namespace vorel::test
