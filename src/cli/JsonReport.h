#pragma once
// --json: one JSON document on stdout for each run of vorel-cli, built from what the
// commands found out. The shape is documented in vorel-cli(1) under JSON OUTPUT; a field is
// added there first. Messages and progress stay on stderr.

#include <nlohmann/json_fwd.hpp>
#include <ostream>
#include <string>

#include "cli/CliArguments.h"
#include "cli/Gang.h"

namespace vorel {

struct DeviceEntry;
class CliRun;
class MemoryImage;

using JsonDocument = nlohmann::ordered_json;

// The fields every document starts with: command, exitCode and result (filled in by
// SetExitCode at the end), device.
JsonDocument StartDocument(const CliArguments& args, const DeviceEntry* entry);
void SetExitCode(JsonDocument& document, int code);
// Adds a message said before any port was tried (a usage or file error).
void AddMessage(JsonDocument& document, const std::string& text);

// The catalogue, as 'devices' lists it.
JsonDocument DevicesJson();
// The program file's checksum as write and verify print it.
void AddChecksum(JsonDocument& document, const MemoryImage& files);
// One port's run: its result and what its command found out.
JsonDocument PortJson(const std::string& port, const PortOutcome& outcome, const CliRun& run,
                      const CliArguments& args);

// The document and a line end; invalid UTF-8 in a text (a port name, a file's line) is
// replaced, never a reason to fail.
void WriteDocument(std::ostream& out, const JsonDocument& document);

}  // namespace vorel
