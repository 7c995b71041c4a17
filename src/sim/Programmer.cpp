#include "sim/Programmer.h"

#include <algorithm>
#include <charconv>
#include <deque>

#include "messages/Messages.h"
#include "sim/ChipState.h"
#include "sim/Packing.h"

namespace zentrix {
namespace {

constexpr std::uint8_t kIncrementAddress = 0x06;  // the same code on every 12/14-bit chip
constexpr std::uint8_t kNoEndCommand = 0xFF;
constexpr std::uint64_t kByteNanoseconds = static_cast<std::uint64_t>(kBitsPerByte / kBaud * 1e9 + 0.5);
constexpr std::uint64_t kWaitUnitNanoseconds = 100'000;

std::uint16_t Word(std::uint8_t low, std::uint8_t high) { return static_cast<std::uint16_t>(low | high << 8); }

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// What the programmer drives with no chip seated.
class EmptySocket : public Chip {
 public:
  std::string_view Name() const override { return "empty"; }
  std::size_t Size(Area) const override { return 0; }
  std::uint32_t Peek(Area, std::size_t) const override { return 0; }
  std::uint32_t Blank(Area) const override { return 0; }
  void Poke(Area, std::size_t, std::uint32_t) override {}
};

}  // namespace

double TrafficStats::WireSeconds() const {
  return static_cast<double>(hostBytes + programmerBytes) * kBitsPerByte / kBaud +
         static_cast<double>(waitUnits) * kWaitUnitSeconds;
}

bool ParseFault(std::string_view text, Faults& faults, std::string& error) {
  const std::size_t equals = text.find('=');
  const std::string_view kind = text.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
  std::uint64_t number = 0;
  if (kind == "stuck") {
    const std::size_t colon = value.find(':');
    std::uint64_t mask = 0xFFFF;
    if (!ParseNumber(value.substr(0, colon), number) || number > 0xFFFF ||
        (colon != std::string_view::npos && (!ParseNumber(value.substr(colon + 1), mask) || mask == 0 || mask > 0xFFFF))) {
      error = vorel::TrFormat(
          "stuck には ADDRESS か ADDRESS:MASK (プログラムのアドレスと 1 のままのビット) を指定します"
          " ('%s' は使えません)",
          std::string(value).c_str());
      return false;
    }
    faults.stuckCells.push_back({static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(mask)});
    return true;
  }
  std::uint64_t* target = kind == "silence" ? &faults.silenceAfterHostByte
                          : kind == "nak"   ? &faults.nakAcknowledge
                          : kind == "hangup" ? &faults.hangUpAfterHostByte
                                             : nullptr;
  if (!target) {
    error = vorel::TrFormat("障害 '%s' はありません。障害は silence=N、nak=N、hangup=N、stuck=ADDRESS[:MASK] です",
                            std::string(kind).c_str());
    return false;
  }
  if (!ParseNumber(value, number) || number == 0) {
    error = vorel::TrFormat("%s には 1 以上の数を指定します ('%s' は使えません)", std::string(kind).c_str(),
                            std::string(value).c_str());
    return false;
  }
  *target = number;
  return true;
}

struct Programmer::Impl {
  struct Queued {
    std::uint8_t byte;
    std::uint64_t due;
  };
  using Handler = bool (Impl::*)();  // true once the command is complete

  Impl(std::unique_ptr<Chip> target, FirmwareOptions opts)
      : chip(target ? std::move(target) : std::make_unique<EmptySocket>()), options(std::move(opts)) {
    ApplyStuckCells();
  }
  void SetFaults(const Faults& faults) {
    options.faults = faults;
    // Without a silence fault a silenced programmer answers again, as one plugged back in.
    if (faults.silenceAfterHostByte == 0 || stats.hostBytes + 1 < faults.silenceAfterHostByte) silent = false;
    ApplyStuckCells();
  }
  void ApplyStuckCells() {
    for (const Faults::StuckCell& cell : options.faults.stuckCells) chip->SetStuckBits(cell.address, cell.mask);
  }

  std::unique_ptr<Chip> chip;
  FirmwareOptions options;
  TrafficStats stats;
  std::deque<Queued> output;
  BlockParams params;
  std::unique_ptr<I2cPart> i2c = std::make_unique<I2cPart>();
  std::unique_ptr<SpiPart> spi = std::make_unique<SpiPart>();

  // The command being received and its data bytes so far.
  Handler handler = nullptr;
  std::vector<std::uint8_t> args;

  bool vdd = false, vpp = false, enhanced = false;
  std::uint8_t option = 0;
  std::uint64_t acknowledges = 0;
  bool silent = false, hungUp = false;

  // Timing model: when each line is free again and how far the firmware has got.
  std::uint64_t inputFree = 0, outputFree = 0, firmwareTime = 0;
  // When the last host byte came in, for the idle timer of an unfinished command.
  std::uint64_t lastHostByte = 0;
  // When the line last carried a byte either way, for the host's pauses.
  std::optional<std::uint64_t> lastLineByte;
  // The chip's own time: every byte, wait and pause of the host, whether paced or not.
  std::uint64_t elapsed = 0;

  void Advance(std::uint64_t nanoseconds) {
    elapsed += nanoseconds;
    chip->Elapse(nanoseconds);
  }

  bool Timing() const { return options.timing && options.clock; }
  std::uint64_t Now() const { return Timing() ? options.clock->NowNanoseconds() : 0; }

  void Receive(std::uint8_t byte);
  static Handler Lookup(std::uint8_t command);

  // The firmware's idle timer: restarted by every host byte, it drops an unfinished command
  // when it runs out. Checked when the next byte comes in, which is all the timer can affect.
  void AbandonIdleCommand() {
    if (!options.clock || options.abandonAfter == 0) return;
    const std::uint64_t now = options.clock->NowNanoseconds();
    if (handler && now - lastHostByte >= options.abandonAfter) {
      handler = nullptr;
      args.clear();
    }
    lastHostByte = now;
  }

  // The host's pause: the time since the line last carried a byte, when every answer had gone.
  void CountHostPause() {
    if (!options.clock) return;
    const std::uint64_t now = options.clock->NowNanoseconds();
    if (lastLineByte && output.empty() && now - *lastLineByte >= kHostPauseNanoseconds)
      stats.hostPauseNanoseconds += now - *lastLineByte;
    lastLineByte = now;
  }
  void NoteSent() {
    if (options.clock) lastLineByte = std::max(lastLineByte.value_or(0), options.clock->NowNanoseconds());
  }

  void Send(std::uint8_t byte) {
    if (silent || hungUp) return;
    std::uint64_t due = 0;
    if (Timing()) due = outputFree = std::max(firmwareTime, outputFree) + kByteNanoseconds;
    output.push_back({byte, due});
    ++stats.programmerBytes;
    Advance(kByteNanoseconds);
  }
  void SendWord(std::uint16_t word) {
    Send(static_cast<std::uint8_t>(word));
    Send(static_cast<std::uint8_t>(word >> 8));
  }
  void Ack() {
    stats.acknowledges = ++acknowledges;
    Send(acknowledges == options.faults.nakAcknowledge ? kRefused : kAccepted);
  }
  void Delay(std::uint32_t units) {
    stats.waitUnits += units;
    firmwareTime += units * kWaitUnitNanoseconds;
    Advance(units * kWaitUnitNanoseconds);
  }
  std::size_t N() const { return args.size(); }
  std::uint8_t A(std::size_t i) const { return args[i]; }

  // Supplies: programming mode is on while both are.
  void SetVdd(bool on) { SetSupply(vdd, on, true); }
  void SetVpp(bool on) { SetSupply(vpp, on, false); }
  void SetSupply(bool& rail, bool on, bool isVdd) {
    const bool wasOn = vdd && vpp;
    rail = on;
    const bool isOn = vdd && vpp;
    if (!wasOn && isOn) chip->EnterProgramMode(/*vppFirst=*/isVdd);
    if (wasOn && !isOn) chip->ExitProgramMode();
  }

  void Icsp(std::uint8_t code) { chip->IcspCommand(code & 0x3F); }
  bool ProgramItem(std::uint16_t word);

  // Command handlers; each is called at the command byte and after every data byte.
  bool Ping() { Ack(); return true; }
  bool WaitUnits() {
    if (N() == 0) return Ack(), false;
    Delay(A(0));
    Ack();
    return true;
  }
  bool Version() {
    Ack();
    for (std::uint8_t b : options.version) Send(b);
    return true;
  }
  bool PowerOnVddFirst() { SetVdd(true); SetVpp(true); Ack(); return true; }
  bool PowerOffVppFirst() { SetVpp(false); SetVdd(false); Ack(); return true; }
  bool PowerOnVppFirst() { SetVpp(true); SetVdd(true); Ack(); return true; }
  bool PowerOffVddFirst() { SetVdd(false); SetVpp(false); Ack(); return true; }
  bool EnterEnhanced() { enhanced = true; Ack(); return true; }
  bool ExitEnhanced() { enhanced = false; Ack(); return true; }
  bool SetOption() {
    if (N() == 0) return Ack(), false;
    option = A(0);
    chip->SetProgrammerOption(option);
    Ack();
    return true;
  }
  bool VddOn() { SetVdd(true); Ack(); return true; }
  bool VddOff() { SetVdd(false); Ack(); return true; }

  bool IcspOnce() {
    if (N() == 0) return Ack(), false;
    Icsp(A(0));
    Ack();
    return true;
  }
  bool IcspRepeated() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    for (int i = 0; i < A(1); ++i) Icsp(A(0));
    Ack();
    return true;
  }
  bool IcspWithWait() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    Icsp(A(0));
    Delay(A(1));
    Ack();
    return true;
  }
  bool LoadDataWord() {
    if (N() == 0) return Ack(), false;
    if (N() < 3) return false;
    chip->IcspLoad(A(0) & 0x3F, Word(A(1), A(2)));
    Ack();
    return true;
  }
  bool ReadOneWord() {
    if (N() == 0) return Ack(), false;
    SendWord(chip->IcspRead(A(0) & 0x3F));
    return true;
  }
  bool ReadWords() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    Ack();
    for (int i = 0; i < A(1); ++i) {
      SendWord(chip->IcspRead(A(0) & 0x3F));
      Icsp(kIncrementAddress);
    }
    return true;
  }
  bool TimedCommands() {
    if (N() == 0) return Ack(), false;
    if (N() < 3) return false;
    Icsp(A(0));
    Delay(A(2));
    Icsp(A(1));
    Ack();
    return true;
  }
  bool SetBlockParams() {
    if (N() == 0) return Ack(), false;
    if (N() < 7) return false;
    params = {A(0), A(1), A(2), A(3), A(4), A(5), A(6)};
    Ack();
    return true;
  }
  // Items of `size` bytes after a count byte; `item` handles one and says
  // whether the command goes on. The count byte is acknowledged.
  template <typename Item>
  bool Block(std::size_t size, Item item) {
    if (N() == 0) return Ack(), false;
    if (N() == 1) return Ack(), A(0) == 0;
    if ((N() - 1) % size != 0) return false;
    const std::size_t index = (N() - 1) / size - 1;
    return !item(&args[N() - size], index) || index + 1 == A(0);
  }
  bool ProgramBlock() {
    return Block(2, [this](const std::uint8_t* b, std::size_t) {
      if (!ProgramItem(Word(b[0], b[1]))) {
        Send(kRefused);
        return false;
      }
      Ack();
      return true;
    });
  }
  bool LoadWordBlock() {
    return Block(2, [this](const std::uint8_t* b, std::size_t index) {
      chip->IcspLoad(params.load & 0x3F, Word(b[0], b[1]));
      if (index + 1 < A(0)) Icsp(kIncrementAddress);
      Ack();
      return true;
    });
  }

  // PIC18F.
  bool Pic18Commands() {
    return Block(3, [this](const std::uint8_t* b, std::size_t) {
      chip->Pic18Command(b[0], Word(b[1], b[2]));
      Ack();
      return true;
    });
  }
  bool Pic18Payloads() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    if (N() == 2) return Ack(), A(0) == 0;
    if (N() % 2 != 0) return false;
    chip->Pic18Command(A(1), Word(A(N() - 2), A(N() - 1)));
    Ack();
    return (N() - 2) / 2 == A(0);
  }
  bool Pic18WaitedCommand(bool programCycle) {
    if (N() == 0) return Ack(), false;
    if (N() == 1) return Ack(), false;
    if (N() < 4) return false;
    if (programCycle) chip->Pic18ProgramCommand(A(1), Word(A(2), A(3)), A(0));
    else chip->Pic18Command(A(1), Word(A(2), A(3)));
    Delay(A(0));
    Ack();
    return true;
  }
  bool Pic18ProgramCommand() { return Pic18WaitedCommand(true); }
  bool Pic18TimedCommand() { return Pic18WaitedCommand(false); }
  bool Pic18ReadBytes() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    Ack();
    for (int i = 0; i < A(0); ++i) Send(chip->Pic18ReadByte(A(1)));
    return true;
  }
  bool Pic18SetTablePointer() {
    if (N() == 0) return Ack(), false;
    if (N() < 3) return false;
    // MOVLW byte, MOVWF TBLPTRU/TBLPTRH/TBLPTRL, as core instructions.
    const std::uint16_t movwf[] = {0x6EF8, 0x6EF7, 0x6EF6};
    for (int i = 0; i < 3; ++i) {
      chip->Pic18Command(0x0, static_cast<std::uint16_t>(0x0E00 | A(2 - i)));
      chip->Pic18Command(0x0, movwf[i]);
    }
    Ack();
    return true;
  }
  bool Pic18LoadDataByte() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    chip->Pic18DataLoad(A(0), A(1));
    Ack();
    return true;
  }
  bool Pic18LoadDataByteWide() {
    if (N() == 0) return Ack(), false;
    if (N() < 3) return false;
    chip->Pic18DataLoad(Word(A(0), A(1)), A(2));
    Ack();
    return true;
  }
  bool Pic18StartDataWriteAlt() { chip->Pic18DataStartWrite(true); Ack(); return true; }
  bool Pic18StartDataWrite() { chip->Pic18DataStartWrite(false); Ack(); return true; }
  bool Pic18ReadWriteStatus() { Ack(); Send(chip->Pic18DataWriteStatus()); return true; }
  bool Pic18ReadDataByte() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    Send(chip->Pic18DataRead(Word(A(0), A(1))));
    return true;
  }
  bool Pic18EndDataWrite() { chip->Pic18DataEndWrite(); Ack(); return true; }

  // dsPIC30F.
  bool DspicExecute() {
    return Block(3, [this](const std::uint8_t* b, std::size_t) {
      chip->DspicExecute(b[0] | b[1] << 8 | static_cast<std::uint32_t>(b[2]) << 16);
      Ack();
      return true;
    });
  }
  bool DspicReadVisi() { Ack(); SendWord(chip->DspicReadVisi()); return true; }
  bool DspicReadCodeWords() {
    Ack();
    std::uint32_t instructions[4];
    std::uint8_t packed[12];
    chip->DspicReadCode(instructions);
    PackInstructions(instructions, packed);
    for (std::uint8_t b : packed) Send(b);
    return true;
  }
  bool DspicReadWord() { Ack(); SendWord(chip->DspicReadWord()); return true; }
  bool DspicReadDataWords() {
    Ack();
    std::uint8_t bytes[8];
    chip->DspicReadData(bytes);
    for (std::uint8_t b : bytes) Send(b);
    return true;
  }
  bool DspicLoadCodeWords() {
    if (N() == 0) return Ack(), false;
    if (N() < 12) return false;
    std::uint32_t instructions[4];
    UnpackInstructions(args.data(), instructions);
    chip->DspicLoadCode(instructions);
    Ack();
    return true;
  }
  bool DspicLoadConfigWord() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    chip->DspicLoadConfig(Word(A(0), A(1)));
    Ack();
    return true;
  }
  bool DspicLoadDataWords() {
    if (N() == 0) return Ack(), false;
    if (N() < 8) return false;
    chip->DspicLoadData(args.data());
    Ack();
    return true;
  }
  bool DspicStartWrite() { chip->DspicStartWrite(); Ack(); return true; }
  bool DspicWriteAddress(bool dataMemory) {
    if (N() == 0) return Ack(), false;
    if (N() < 3) return false;
    chip->DspicSetWriteAddress(dataMemory, static_cast<std::uint32_t>(A(0)) << 16 | A(1) | A(2) << 8);
    Ack();
    return true;
  }
  bool DspicSetCodeWriteAddress() { return DspicWriteAddress(false); }
  bool DspicSetDataWriteAddress() { return DspicWriteAddress(true); }

  // Bus lines.
  bool I2cStart() { i2c->Start(); Ack(); return true; }
  bool I2cStop() { i2c->Stop(); Ack(); return true; }
  bool I2cSend() {
    if (N() == 0) return Ack(), false;
    if (i2c->Send(A(0))) Ack();
    else Send(kRefused);
    return true;
  }
  bool I2cReceive() { Ack(); Send(i2c->Receive()); return true; }
  bool SpiSelect() { spi->Select(); Ack(); return true; }
  bool SpiDeselect() { spi->Deselect(); Ack(); return true; }
  bool SpiSendBits() {
    if (N() == 0) return Ack(), false;
    if (N() < 2) return false;
    spi->SendBits(A(0), std::min<int>(A(1), 8));
    Ack();
    return true;
  }
  bool SpiReceiveBits() {
    if (N() == 0) return Ack(), false;
    Send(spi->ReceiveBits(std::min<int>(A(0), 8)));
    return true;
  }
  bool SpiGetDataIn() { Ack(); Send(spi->DataIn() ? 1 : 0); return true; }
};

// One attempt after another: load, begin, wait, end, read back and compare; then one increment.
bool Programmer::Impl::ProgramItem(std::uint16_t word) {
  const std::uint16_t mask = params.kind == 1 ? 0x3FFF : 0x00FF;
  const int attempts = std::max<int>(1, params.retries);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    chip->IcspLoad(params.load & 0x3F, word);
    Icsp(params.begin);
    Delay(params.wait);
    if (params.end != kNoEndCommand) Icsp(params.end);
    if (((chip->IcspRead(params.read & 0x3F) ^ word) & mask) == 0) {
      Icsp(kIncrementAddress);
      return true;
    }
  }
  return false;
}

Programmer::Impl::Handler Programmer::Impl::Lookup(std::uint8_t code) {
  switch (code) {
    case 0x00: return &Impl::Ping;
    case 0x01: return &Impl::WaitUnits;
    case 0x02: return &Impl::Version;
    case 0x03: return &Impl::PowerOnVddFirst;
    case 0x04: return &Impl::PowerOffVppFirst;
    case 0x05: return &Impl::PowerOnVppFirst;
    case 0x06: return &Impl::PowerOffVddFirst;
    case 0x07: return &Impl::EnterEnhanced;
    case 0x08: return &Impl::ExitEnhanced;
    case 0x0A: return &Impl::SetOption;
    case 0x0B: return &Impl::VddOn;
    case 0x0C: return &Impl::VddOff;
    case 0x10: return &Impl::IcspOnce;
    case 0x11: return &Impl::IcspRepeated;
    case 0x12: return &Impl::LoadDataWord;
    case 0x13: return &Impl::ReadOneWord;
    case 0x14: return &Impl::ReadWords;
    case 0x15: return &Impl::IcspWithWait;
    case 0x16: return &Impl::TimedCommands;
    case 0x17: return &Impl::SetBlockParams;
    case 0x18: return &Impl::ProgramBlock;
    case 0x19: return &Impl::LoadWordBlock;
    case 0x20: return &Impl::Pic18Commands;
    case 0x21: return &Impl::Pic18Payloads;
    case 0x22: return &Impl::Pic18ProgramCommand;
    case 0x23: return &Impl::Pic18TimedCommand;
    case 0x24: return &Impl::Pic18ReadBytes;
    case 0x25: return &Impl::Pic18SetTablePointer;
    case 0x26: return &Impl::Pic18LoadDataByte;
    case 0x27: return &Impl::Pic18LoadDataByteWide;
    case 0x28: return &Impl::Pic18StartDataWriteAlt;
    case 0x29: return &Impl::Pic18StartDataWrite;
    case 0x2A: return &Impl::Pic18ReadWriteStatus;
    case 0x2B: return &Impl::Pic18ReadDataByte;
    case 0x2C: return &Impl::Pic18EndDataWrite;
    case 0x30: return &Impl::DspicExecute;
    case 0x31: return &Impl::DspicReadVisi;
    case 0x32: return &Impl::DspicReadCodeWords;
    case 0x33: return &Impl::DspicReadWord;
    case 0x34: return &Impl::DspicReadDataWords;
    case 0x35: return &Impl::DspicLoadCodeWords;
    case 0x36: return &Impl::DspicLoadConfigWord;
    case 0x37: return &Impl::DspicLoadDataWords;
    case 0x38: return &Impl::DspicStartWrite;
    case 0x39: return &Impl::DspicSetCodeWriteAddress;
    case 0x3A: return &Impl::DspicSetDataWriteAddress;
    case 0x40: return &Impl::I2cStart;
    case 0x41: return &Impl::I2cStop;
    case 0x42: return &Impl::I2cSend;
    case 0x43: return &Impl::I2cReceive;
    case 0x48: return &Impl::SpiSelect;
    case 0x49: return &Impl::SpiDeselect;
    case 0x4A: return &Impl::SpiSendBits;
    case 0x4B: return &Impl::SpiReceiveBits;
    case 0x4C: return &Impl::SpiGetDataIn;
    default: return nullptr;
  }
}

void Programmer::Impl::Receive(std::uint8_t byte) {
  if (hungUp) return;
  const std::uint64_t number = ++stats.hostBytes;
  if (options.faults.hangUpAfterHostByte != 0 && number >= options.faults.hangUpAfterHostByte) {
    hungUp = true;
    output.clear();
    return;
  }
  if (options.faults.silenceAfterHostByte != 0 && number >= options.faults.silenceAfterHostByte) silent = true;
  Advance(kByteNanoseconds);
  CountHostPause();
  AbandonIdleCommand();

  if (Timing()) {
    // The byte is complete only after its ten bits; the firmware then takes it
    // when it has finished what came before (a wait, for instance).
    inputFree = std::max(Now(), inputFree) + kByteNanoseconds;
    firmwareTime = std::max(firmwareTime, inputFree);
  }
  if (!handler) {
    handler = Lookup(byte);
    if (!handler) return;  // unknown command byte: no answer
    args.clear();
  } else {
    args.push_back(byte);
  }
  if ((this->*handler)()) handler = nullptr;
}

Programmer::Programmer(std::unique_ptr<Chip> chip, FirmwareOptions options)
    : impl(std::make_unique<Impl>(std::move(chip), std::move(options))) {}

Programmer::~Programmer() = default;

void Programmer::Receive(std::uint8_t hostByte) { impl->Receive(hostByte); }

bool Programmer::Transmit(std::uint8_t& byte) {
  if (impl->hungUp || impl->output.empty() || impl->output.front().due > impl->Now()) return false;
  byte = impl->output.front().byte;
  impl->output.pop_front();
  impl->NoteSent();
  return true;
}

std::size_t Programmer::Pending() const {
  if (impl->hungUp) return 0;
  const std::uint64_t now = impl->Now();
  return static_cast<std::size_t>(std::count_if(impl->output.begin(), impl->output.end(),
                                                [now](const Impl::Queued& q) { return q.due <= now; }));
}

std::optional<std::uint64_t> Programmer::NextDueNanoseconds() const {
  if (impl->hungUp || impl->output.empty()) return std::nullopt;
  return impl->output.front().due;
}

void Programmer::DiscardOutput() { impl->output.clear(); }
void Programmer::Elapse(std::uint64_t nanoseconds) { impl->Advance(nanoseconds); }
std::uint64_t Programmer::ElapsedNanoseconds() const { return impl->elapsed; }
bool Programmer::HungUp() const { return impl->hungUp; }
Chip& Programmer::Target() { return *impl->chip; }
const Chip& Programmer::Target() const { return *impl->chip; }
const TrafficStats& Programmer::Stats() const { return impl->stats; }
const Faults& Programmer::ActiveFaults() const { return impl->options.faults; }
void Programmer::SetFaults(const Faults& faults) { impl->SetFaults(faults); }

bool Programmer::SaveState(const std::string& path, std::string& error) const {
  return SaveStateFile(*impl->chip, path, error);
}

bool Programmer::LoadState(const std::string& path, std::string& error) {
  bool missing = false;
  return LoadStateFile(*impl->chip, path, missing, error);
}

void Programmer::AttachI2c(std::unique_ptr<I2cPart> part) {
  impl->i2c = part ? std::move(part) : std::make_unique<I2cPart>();
}

void Programmer::AttachSpi(std::unique_ptr<SpiPart> part) {
  impl->spi = part ? std::move(part) : std::make_unique<SpiPart>();
}

const Programmer::BlockParams& Programmer::BlockProgramParams() const { return impl->params; }
bool Programmer::InProgramMode() const { return impl->vdd && impl->vpp; }

}  // namespace zentrix
