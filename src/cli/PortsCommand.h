#pragma once
// 'vorel-cli ports' and 'vorel-cli ports link COMn PATH': needs no programmer and no --device.

#include <nlohmann/json_fwd.hpp>
#include <ostream>

#include "link/PortSurvey.h"

namespace vorel {

struct CliArguments;

// The exit code: 0, or for link 1 (refused) or 4 (the link could not be made). With `json`
// what it found goes there (the texts still go to `out`, which --json points at stderr).
int RunPortsCommand(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err,
                    nlohmann::ordered_json* json = nullptr);

}  // namespace vorel
