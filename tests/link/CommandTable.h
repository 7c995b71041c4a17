#pragma once
// One row per exchange: the scripted programmer ("H" host bytes, "P" programmer bytes), the
// call, and its result. Each row checks that the host sent exactly the script's host bytes and
// nothing more, and that the programmer's script was played to its end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "link/ProgrammerPort.h"
#include "support/ScriptedLink.h"

namespace vorel::test {

struct CommandCase {
  const char* name;
  const char* script;
  std::function<bool(CProgrammerPort&)> call;
  bool result;
};

inline std::ostream& operator<<(std::ostream& out, const CommandCase& row) { return out << row.name; }

inline std::string CaseName(const testing::TestParamInfo<CommandCase>& info) { return info.param.name; }

class CommandTable : public testing::TestWithParam<CommandCase> {};

}  // namespace vorel::test
