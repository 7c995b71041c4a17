#pragma once
// The simulator's own files (state and statistics), read and written with the care any
// file the user names needs. The simulator links nothing of the host, so it keeps this
// small copy of the host's rules: read only a regular file of bounded size, opened without
// blocking; replace a regular file through a temporary file that nothing planted can
// redirect; follow a link to the file it names; write into a terminal, FIFO or device.

#include <cstddef>
#include <string>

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

}  // namespace zentrix
