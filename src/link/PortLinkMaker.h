#pragma once
// Makes the symbolic link COMn in the ports folder ('vorel-cli ports link COMn PATH').
// A live link is replaced only on request; a dangling one (an adapter that is gone, a
// simulator that ended) is replaced without asking. A file COMn that is no link is never
// touched: it is not ours.

#include <string>

namespace vorel {

enum class PortLinkResult {
  Created,
  ReplacedDangling,  // detail: the old target
  ReplacedLive,      // with force; detail: the old target
  AlreadyThere,      // the link already names this target
  RefusedLive,       // detail: the old target
  RefusedNotALink,
  RefusedMissingTarget,  // the target does not exist (force links it anyway)
  Failed,                // detail: why
};

// target is made absolute against the working folder, so that the link does not depend on it.
PortLinkResult MakePortLink(const std::string& portsFolder, int number, const std::string& target, bool force,
                            std::string& absoluteTarget, std::string& detail);

}  // namespace vorel
