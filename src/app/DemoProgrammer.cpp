#include "app/DemoProgrammer.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"
#include "sim/Chip.h"
#include "sim/StateFiles.h"

namespace vorel {

CDemoProgrammer::CDemoProgrammer() = default;
CDemoProgrammer::~CDemoProgrammer() = default;

CDemoProgrammer::Socket& CDemoProgrammer::SocketFor(const std::string& name, std::unique_ptr<zentrix::Chip> chip) {
  Socket& socket = sockets[name];
  socket.hasChip = chip != nullptr;
  socket.programmer = std::make_unique<zentrix::Programmer>(std::move(chip));
  socket.line = std::make_unique<zentrix::InProcessSerialDevice>(*socket.programmer);
  return socket;
}

bool CDemoProgrammer::LoadState(const std::string& path, std::string& deviceName, std::string& error) {
  statePath = path;
  deviceName.clear();
  std::string text;
  bool missing = false;
  if (!zentrix::ReadStateText(path, text, missing, error)) return false;
  if (missing) return true;
  const nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
  if (state.is_discarded() || !state.contains("device") || !state["device"].is_string()) {
    error = state.is_object() && state.contains("device")
                ? TrFormat("%s はシミュレーターの状態ファイルではありません (\"device\" が文字列ではありません)",
                           path.c_str())
                : TrFormat("%s はシミュレーターの状態ファイルではありません", path.c_str());
    return false;
  }
  const std::string name = state["device"].get<std::string>();
  std::unique_ptr<zentrix::Chip> chip = zentrix::CreateChip(name);
  if (!chip) {
    error = TrFormat("%s の中身は %s ですが、シミュレーターにはそのチップがありません", path.c_str(), name.c_str());
    return false;
  }
  const std::string key(chip->Name());
  Socket& socket = SocketFor(key, std::move(chip));
  if (!socket.programmer->LoadState(path, error)) {
    sockets.erase(key);
    return false;
  }
  deviceName = key;
  Seat(key);
  return true;
}

bool CDemoProgrammer::SaveState(std::string& error) const {
  if (statePath.empty() || !seated || !seated->hasChip) return true;
  return seated->programmer->SaveState(statePath, error);
}

void CDemoProgrammer::Seat(const std::string& name) {
  if (seated && seatedName == name) return;
  if (seated && open) seated->line->Close();
  auto found = sockets.find(name);
  seated = found != sockets.end() ? &found->second : &SocketFor(name, zentrix::CreateChip(name));
  seatedName = name;
  if (open) seated->line->Open("zentrix");
}

zentrix::Programmer* CDemoProgrammer::Seated() { return seated ? seated->programmer.get() : nullptr; }

bool CDemoProgrammer::HasChip() const { return seated && seated->hasChip; }

void CDemoProgrammer::Sleep(std::chrono::milliseconds duration) {
  if (seated) zentrix::InProcessSleeper(*seated->programmer).Sleep(duration);
}

bool CDemoProgrammer::Open(const std::string& path) {
  if (open || !seated) return false;
  open = seated->line->Open(path);
  return open;
}

bool CDemoProgrammer::Configure(const SerialMode& mode) { return open && seated->line->Configure(mode); }

void CDemoProgrammer::Purge() {
  if (open) seated->line->Purge();
}

bool CDemoProgrammer::WriteByte(std::uint8_t byte) { return open && seated->line->WriteByte(byte); }

int CDemoProgrammer::Read(std::uint8_t* buffer, std::size_t n) { return open ? seated->line->Read(buffer, n) : -1; }

bool CDemoProgrammer::BytesWaiting(std::size_t& count) { return open && seated->line->BytesWaiting(count); }

void CDemoProgrammer::Close() {
  if (open) seated->line->Close();
  open = false;
}

}  // namespace vorel
