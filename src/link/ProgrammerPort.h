#pragma once
// CProgrammerPort: the serial link to the Zentrix programmer and every command
// method of the programmer. One object per run. Every command method returns
// true only if every byte was written, every acknowledge was 0xA5 and every
// reply byte arrived; no command method shows a message.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/MessageSink.h"
#include "link/SerialDevice.h"
#include "link/TrafficLog.h"
#include "messages/Messages.h"

namespace vorel {

inline constexpr std::uint8_t kAck = 0xA5;

// Why a command failed: the first failure since CProgrammerPort::ClearFailure.
enum class LinkFailure {
  None,
  NoAnswer,         // nothing within the read time-out
  WrongAnswer,      // an acknowledge other than 0xA5
  LineFailed,       // the write failed or the line hung up
  UnexpectedInput,  // bytes nobody asked for were waiting before a command (operations only)
  Stopped,          // the operation was asked to stop (operations only)
};

// The first line of the link's box for a port that cannot be opened, with the path.
inline constexpr const char* kCannotOpenFormat = TrNoop("Cannot open %s.");
// Said by the front ends (through Tr) when an operation failed on such bytes.
inline constexpr const char* kUnexpectedInputText = TrNoop("プログラマーから予期しないバイトが届きました");

class CProgrammerPort {
 public:
  // `ownerWindow` receives the link's error boxes (null shows none); `device` is the serial
  // port underneath, null meaning the POSIX serial device with its 1000 ms time-outs.
  explicit CProgrammerPort(IMessageSink* ownerWindow, std::unique_ptr<ISerialDevice> device = nullptr);
  ~CProgrammerPort();
  CProgrammerPort(const CProgrammerPort&) = delete;
  CProgrammerPort& operator=(const CProgrammerPort&) = delete;

  // Turns the definition string's device name ("COM5") into the path to open.
  // Default: the ports folder, else /dev/ttyS{n-1}; a simulator's link whose simulator has
  // gone is refused (StaleSimulatorLink).
  void SetPathResolver(std::function<std::string(std::string_view deviceName)> resolver);

  // Serial link.
  // "COMn: <mode text>"; read IsConnected for the outcome. The link's own boxes report failures.
  void Open(const std::string& definition);
  // Opens a device path directly (a front end given "/dev/ttyUSB0") with the mode text of a
  // definition string: the same checks, messages and draining as Open.
  void OpenPath(const std::string& path, const std::string& modeText);
  bool Configure(const std::string& definition);
  bool IsConnected() const;
  // Why the last Open or OpenPath could not open its port, with the path it tried.
  const PortOpenProblem& OpenProblem() const { return openProblem; }
  // Closes the port; false with a box when it is not connected or the handle is gone.
  bool Disconnect();
  // The silent close at exit: error boxes are off from here on; the connected flag is left alone.
  void Close();
  bool WriteByte(std::uint8_t byte);
  bool ReadByte(std::uint8_t& byte);
  // One read of up to n bytes into a buffer of n bytes; a zero follows the last byte read
  // when fewer than n arrived. Nothing is written past buffer[n - 1].
  bool ReadBytes(std::uint8_t* buffer, std::uint32_t n, std::uint32_t& count);
  void FlushInput();
  void SetLogWindow(ITrafficLog* logWindow);
  void SetOwnerWindow(IMessageSink* ownerWindow);
  IMessageSink* OwnerWindow() const { return ownerWindow; }
  // printf-style; at most 255 characters. 0 when error boxes are off.
  int ShowError(unsigned style, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void PostLogText(std::string_view text);

  // The guard a device operation puts on the link while it runs (null: the raw link of the
  // start-up, the About box and the developer console, as described). Under the guard, input
  // waiting before a command fails it (UnexpectedInput), so a byte nobody asked for is never
  // taken as an answer; once *stopFlag is set, every command but the power-down ones is refused
  // (Stopped), so the operation ends at the next command and can still switch the target off.
  // Setting a guard clears the failure; removing it keeps the operation's failure readable.
  void SetOperationGuard(const std::atomic<bool>* stopFlag);
  LinkFailure Failure() const { return failure; }
  void ClearFailure() { failure = LinkFailure::None; }
  // Discards what a failed earlier command left in the input; the traffic log shows it after
  // "Drained: ". The number of bytes discarded.
  std::size_t DrainStaleInput();
  // Discards input until one read has timed out: the line has then been quiet for a whole read
  // time-out, longer than the programmer waits for the rest of a command it has begun (its
  // firmware abandons a command after 500 ms without a byte). Bounded, so a flooding line cannot
  // hold it.
  void WaitUntilQuiet();

  // The target's last power-down on this port, on the clock of the device's sleeper: a chip
  // that needs time unpowered has its next power-up wait out what is left of it, in this
  // program or, through the serial device's stamp beside the port's lock, in the next one.
  // False, and nothing noted, where the serial device keeps no stamp: the caller then waits
  // the time out at once.
  bool KeepPowerDown(std::chrono::steady_clock::time_point when);
  std::optional<std::chrono::steady_clock::time_point> LastPowerDown() const;

  // Control commands.
  bool Ping();
  bool Wait(std::uint8_t units);
  bool GetFirmwareVersion(std::uint8_t version[4]);
  bool PowerOnVddFirst();
  bool PowerOffVppFirst();
  bool PowerOnVppFirst();
  bool PowerOffVddFirst();
  bool EnterEnhancedIcsp();
  bool ExitEnhancedIcsp();
  bool SetOption(std::uint8_t option);
  bool SetVddOn();
  bool SetVddOff();

  // ICSP transfer commands (12-bit and 14-bit cores).
  bool SendIcspCommand(std::uint8_t cmd, std::uint16_t repeat, std::uint8_t wait);
  bool LoadDataWord(std::uint8_t cmd, std::uint16_t data);
  bool ReadDataWords(std::uint8_t cmd, std::uint16_t* words, std::uint16_t count);
  bool ReadDataBytes(std::uint8_t cmd, std::uint8_t* bytes, std::uint16_t count);
  bool SendTimedCommands(std::uint8_t begin, std::uint8_t end, std::uint8_t wait);
  bool SetBlockProgramParams(std::uint8_t load, std::uint8_t begin, std::uint8_t end, std::uint8_t read,
                             std::uint8_t retries, std::uint8_t wait, bool programMemory);
  bool ProgramWords(const std::uint16_t* words, std::uint8_t n);
  bool ProgramBytes(const std::uint8_t* bytes, std::uint8_t n);
  bool LoadWordBlock(const std::uint16_t* words, std::uint8_t n);

  // PIC18F commands.
  bool Pic18SendCommands(const std::uint8_t* commands, const std::uint16_t* operands, std::uint8_t n);
  bool Pic18SendPayloads(std::uint8_t command, const std::uint16_t* operands, std::uint8_t n);
  bool Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t wait);
  bool Pic18TimedCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t wait);
  bool Pic18ReadBytes(std::uint8_t command, std::uint8_t* bytes, std::uint8_t n);
  bool Pic18SetTablePointer(std::uint32_t address);
  bool Pic18LoadDataByte(std::uint8_t address, std::uint8_t value);
  bool Pic18LoadDataByteWide(std::uint16_t address, std::uint8_t value);
  bool Pic18StartDataWriteAlt();
  bool Pic18StartDataWrite();
  bool Pic18ReadWriteStatus(std::uint8_t& status);
  bool Pic18ReadDataByte(std::uint16_t address, std::uint8_t& value);
  bool Pic18EndDataWrite();

  // dsPIC30F commands. Instructions are 24 bits in 32-bit values.
  bool DspicExecute(const std::uint32_t* instructions, std::uint8_t n);
  bool DspicReadVisi(std::uint16_t& value);
  bool DspicReadCodeWords(std::uint32_t instructions[4]);
  bool DspicReadWord(std::uint16_t& value);
  bool DspicReadDataWords(std::uint8_t bytes[8]);
  bool DspicLoadCodeWords(const std::uint32_t instructions[4]);
  bool DspicLoadConfigWord(std::uint16_t value);
  bool DspicLoadDataWords(const std::uint8_t bytes[8]);
  bool DspicStartWrite();
  bool DspicSetCodeWriteAddress(std::uint32_t address);
  bool DspicSetDataWriteAddress(std::uint32_t address);

  // Bus commands (developer console only).
  bool I2cStart();
  bool I2cStop();
  bool I2cSend(std::uint8_t byte);
  bool I2cReceive(std::uint8_t& byte);
  bool SpiSelect();
  bool SpiDeselect();
  bool SpiSendBits(std::uint8_t data, std::uint8_t bitCount);
  bool SpiReceiveBits(std::uint8_t& data, std::uint8_t bitCount);
  bool SpiGetDataIn(std::uint8_t& level);

 private:
  // Opens `path`, applies `modeText` and purges both queues; shows the link's messages.
  bool ConfigurePath(const std::string& path, const std::string& modeText);
  // "Cannot open PATH." and, on a line of its own, why, when that is known.
  // Also records the problem for OpenProblem.
  void ShowOpenError(const std::string& path, const std::string& reason, const PortOpenProblem& problem);

  // Framing shared by every command: the command byte and its 0xA5, data groups, reply bytes.
  bool Command(std::uint8_t command);
  // The guard's checks before a command byte; false when the command must not be sent.
  bool ReadyForCommand(std::uint8_t command);
  bool Fail(LinkFailure why);
  // Reads and discards what is waiting, at most `limit` bytes, after a log label; the count.
  std::size_t Discard(std::string_view label, std::size_t limit);
  // The traffic echo of received bytes, after `label` when one is given.
  void EchoReceived(std::string_view label, const std::uint8_t* bytes, std::size_t n);
  bool ReadAck();
  bool WriteAll(std::initializer_list<std::uint8_t> bytes);
  bool ReadReply(std::uint8_t* bytes, std::size_t n);
  bool RequestWords(std::uint8_t cmd, std::uint16_t count);
  bool ReadWord(std::uint16_t& word);

  // Fields in the documented order.
  std::uint8_t echoDirection = 0;  // 1 after a "\nTx: " header until a "\nRx: " header
  std::unique_ptr<ISerialDevice> device;  // the port handle: valid while device->IsOpen()
  IMessageSink* ownerWindow = nullptr;
  ITrafficLog* logWindow = nullptr;
  std::uint8_t showErrors = 1;
  std::uint8_t connected = 0;

  std::function<std::string(std::string_view)> resolvePath;
  // Why the default resolver refuses a name (a simulator's link whose simulator is gone).
  std::string refusedPort;
  PortOpenProblem openProblem;

  bool guarded = false;
  const std::atomic<bool>* stopFlag = nullptr;
  LinkFailure failure = LinkFailure::None;
  int lastRead = 0;  // the device's result of the last read: 0 time-out, -1 failure
  std::optional<std::chrono::steady_clock::time_point> lastPowerDown;  // since the port was opened
};

}  // namespace vorel
