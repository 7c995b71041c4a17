
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "messages/Messages.h"

namespace vorel {

// The compiled English catalogue (msgfmt's .mo format), generated at build time from po/en.po.
extern const unsigned char kEnglishCatalogue[];
extern const std::size_t kEnglishCatalogueSize;

namespace {

constexpr int kUnset = -1;
std::atomic<int> chosenLanguage{kUnset};

// msgid -> msgstr; a plural entry's msgid is its singular, its msgstr the forms one after another.
using Catalogue = std::unordered_map<std::string_view, std::string_view>;

Catalogue ParseCatalogue(const unsigned char* data, std::size_t size) {
  Catalogue catalogue;
  const auto word = [&](std::size_t offset, bool swapped) -> std::uint32_t {
    std::uint32_t value = 0;
    if (offset + 4 > size) return 0;
    std::memcpy(&value, data + offset, 4);
    return swapped ? __builtin_bswap32(value) : value;
  };
  if (size < 28) return catalogue;
  const bool swapped = word(0, false) != 0x950412DEu;
  if (swapped && word(0, true) != 0x950412DEu) return catalogue;
  const std::uint32_t count = word(8, swapped);
  const std::uint32_t originals = word(12, swapped);
  const std::uint32_t translations = word(16, swapped);
  const auto text = [&](std::uint32_t table, std::uint32_t i, std::string_view& out) {
    const std::size_t entry = table + 8 * std::size_t{i};
    if (entry + 8 > size) return false;
    const std::uint32_t length = word(entry, swapped);
    const std::uint32_t offset = word(entry + 4, swapped);
    if (offset > size || length >= size - offset || data[offset + length] != 0) return false;
    out = std::string_view(reinterpret_cast<const char*>(data) + offset, length);
    return true;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view source, translation;
    if (!text(originals, i, source) || !text(translations, i, translation)) return {};
    if (source.empty()) continue;  // the catalogue's header
    source = source.substr(0, source.find('\0'));
    catalogue.emplace(source, translation);
  }
  return catalogue;
}

const Catalogue& EnglishCatalogue() {
  static const Catalogue catalogue = ParseCatalogue(kEnglishCatalogue, kEnglishCatalogueSize);
  return catalogue;
}

// The translation's forms: "form0\0form1"; `form` past the last gives the last.
const char* Translate(const char* source, std::size_t form) {
  if (CurrentLanguage() == Language::Japanese) return source;
  const Catalogue& catalogue = EnglishCatalogue();
  const auto found = catalogue.find(source);
  if (found == catalogue.end() || found->second.empty()) return source;
  std::string_view forms = found->second;
  for (; form > 0; --form) {
    const std::size_t end = forms.find('\0');
    if (end == std::string_view::npos) break;
    forms.remove_prefix(end + 1);
  }
  return forms.data();
}

bool IsLanguage(std::string_view name, std::string_view code) {
  if (!name.starts_with(code)) return false;
  return name.size() == code.size() || std::string_view("_.@").find(name[code.size()]) != std::string_view::npos;
}

std::string VFormat(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

struct ErrorRow {
  int code;
  const char* text;
};

// The reasons a file, a port or a link is refused with in practice; the rest are rare enough
// to be named by their number.
constexpr ErrorRow kErrorTexts[] = {
    {EPERM, TrNoop("操作が許可されていません")},
    {ENOENT, TrNoop("そのようなファイルやディレクトリはありません")},
    {EINTR, TrNoop("システムコールが割り込まれました")},
    {EIO, TrNoop("入出力エラーです")},
    {ENXIO, TrNoop("そのようなデバイスやアドレスはありません")},
    {EAGAIN, TrNoop("リソースが一時的に利用できません")},
    {ENOMEM, TrNoop("メモリーが足りません")},
    {EACCES, TrNoop("アクセスが拒否されました")},
    {EBUSY, TrNoop("デバイスかリソースが使用中です")},
    {EEXIST, TrNoop("ファイルが既にあります")},
    {EXDEV, TrNoop("ファイルシステムをまたぐリンクはできません")},
    {ENODEV, TrNoop("そのようなデバイスはありません")},
    {ENOTDIR, TrNoop("ディレクトリではありません")},
    {EISDIR, TrNoop("ディレクトリです")},
    {EINVAL, TrNoop("引数が不正です")},
    {ENFILE, TrNoop("システム全体で開いているファイルが多すぎます")},
    {EMFILE, TrNoop("開いているファイルが多すぎます")},
    {ENOTTY, TrNoop("デバイスに適さない ioctl です")},
    {ETXTBSY, TrNoop("テキストファイルが使用中です")},
    {EFBIG, TrNoop("ファイルが大きすぎます")},
    {ENOSPC, TrNoop("デバイスに空き領域がありません")},
    {ESPIPE, TrNoop("シークできません")},
    {EROFS, TrNoop("読み出し専用のファイルシステムです")},
    {EMLINK, TrNoop("リンクが多すぎます")},
    {EPIPE, TrNoop("読み手のいないパイプです")},
    {ENAMETOOLONG, TrNoop("ファイル名が長すぎます")},
    {ENOTEMPTY, TrNoop("ディレクトリが空ではありません")},
    {ELOOP, TrNoop("シンボリックリンクの階層が多すぎます")},
    {EOVERFLOW, TrNoop("値がデータ型に対して大きすぎます")},
    {EOPNOTSUPP, TrNoop("操作がサポートされていません")},
    {ETIMEDOUT, TrNoop("接続がタイムアウトしました")},
    {ESTALE, TrNoop("古いファイルハンドルです")},
    {EDQUOT, TrNoop("ディスク使用量の制限を超えました")},
};

}  // namespace

void SetLanguage(Language language) { chosenLanguage = static_cast<int>(language); }

Language CurrentLanguage() {
  int language = chosenLanguage.load();
  if (language == kUnset) {
    const int found = static_cast<int>(EnvironmentLanguage());
    chosenLanguage.compare_exchange_strong(language, found);
    language = chosenLanguage.load();
  }
  return static_cast<Language>(language);
}

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

std::optional<Language> LanguageOverride(const EnvironmentLookup& environment) {
  const char* value = environment("VOREL_LANG");
  return value ? LanguageFromCode(value) : std::nullopt;
}

Language LocaleLanguage(const EnvironmentLookup& environment) {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // gettext leaves LANGUAGE aside in the C locale; so do we.
  if (locale.empty() || IsLanguage(locale, "C") || locale == "POSIX") return Language::Japanese;
  if (const char* list = environment("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (const std::optional<Language> language = LanguageFromCode(entry)) return *language;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return IsLanguage(locale, "ja") ? Language::Japanese : Language::English;
}

Language ChooseLanguage(std::optional<Language> setting, const EnvironmentLookup& environment) {
  if (const std::optional<Language> language = LanguageOverride(environment)) return *language;
  return setting ? *setting : LocaleLanguage(environment);
}

Language EnvironmentLanguage(const EnvironmentLookup& environment) { return ChooseLanguage(std::nullopt, environment); }

const char* LanguageCode(Language language) { return language == Language::Japanese ? "ja" : "en"; }

std::optional<Language> LanguageFromCode(std::string_view code) {
  if (IsLanguage(code, "ja")) return Language::Japanese;
  if (IsLanguage(code, "en")) return Language::English;
  return std::nullopt;
}

const char* Tr(const char* source) { return Translate(source, 0); }

std::string TrFormat(const char* source, ...) {
  va_list args;
  va_start(args, source);
  std::string text = VFormat(Tr(source), args);
  va_end(args);
  return text;
}

std::string TrNFormat(const char* singular, const char* plural, unsigned long count, ...) {
  // The source language has one form; English the singular for one only.
  const char* format = CurrentLanguage() == Language::Japanese ? (count == 1 ? singular : plural)
                                                                : Translate(singular, count == 1 ? 0 : 1);
  va_list args;
  va_start(args, count);
  std::string text = VFormat(format, args);
  va_end(args);
  return text;
}

std::string ErrorText(int code) {
  for (const ErrorRow& row : kErrorTexts)
    if (row.code == code) return Tr(row.text);
  return TrFormat("システムエラー (errno %d)", code);
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if (code >= 0x0300 && code <= 0x036F) continue;  // combining marks
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

std::string PadToWidth(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

}  // namespace vorel
