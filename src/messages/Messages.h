#pragma once
// Every text a user reads goes through here, in one language per process. The source texts
// are the Japanese ones (and the few English ones the program has always shown, such as
// "Cannot open %s."); po/en.po holds their English translations, compiled with msgfmt at
// build time and built into every program.
//
//   Tr("イレース完了")                       a fixed text
//   TrFormat("%sに書き込めません: %s", a, b)   a printf format, translated, then filled in
//   TrNoop("データメモリー")                  marks a text kept in a table; Tr(row.text) shows it
//   TrNFormat("%u ワード", "%u ワード", n, n)  singular and plural, chosen by n
//
// Write the source text literally inside the call: scripts/messages reads the calls to make
// the catalogue, and lists every literal that looks like a user's text and bypasses them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorel {

enum class Language { Japanese, English };

// The language of every text from now on. Without a call, the first text chooses the
// language from the environment (EnvironmentLanguage).
void SetLanguage(Language language);
Language CurrentLanguage();

// Reads an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;
const char* ProcessEnvironment(const char* name);

// VOREL_LANG=ja or en, for every program; nullopt when it is not set or says neither.
std::optional<Language> LanguageOverride(const EnvironmentLookup& environment = ProcessEnvironment);
// The locale's language as gettext finds it: LANGUAGE (unless the locale is C), then LC_ALL,
// LC_MESSAGES and LANG. Japanese for ja*, for C and POSIX and for no locale; English otherwise.
Language LocaleLanguage(const EnvironmentLookup& environment = ProcessEnvironment);
// The override if there is one, else a program's own setting (the window's), else the locale's language.
Language ChooseLanguage(std::optional<Language> setting, const EnvironmentLookup& environment = ProcessEnvironment);
// The same without a setting.
Language EnvironmentLanguage(const EnvironmentLookup& environment = ProcessEnvironment);

// "ja" or "en".
const char* LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);

// format_arg: a format through Tr is checked against its arguments as the literal would be.
[[gnu::format_arg(1)]] const char* Tr(const char* source);
constexpr const char* TrNoop(const char* source) { return source; }
// Chip data's own words, shown as they are in every language (as gputils' descriptions are):
// a setting's description, the document a timing comes from.
constexpr const char* ChipText(const char* text) { return text; }
[[gnu::format(printf, 1, 2)]] std::string TrFormat(const char* source, ...);
// `count` picks the form; the arguments fill the format in (count again, where it shows).
[[gnu::format(printf, 1, 4)]] std::string TrNFormat(const char* singular, const char* plural, unsigned long count,
                                                    ...);

// The C library's reason for an errno value, in the chosen language.
std::string ErrorText(int code);

// Columns a terminal gives the UTF-8 text: two for East Asian wide and full-width characters.
std::size_t DisplayWidth(std::string_view text);
// The text with blanks after it up to `width` columns.
std::string PadToWidth(const std::string& text, std::size_t width);

}  // namespace vorel
