#pragma once
// An exclusive flock() that gives up after a time-out instead of waiting forever on a
// process that holds the lock and has stopped.

#include <chrono>

namespace vorel {

// Other vorel-cli processes hold the shared files only for a read and a write.
inline constexpr std::chrono::milliseconds kFileLockTimeout{10000};

// False when the lock could not be had within `timeout` (or flock failed).
bool LockFileWithin(int fd, std::chrono::milliseconds timeout);

}  // namespace vorel
