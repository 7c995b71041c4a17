// vorel-cli and zentrix-sim as a shell starts them, in the language of its locale: nothing
// Japanese for an English or a German locale, and for a Japanese or the C locale nothing
// English but the fixed English texts, names and what the user types.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/ChildProcess.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;

// The run as a user's shell starts it: only the locale says which language.
Finished RunInLocale(const std::string& locale, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/env", "-u", "VOREL_LANG", "-u", "LANGUAGE", "-u", "LC_ALL",
                                "-u",           "LC_MESSAGES", "LANG=" + locale};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunToEnd(argv, 20s);
}

// What a user sees of the commands that print most of the texts: a write, a blank check, the
// identification, a bad and a missing file, a port that is no terminal, a mistyped option, the
// help, and the simulator's help and mistakes.
std::string SessionText(const std::string& locale) {
  TempFolder folder;
  const std::string program = (folder.Path() / "p.hex").string();
  const std::string bad = (folder.Path() / "bad.hex").string();
  std::ofstream(program) << ":020000000B28CB\n:00000001FF\n";
  std::ofstream(bad) << "garbage\n";
  const std::string chip = "--sim=" + (folder.Path() / "chip.json").string();
  const std::vector<std::vector<std::string>> runs{
      {VOREL_CLI_EXECUTABLE, chip, "--device", "PIC16F84A", "write", program},
      {VOREL_CLI_EXECUTABLE, chip, "--device", "PIC16F84A", "blank-check"},
      {VOREL_CLI_EXECUTABLE, chip, "--device", "PIC16F84A", "identify"},
      {VOREL_CLI_EXECUTABLE, "--sim", "identify"},
      {VOREL_CLI_EXECUTABLE, "--sim", "--device", "PIC16F84A", "verify", bad},
      {VOREL_CLI_EXECUTABLE, "--sim", "--device", "PIC16F84A", "verify", program, "--data", "missing.hex"},
      {VOREL_CLI_EXECUTABLE, "--port", "/dev/null", "--device", "PIC16F84A", "read", "-o", program},
      {VOREL_CLI_EXECUTABLE, "--device", "PIC16F84A", "read", "--frobnicate"},
      {VOREL_CLI_EXECUTABLE, "devices"},
      {VOREL_CLI_EXECUTABLE, "--help"},
      {ZENTRIX_SIM_EXECUTABLE, "--help"},
      {ZENTRIX_SIM_EXECUTABLE, "--device", "PIC99"},
      {ZENTRIX_SIM_EXECUTABLE, "--device", "PIC16F84A", "--state", folder.Path().string()},
  };
  std::string text;
  for (const auto& run : runs) {
    const Finished finished = RunInLocale(locale, run);
    EXPECT_FALSE(finished.hung);
    text += finished.out + finished.err;
  }
  // The scratch folder's name is the system's, not a text of ours.
  return std::regex_replace(text, std::regex(folder.Path().string()), "/FOLDER");
}

bool HasJapanese(const std::string& text) {
  // UTF-8 lead bytes of U+3000 and above: kana, kanji, full-width forms.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0xE3) return true;
  return false;
}

// The English words left once the given English texts, names and typed words are taken out.
std::set<std::string> EnglishWords(std::string text) {
  const std::regex given(
      "Cannot open|"                                     // the given English texts
      "\\S*[/.=@]\\S*|--?[a-z][a-z0-9-]*|"               // paths, files, options, key=value
      "\\b(ds)?PIC\\w*|\\b0x[0-9A-Fa-f]+|\\b[0-9A-F]+H\\b|\\bCOM\\w*");
  text = std::regex_replace(text, given, " ");
  // Names, abbreviations and what the user types as it stands.
  static const std::set<std::string> kept{
      "vorel", "cli", "zentrix", "sim", "Zentrix", "Vorel", "HEX", "Hex", "ID", "IDs", "OSCCAL", "RETLW", "EEPROM",
      "EEPROMs", "USB", "UART", "CSV", "JSON", "SIGINT", "SIGTERM", "SIGHUP", "I2C", "SPI", "DEVID", "DEVID1",
      "DEVID2", "DEVREV", "README", "VOREL_LANG", "VOREL_PORTS_DIR", "POSIX", "C", "ja", "en", "us", "ms", "ttyS",
      "raw", "FILE", "PATH", "NAME", "COMMAND", "ARGS", "AREAS", "START", "ADDRESS", "MASK", "KIND", "N", "B0",
      "B1", "B2", "B3", "STATE", "DATA", "PROGRAM", "program", "config", "data", "retlw", "word", "bytes",
      "devices", "version", "read", "erase", "write", "verify", "ports", "link", "identify", "blank", "check",
      "silence", "nak", "hangup", "stuck", "device", "extra", "bus", "codeProtected", "dataProtected", "userIds",
      "backupOscCal", "idLocations", "deviceId", "revision", "i2cEeprom", "spiEeprom", "garbage", "frobnicate",
      "EPIPE", "head",  // '| head -1' closes the output
      "FOSC", "HS",     // a setting and its value, as --config takes them
      "VOREL_PORT", "VOREL_DEVICE", "port",  // the defaults' variables and the file's key
      "OUTPUT"};        // the manual page's section "JSON OUTPUT"
  std::set<std::string> left;
  const std::regex word("[A-Za-z][A-Za-z0-9_]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    if (!kept.contains(it->str())) left.insert(it->str());
  return left;
}

TEST(LanguageTest, EnglishAndGermanLocalesShowNoJapanese) {
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    const std::string text = SessionText(locale);
    EXPECT_FALSE(HasJapanese(text)) << locale << ":\n" << text;
    // A few of the texts, to see the session ran as meant.
    for (const char* shown : {"Write result\nProgram memory: done\n", "Program memory: not blank from 0000H",
                              "PIC16F84A (revision 17)\n", "The file could not be opened. (No such file or directory)",
                              "Line 1: garbage\n", "vorel-cli: Cannot open /dev/null.\n", "unknown option --frobnicate",
                              "index  name           family     pins", "\nexit codes:\n", "usage: zentrix-sim",
                              "unknown device 'PIC99'"})
      EXPECT_NE(text.find(shown), std::string::npos) << locale << ": " << shown;
  }
}

TEST(LanguageTest, JapaneseAndTheCLocaleShowNoEnglishButTheGivenTexts) {
  for (const char* locale : {"ja_JP.UTF-8", "C.UTF-8"}) {
    const std::string text = SessionText(locale);
    const std::set<std::string> left = EnglishWords(text);
    std::string words;
    for (const std::string& w : left) words += w + " ";
    EXPECT_TRUE(left.empty()) << locale << ": English words " << words << "in:\n" << text;
    for (const char* shown : {"書き込み結果\nプログラムメモリー : 完了\n", "PIC16F84A (リビジョン 17)\n",
                              "ファイルを開けませんでした。 (そのようなファイルやディレクトリはありません)",
                              "行番号1: garbage\n", "vorel-cli: Cannot open /dev/null.\n", "\n終了コード:\n",
                              "使用法: zentrix-sim"})
      EXPECT_NE(text.find(shown), std::string::npos) << locale << ": " << shown;
  }
}

}  // namespace
}  // namespace vorel::test
