#include "cli/JsonReport.h"

#include <nlohmann/json.hpp>

#include "cli/CliRun.h"
#include "cli/IdentifyCommand.h"
#include "cli/ResultsLog.h"
#include "device/Checksum.h"
#include "device/DeviceCatalogue.h"

namespace vorel {

namespace {

const char* AreaName(MemoryArea area) {
  switch (area) {
    case MemoryArea::Program: return "program";
    case MemoryArea::Config: return "config";
    case MemoryArea::Data: return "data";
  }
  return "?";
}

// The family as the document names it in every language.
const char* FamilyKey(Family family) {
  switch (family) {
    case Family::Pic16: return "12/14-bit";
    case Family::Pic18: return "PIC18F";
    case Family::DsPic30: return "dsPIC30F";
  }
  return "?";
}

const char* OutcomeName(AreaOutcome outcome) {
  switch (outcome) {
    case AreaOutcome::Done: return "done";
    case AreaOutcome::Failed: return "failed";
    case AreaOutcome::Mismatch: return "mismatch";
    case AreaOutcome::Skipped: return "skipped";
  }
  return "?";
}

const char* StatusName(OperationStatus status) {
  switch (status) {
    case OperationStatus::Done: return "done";
    case OperationStatus::Failed: return "failed";
    case OperationStatus::Mismatch: return "mismatch";
    case OperationStatus::Refused: return "refused";
  }
  return "?";
}

const char* VerdictName(DeviceIdVerdict verdict) {
  switch (verdict) {
    case DeviceIdVerdict::NoId: return "no-id";
    case DeviceIdVerdict::Matches: return "matches";
    case DeviceIdVerdict::OtherChip: return "other-chip";
    case DeviceIdVerdict::Unreadable: return "unreadable";
  }
  return "?";
}

const char* IdentifyName(IdentifyOutcome outcome) {
  switch (outcome) {
    case IdentifyOutcome::Identified: return "identified";
    case IdentifyOutcome::UnknownId: return "unknown-id";
    case IdentifyOutcome::NoId: return "no-id";
    case IdentifyOutcome::NothingAnswered: return "nothing-answered";
  }
  return "?";
}

JsonDocument DeviceNames(const std::vector<int>& indices) {
  JsonDocument names = JsonDocument::array();
  for (const int index : indices) names.push_back(std::string(kDeviceCatalogue[static_cast<std::size_t>(index)].name));
  return names;
}

JsonDocument OperationJson(const OperationResult& result, CliCommand command) {
  JsonDocument json;
  json["status"] = StatusName(result.status);
  JsonDocument areas = JsonDocument::array();
  for (const AreaResult& area : result.areas) {
    JsonDocument entry;
    entry["area"] = AreaName(area.area);
    entry["result"] = OutcomeName(area.outcome);
    if (area.outcome == AreaOutcome::Mismatch)
      entry["mismatch"] = {{"address", area.compare.address}, {"read", area.compare.actual},
                           {"expected", area.compare.expected}};
    if (area.outcome == AreaOutcome::Skipped) entry["reason"] = area.reason;
    areas.push_back(std::move(entry));
  }
  json["areas"] = std::move(areas);
  if (command == CliCommand::Write) {
    const DeviceIdCheck& check = result.deviceId;
    JsonDocument id;
    id["verdict"] = VerdictName(check.verdict);
    const bool read = check.verdict == DeviceIdVerdict::Matches || check.verdict == DeviceIdVerdict::OtherChip;
    id["id"] = read ? JsonDocument(check.silicon.id) : JsonDocument();
    id["revision"] = read ? JsonDocument(check.silicon.revision) : JsonDocument();
    if (check.verdict == DeviceIdVerdict::OtherChip) id["owners"] = DeviceNames(check.owners);
    json["deviceId"] = std::move(id);
  }
  return json;
}

JsonDocument BlankCheckJson(const std::vector<NotBlank>& notBlank, const AreaSet& checked) {
  JsonDocument areas = JsonDocument::array();
  for (const MemoryArea area : {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data}) {
    if (!checked.Has(area)) continue;
    JsonDocument entry;
    entry["area"] = AreaName(area);
    entry["result"] = "blank";
    for (const NotBlank& found : notBlank) {
      if (found.kind != area) continue;
      entry["result"] = "not-blank";
      entry["firstAddress"] = found.firstAddress;
      entry["count"] = found.count;
    }
    areas.push_back(std::move(entry));
  }
  return areas;
}

JsonDocument IdentityJson(const DeviceIdentity& identity) {
  JsonDocument json;
  json["outcome"] = IdentifyName(identity.outcome);
  json["devices"] = DeviceNames(identity.devices);
  json["family"] = identity.family ? JsonDocument(FamilyKey(*identity.family)) : JsonDocument();
  json["deviceId"] = identity.rawId;
  json["revision"] = identity.outcome == IdentifyOutcome::Identified ? JsonDocument(IdentityRevisionText(identity))
                                                                     : JsonDocument();
  return json;
}

}  // namespace

JsonDocument StartDocument(const CliArguments& args, const DeviceEntry* entry) {
  JsonDocument document;
  document["command"] = args.command == CliCommand::None ? JsonDocument() : JsonDocument(CommandName(args.command));
  document["exitCode"] = nullptr;
  document["result"] = nullptr;
  document["device"] = entry ? JsonDocument(std::string(entry->name)) : JsonDocument();
  return document;
}

void SetExitCode(JsonDocument& document, int code) {
  document["exitCode"] = code;
  document["result"] = ResultName(code);
}

void AddMessage(JsonDocument& document, const std::string& text) { document["messages"].push_back(text); }

JsonDocument DevicesJson() {
  JsonDocument devices = JsonDocument::array();
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& row = kDeviceCatalogue[index];
    devices.push_back({{"index", index},
                       {"name", std::string(row.name)},
                       {"family", FamilyKey(row.family)},
                       {"pins", row.pinCount},
                       {"programWords", row.programWords},
                       {"configWords", row.configWords},
                       {"dataBytes", row.dataSize}});
  }
  return devices;
}

void AddChecksum(JsonDocument& document, const MemoryImage& files) { document["checksum"] = ProgramChecksum(files); }

JsonDocument PortJson(const std::string& port, const PortOutcome& outcome, const CliRun& run,
                      const CliArguments& args) {
  const RunFacts& facts = run.Facts();
  JsonDocument json;
  json["port"] = port;
  json["exitCode"] = outcome.code;
  json["result"] = ResultName(outcome.code);
  json["durationMs"] = outcome.duration.count();
  json["firstError"] = outcome.firstError.empty() ? JsonDocument() : JsonDocument(outcome.firstError);
  json["messages"] = facts.messages;
  switch (args.command) {
    case CliCommand::Version:
      json["firmware"] = facts.firmware.empty() ? JsonDocument() : JsonDocument(facts.firmware);
      break;
    case CliCommand::Identify:
      json["identity"] = facts.identity ? IdentityJson(*facts.identity) : JsonDocument();
      break;
    case CliCommand::BlankCheck:
      json["areas"] = facts.notBlank ? BlankCheckJson(*facts.notBlank, args.areas) : JsonDocument::array();
      break;
    case CliCommand::Read:
    case CliCommand::Erase:
    case CliCommand::Write:
    case CliCommand::Verify:
      if (facts.operation) {
        json.update(OperationJson(*facts.operation, args.command));
      } else {
        json["status"] = nullptr;
        json["areas"] = JsonDocument::array();
      }
      if (args.command == CliCommand::Write) json["serial"] = run.Serial() ? JsonDocument(*run.Serial()) : JsonDocument();
      break;
    case CliCommand::Config:  // its settings stay text, on stderr
    case CliCommand::Devices:
    case CliCommand::Ports:
    case CliCommand::None: break;
  }
  return json;
}

void WriteDocument(std::ostream& out, const JsonDocument& document) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n" << std::flush;
}

}  // namespace vorel
