#pragma once
// 'vorel-cli ports' and 'vorel-cli ports link COMn PATH': needs no programmer and no --device.

#include <ostream>

#include "link/PortSurvey.h"

namespace vorel {

struct CliArguments;

// The exit code: 0, or for link 1 (refused) or 4 (the link could not be made).
int RunPortsCommand(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err);

}  // namespace vorel
