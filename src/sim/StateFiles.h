#pragma once
// The simulator's own files (state and statistics), read and written with the care any
// file the user names needs. The simulator links nothing of the host, so it keeps this
// small copy of the host's rules: read only a regular file of bounded size, opened without
// blocking; replace a regular file through a temporary file that nothing planted can
// redirect; follow a link to the file it names; write into a terminal, FIFO or device.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix {

// The largest state file read. That of the largest chip (dsPIC30F4013: 16 K program words
// of up to eight digits, 1 K of data, both bus parts) is about 0.25 MB as this program
// writes it; 16 MiB leaves room for any re-indented copy.
inline constexpr std::size_t kMaxStateFileBytes = std::size_t{16} << 20;

// The whole file in `text`. `missing` is set (and true returned, text empty) when there is
// no such file; false with a message naming the path for anything else that is not a
// readable regular file of at most kMaxStateFileBytes.
bool ReadStateText(const std::string& path, std::string& text, bool& missing, std::string& error);

// Writes text where `path` leads: a regular file (or none yet) is replaced atomically and
// keeps its permission bits; a link is followed; anything else is written into.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// One member of the object a state file holds, as the file has it.
struct StateMember {
  std::string key;      // decoded
  std::string keyText;  // with its quotes and escapes, as written
  std::string text;     // the value's text, untouched
  int depth = 0;        // arrays and objects nested in the value (0: a number, a string, ...)
};

// Splits the text of a JSON object into its members, in file order; a key that appears twice
// is taken once, the last time, as a JSON parser takes it. The values are only scanned, never
// built into a tree, and nothing recurses: a value nested however deep costs time, not stack.
// False when the text is not valid JSON or not an object; `notObject` tells the two apart.
bool SplitStateText(const std::string& text, std::vector<StateMember>& members, bool& notObject);

// The state file's own texts quote what a file holds at most this far.
inline constexpr std::size_t kQuotedTextLimit = 200;

// `text` cut to kQuotedTextLimit bytes (on a character boundary), with its size when cut.
std::string TextExcerpt(std::string_view text);

// `text` with what a terminal would act on instead of show (C0 controls but the tab, DEL, C1
// controls, bytes that are not UTF-8) written as \x1B: a message may quote a state file.
std::string PrintableText(std::string_view text);

}  // namespace zentrix
