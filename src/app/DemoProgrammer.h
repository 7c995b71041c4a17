#pragma once
// The demo's programmer: the simulated Zentrix in-process, behind the port's serial seam. The
// user "seats" a chip by selecting its device; each chip type the session has used keeps its
// contents until the program ends. A state file (the simulator's format) gives the chip seated
// at start and receives the one seated at exit. The devices' pauses move the seated chip's clock
// instead of sleeping.

#include <map>
#include <memory>
#include <string>

#include "device/OperationSeams.h"
#include "link/SerialDevice.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"

namespace vorel {

class CDemoProgrammer : public ISerialDevice, public ISleeper {
 public:
  CDemoProgrammer();
  ~CDemoProgrammer() override;

  // Seats the chip of `path` when the file exists and names it in `deviceName`; a missing file
  // leaves `deviceName` empty. Either way `path` is where SaveState writes.
  bool LoadState(const std::string& path, std::string& deviceName, std::string& error);
  // Writes the seated chip to the state path; true without a path or without a chip.
  bool SaveState(std::string& error) const;

  // Puts a chip of the catalogue type `name` in the socket: the one used before in this
  // session, else a factory fresh one. A type the simulator does not have leaves the socket empty.
  void Seat(const std::string& name);
  const std::string& SeatedName() const { return seatedName; }
  // The seated chip's programmer; null before the first Seat.
  zentrix::Programmer* Seated();
  bool HasChip() const;

  bool Open(const std::string& path) override;
  bool IsOpen() const override { return open; }
  bool Configure(const SerialMode& mode) override;
  void Purge() override;
  bool WriteByte(std::uint8_t byte) override;
  int Read(std::uint8_t* buffer, std::size_t n) override;
  bool BytesWaiting(std::size_t& count) override;
  void Close() override;

  void Sleep(std::chrono::milliseconds duration) override;

 private:
  struct Socket {
    std::unique_ptr<zentrix::Programmer> programmer;
    std::unique_ptr<zentrix::InProcessSerialDevice> line;
    bool hasChip = false;
  };
  Socket& SocketFor(const std::string& name, std::unique_ptr<zentrix::Chip> chip);

  std::map<std::string, Socket> sockets;
  Socket* seated = nullptr;
  std::string seatedName;
  std::string statePath;
  bool open = false;
};

}  // namespace vorel
