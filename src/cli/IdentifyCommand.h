#pragma once
// vorel-cli identify: names the chip in the socket from its device ID.

#include <functional>
#include <ostream>
#include <string>

namespace vorel {

class CProgrammerPort;
class ISleeper;

// Prints "NAME (revision R)" on out and returns 0 when catalogue devices own the ID read;
// otherwise explains through `error`, with the ID read, and returns 1.
int RunIdentify(CProgrammerPort& port, ISleeper& sleeper, std::ostream& out,
                const std::function<void(const std::string&)>& error);

}  // namespace vorel
