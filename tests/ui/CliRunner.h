#pragma once
// vorel-cli in-process, for checking what the window saved. Its own file: the command line's
// exit codes and the window's share names.

#include <string>
#include <vector>

namespace vorel::test {

// Runs one vorel-cli command line (without the program name) with instant host pauses;
// returns whether it exited with 0, with its two streams.
bool RunCliSucceeds(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace vorel::test
