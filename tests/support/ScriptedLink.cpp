#include "support/ScriptedLink.h"

namespace vorel::test {

ScriptedLink::ScriptedLink(std::string_view script, IMessageSink* messages)
    : ScriptedLink(std::make_unique<ScriptedSerialDevice>(script), messages) {}

ScriptedLink::ScriptedLink(std::unique_ptr<ScriptedSerialDevice> owned, IMessageSink* messages)
    : device(*owned), port(messages, std::move(owned)) {
  port.SetPathResolver([](std::string_view name) { return std::string(name); });
  port.Open("COM5: baud=38400 parity=N data=8 stop=1");
}

}  // namespace vorel::test
