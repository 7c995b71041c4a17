#pragma once
// Files as the user names them. An input is read only when it is a regular file of a
// bounded size: it is opened without blocking and checked before a byte is read, so a
// directory, a FIFO without a writer or a device like /dev/zero can neither crash nor hold
// the program. An output replaces a regular file atomically (a temporary file beside it,
// then a rename), follows a symbolic link to the file it names so that the link stays, and
// is written straight into anything that is not a regular file (a terminal, a FIFO, /dev/null).

#include <cstddef>
#include <string>

namespace vorel {

// The largest HEX file read. The biggest image in the catalogue (dsPIC30F4013: 64 KiB of
// program bytes, 28 configuration bytes, 1 KiB of data) is 0.18 MB as 16-byte records and
// 0.98 MB as one byte per record, the least dense legal form; 16 MiB leaves room for any tool.
inline constexpr std::size_t kMaxHexFileBytes = std::size_t{16} << 20;

// The whole file in `text`; false with the reason alone ("a directory, not a regular file",
// "No such file or directory") when it is missing, unreadable, not a regular file or larger
// than `maxBytes`.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason);

// Opens `path` write-only with `flags` added (O_CREAT, O_APPEND, O_TRUNC; `mode` for a file
// it creates) without waiting for a reader, so that a FIFO nobody reads fails at once; the
// descriptor is blocking again once open. -1 with the reason ("no process reads from it").
int OpenOutput(const std::string& path, int flags, unsigned mode, std::string& reason);

// Writes all of `text` to `fd`, retrying interrupted and short writes; false on an error.
bool WriteAll(int fd, const std::string& text);

// Whether `path` can be written as an output is, without writing anything: an existing file
// (at the end of its links) may be opened for writing, a new one needs a folder that takes
// files; with `replaced` (WriteFileSafely) the file's folder must take the temporary file. A
// terminal, FIFO or device needs write permission. False with the reason alone.
bool CheckOutputWritable(const std::string& path, bool replaced, std::string& reason);

// Writes `text` where `path` leads, as described above; false with a message naming `path`.
// A replaced file keeps its permission bits (and its owner where the user may keep it); a
// new one gets 0666 less the umask. A failed replacement leaves the old file as it was.
bool WriteFileSafely(const std::string& path, const std::string& text, std::string& error);

}  // namespace vorel
