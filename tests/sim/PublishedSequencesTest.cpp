// The published programming sequences of each chip family, sent as bytes, do
// what the silicon does: erase, program, verify, and keep the calibration the
// sequences take care of. A wrong sequence (no erase first) fails its verify.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "SimTestSupport.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = 0xA5;
using Words = std::vector<std::uint16_t>;

std::string Hex(const Bytes& bytes) {
  std::ostringstream out;
  for (std::uint8_t b : bytes) out << std::hex << int(b) << ' ';
  return out.str();
}

// The host side of the protocol, as byte exchanges that must all be acknowledged.
class Host {
 public:
  explicit Host(std::string_view chip) : programmer(MakeProgrammer(chip)) {}

  void Expect(const Bytes& host, const Bytes& answer) {
    const Bytes got = Exchange(*programmer, host);
    if (got != answer) ADD_FAILURE() << "sent " << Hex(host) << "got " << Hex(got) << "expected " << Hex(answer);
  }
  void Enter(bool vppFirst = false) {
    Expect({0x06}, {A5});
    Expect({0x0A, 0x08}, {A5, A5});
    Expect({static_cast<std::uint8_t>(vppFirst ? 0x05 : 0x03)}, {A5});
  }
  void Exit() { Expect({0x06}, {A5}); }
  void Icsp(std::uint8_t code, std::uint8_t wait = 0) {
    if (wait) Expect({0x15, code, wait}, {A5, A5});
    else Expect({0x10, code}, {A5, A5});
  }
  void Increment(int count) {
    if (count <= 1) return Icsp(0x06);
    for (; count > 0; count -= 255) Expect({0x11, 0x06, static_cast<std::uint8_t>(std::min(count, 255))}, {A5, A5});
  }
  void Load(std::uint8_t code, std::uint16_t word) {
    Expect({0x12, code, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)}, {A5, A5});
  }
  void Timed(std::uint8_t begin, std::uint8_t end, std::uint8_t wait) { Expect({0x16, begin, end, wait}, {A5, A5}); }
  void Wait(std::uint8_t units) { Expect({0x01, units}, {A5, A5}); }
  std::uint16_t ReadOne(std::uint8_t code) {
    const Bytes got = Exchange(*programmer, {0x13, code});
    EXPECT_EQ(got.size(), 3u);
    return got.size() == 3 ? static_cast<std::uint16_t>(got[1] | got[2] << 8) : 0xFFFF;
  }
  // 0x14 in blocks of 64, the address advancing past every word.
  Words Read(std::uint8_t code, std::size_t count, std::uint16_t mask = 0x3FFF) {
    Words words;
    for (std::size_t done = 0; done < count; done += 64) {
      const std::uint8_t n = static_cast<std::uint8_t>(std::min<std::size_t>(64, count - done));
      const Bytes got = Exchange(*programmer, {0x14, code, n});
      EXPECT_EQ(got.size(), 2u + 2u * n);
      for (std::size_t i = 2; i + 1 < got.size(); i += 2) words.push_back(static_cast<std::uint16_t>((got[i] | got[i + 1] << 8) & mask));
    }
    return words;
  }
  void Params(std::uint8_t load, std::uint8_t begin, std::uint8_t end, std::uint8_t read, std::uint8_t wait,
              bool programMemory) {
    Expect({0x17, load, begin, wait, end, read, 10, static_cast<std::uint8_t>(programMemory)}, {A5, A5});
  }
  // 0x18 in blocks of 16; false at the first item that does not verify.
  bool ProgramWords(const Words& words) {
    for (std::size_t done = 0; done < words.size(); done += 16) {
      const std::size_t n = std::min<std::size_t>(16, words.size() - done);
      if (Exchange(*programmer, {0x18, static_cast<std::uint8_t>(n)}) != Bytes{A5, A5}) return false;
      for (std::size_t i = done; i < done + n; ++i) {
        if (Exchange(*programmer, {static_cast<std::uint8_t>(words[i]), static_cast<std::uint8_t>(words[i] >> 8)}) !=
            Bytes{A5})
          return false;
      }
    }
    return true;
  }
  void LoadBlock(const Words& words) {
    Bytes host = {0x19, static_cast<std::uint8_t>(words.size())};
    for (std::uint16_t w : words) {
      host.push_back(static_cast<std::uint8_t>(w));
      host.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    Expect(host, Bytes(2 + words.size(), A5));
  }
  // Verified single word: load, timed cycle, single read, increment when equal.
  bool ProgramVerified(std::uint8_t load, std::uint8_t begin, std::uint8_t end, std::uint8_t read,
                       std::uint8_t wait, std::uint16_t value, std::uint16_t mask) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      Load(load, value);
      Timed(begin, end, wait);
      if ((ReadOne(read) & mask) == value) {
        Increment(1);
        return true;
      }
    }
    return false;
  }

  Chip& Target() { return programmer->Target(); }
  std::unique_ptr<Programmer> programmer;
};

Words Pattern(std::size_t count, std::uint16_t mask = 0x3FFF) {
  Words words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>((i * 0x0123 + 0x0456) & mask);
  return words;
}

// PIC16F84A and PIC16F87x: protection-clearing erase, bulk erase, then the block engine.
TEST(PublishedSequences, Pic16F84AEraseWriteReadBack) {
  for (const char* name : {"PIC16F84A", "PIC16F877"}) {
    SCOPED_TRACE(name);
    Host host(name);
    // Programming only: 8 ms on the PIC16F84A, 4 ms on the PIC16F87x.
    const std::uint8_t wait = std::string_view(name) == "PIC16F84A" ? 80 : 40;
    const std::size_t words = host.Target().Size(Area::Program), bytes = host.Target().Size(Area::Data);
    // Anything written before makes a write without erase fail its verify.
    host.Enter();
    host.Params(0x02, 0x18, 0xFF, 0x04, 100, true);
    ASSERT_TRUE(host.ProgramWords(Words(16, 0x0000)));
    host.Exit();
    host.Enter();
    host.Params(0x02, 0x18, 0xFF, 0x04, 100, true);
    EXPECT_FALSE(host.ProgramWords(Words(16, 0x1111)));
    host.Exit();

    host.Enter();
    host.Load(0x00, 0x3FFF);
    host.Increment(7);
    host.Icsp(0x01);
    host.Icsp(0x07);
    host.Icsp(0x08, 100);
    host.Icsp(0x01);
    host.Icsp(0x07);
    host.Expect({0x06, 0x03}, {A5, A5});
    host.Load(0x02, 0xFFFF);
    host.Icsp(0x09);
    host.Icsp(0x08, 100);
    host.Exit();
    host.Enter();
    host.Load(0x03, 0xFFFF);
    host.Icsp(0x0B);
    host.Icsp(0x08, 100);
    host.Exit();

    const Words program = Pattern(words);
    host.Enter();
    host.Params(0x02, 0x18, 0xFF, 0x04, wait, true);
    EXPECT_TRUE(host.ProgramWords(program));
    host.Exit();
    host.Enter();
    host.Load(0x00, 0);
    host.Params(0x02, 0x18, 0xFF, 0x04, wait, true);
    const Words config = {0x0001, 0x0002, 0x0003, 0x0004, 0, 0, 0, 0x3FF1};
    for (std::size_t i = 0; i < 8; ++i) {
      if (i <= 3 || i == 7) EXPECT_TRUE(host.ProgramWords({config[i]}));
      else host.Increment(1);
    }
    host.Exit();
    Words data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint16_t>(i ^ 0x5A);
    host.Enter();
    host.Params(0x03, 0x18, 0xFF, 0x05, wait, false);
    EXPECT_TRUE(host.ProgramWords(data));
    host.Exit();

    host.Enter();
    EXPECT_EQ(host.Read(0x04, words), program);
    EXPECT_EQ(host.Read(0x05, bytes, 0xFF), data);
    host.Exit();
    host.Enter();
    host.Load(0x00, 0);
    const Words readConfig = host.Read(0x04, 8);
    host.Exit();
    EXPECT_EQ(readConfig[0], 1);
    EXPECT_EQ(readConfig[3], 4);
    EXPECT_EQ(readConfig[6], host.Target().Peek(Area::Config, 6));
    EXPECT_EQ(readConfig[7], 0x3FF1);
  }
}

TEST(PublishedSequences, Pic16F84DataEraseByteByByte) {
  Host host("PIC16F84");
  host.Enter();
  host.Params(0x03, 0x18, 0xFF, 0x05, 200, false);  // EEPROM cells: 20 ms a cycle
  ASSERT_TRUE(host.ProgramWords(Words(64, 0x00)));
  host.Exit();
  host.Enter();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(host.ProgramVerified(0x03, 0x08, 0x17, 0x05, 200, 0xFF, 0xFF));
  host.Exit();
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(host.Target().Peek(Area::Data, i), 0xFFu);
}

TEST(PublishedSequences, Pic16F716AndPic16F7x) {
  {
    Host host("PIC16F716");
    host.Target().Poke(Area::Program, 9, 0);
    host.Enter();
    host.Load(0x00, 0x3FFF);
    host.Icsp(0x09, 60);
    host.Exit();
    host.Enter();
    host.Params(0x02, 0x18, 0x0E, 0x04, 20, true);
    const Words program = Pattern(2048);
    EXPECT_TRUE(host.ProgramWords(program));
    host.Exit();
    host.Enter();
    EXPECT_EQ(host.Read(0x04, 2048), program);
    host.Exit();
  }
  Host host("PIC16F76");
  host.Target().Poke(Area::Program, 0, 0);
  host.Enter();
  host.Load(0x00, 0);
  host.Icsp(0x09, 30);
  for (int i = 0; i < 9; ++i) host.Wait(30);
  host.Exit();
  const Words program = Pattern(8192);
  host.Enter();
  for (std::size_t i = 0; i < program.size(); i += 2) {
    host.Load(0x02, program[i]);
    host.Increment(1);
    host.Load(0x02, program[i + 1]);
    host.Timed(0x08, 0x0E, 10);
    host.Increment(1);
  }
  host.Exit();
  host.Enter();
  host.Load(0x00, 0);
  for (std::uint16_t id : {0x0001, 0x0002}) {
    host.Load(0x02, id);
    host.Increment(1);
    host.Load(0x02, static_cast<std::uint16_t>(id + 2));
    host.Timed(0x08, 0x0E, 10);
    host.Increment(1);
  }
  host.Increment(3);
  host.Load(0x02, 0x3FFA);
  host.Timed(0x08, 0x0E, 10);
  host.Exit();
  host.Enter();
  EXPECT_EQ(host.Read(0x04, 8192), program);
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Config, 3), 0x0004u);
  EXPECT_EQ(host.Target().Peek(Area::Config, 7), 0x3FFAu);
}

TEST(PublishedSequences, Pic16F62xA) {
  Host host("PIC16F648A");
  host.Target().Poke(Area::Program, 100, 0);
  host.Target().Poke(Area::Data, 5, 0);
  host.Enter();
  host.Load(0x00, 0x3FFF);
  host.Load(0x02, 0xFFFF);
  host.Icsp(0x09, 60);
  host.Exit();
  host.Enter();
  host.Icsp(0x0B, 60);
  host.Exit();
  const Words program = Pattern(4096);
  host.Enter();
  host.Params(0x02, 0x08, 0xFF, 0x04, 40, true);
  EXPECT_TRUE(host.ProgramWords(program));
  host.Exit();
  host.Enter();
  host.Params(0x03, 0x08, 0xFF, 0x05, 60, false);
  EXPECT_TRUE(host.ProgramWords(Words(256, 0x33)));
  host.Exit();
  host.Enter();
  EXPECT_EQ(host.Read(0x04, 4096), program);
  EXPECT_EQ(host.Read(0x05, 256, 0xFF), Words(256, 0x33));
  host.Exit();
}

// PIC12F629 group: read OSCCAL and band-gap, bulk erase, restore them.
TEST(PublishedSequences, Pic12F629KeepsItsCalibrationThroughEraseAndWrite) {
  Host host("PIC12F675");
  const std::uint16_t factoryOscCal = static_cast<std::uint16_t>(host.Target().Peek(Area::Program, 0x3FF));
  host.Enter(true);
  host.Increment(0x3FF);
  const std::uint16_t oscCal = host.ReadOne(0x04);
  host.Exit();
  host.Enter(true);
  host.Load(0x00, 0);
  host.Expect({0x11, 0x06, 0x07}, {A5, A5});
  const std::uint16_t bandgapWord = host.ReadOne(0x04);
  host.Exit();
  EXPECT_EQ(oscCal, factoryOscCal);

  host.Enter(true);
  host.Load(0x00, 0);
  host.Icsp(0x09, 80);
  host.Expect({0x06}, {A5});
  EXPECT_EQ(host.Target().Peek(Area::Program, 0x3FF), 0x3FFFu) << "the erase took the OSCCAL word";
  EXPECT_EQ(host.Target().Peek(Area::Config, 7), 0x31FFu) << "and the band-gap bits (bits 11-9 read 0)";
  host.Enter(true);
  host.Increment(0x3FF);
  EXPECT_TRUE(host.ProgramVerified(0x02, 0x18, 0x0A, 0x04, 20, oscCal, 0x3FFF));
  host.Exit();
  host.Enter(true);
  host.Load(0x00, 0);
  host.Expect({0x11, 0x06, 0x07}, {A5, A5});
  const std::uint16_t current = host.ReadOne(0x04);
  EXPECT_TRUE(host.ProgramVerified(0x02, 0x18, 0x0A, 0x04, 20,
                                   static_cast<std::uint16_t>((current & ~0x3000) | (bandgapWord & 0x3000)), 0x3FFF));
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Program, 0x3FF), factoryOscCal);
  EXPECT_EQ(host.Target().Peek(Area::Config, 7) & 0x3000, bandgapWord & 0x3000u);

  // Word-by-word write of the whole program memory, OSCCAL kept at 0x3FF.
  Words program = Pattern(1024);
  program[0x3FF] = oscCal;
  host.Enter(true);
  for (std::uint16_t w : program) ASSERT_TRUE(host.ProgramVerified(0x02, 0x18, 0x0A, 0x04, 20, w, 0x3FFF));
  host.Exit();
  host.Enter(true);
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(host.ProgramVerified(0x03, 0x18, 0x0A, 0x05, 60, 0x77, 0xFF));
  host.Exit();
  host.Enter(true);
  EXPECT_EQ(host.Read(0x04, 1024), program);
  EXPECT_EQ(host.Read(0x05, 128, 0xFF), Words(128, 0x77));
  host.Exit();
}

// Row chips: load a row with 0x19, start the cycle, step past it; skip blank rows.
void WriteRows(Host& host, const Words& program, std::size_t rowWords, bool timedCycle, std::uint8_t end,
               std::uint8_t wait) {
  for (std::size_t offset = 0; offset < program.size(); offset += rowWords) {
    const Words row(program.begin() + offset, program.begin() + offset + rowWords);
    if (std::all_of(row.begin(), row.end(), [](std::uint16_t w) { return w == 0x3FFF; })) {
      host.Increment(static_cast<int>(rowWords));
      continue;
    }
    host.LoadBlock(row);
    if (timedCycle) host.Timed(0x18, end, wait);
    else host.Icsp(0x08, wait);
    host.Increment(1);
  }
}

Words SparseProgram(std::size_t words) {
  Words program(words, 0x3FFF);
  for (std::size_t i = 0; i < words; i += 37) program[i] = static_cast<std::uint16_t>(i & 0x3FFF);
  return program;
}

TEST(PublishedSequences, Pic16F87xARows) {
  Host host("PIC16F876A");
  host.Target().Poke(Area::Program, 1, 0);
  host.Target().Poke(Area::Data, 1, 0);
  host.Enter();
  host.Icsp(0x1F, 100);
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Data, 1), 0xFFu);
  const Words program = SparseProgram(8192);
  host.Enter();
  host.Params(0x02, 0x08, 0xFF, 0x04, 100, true);
  WriteRows(host, program, 8, false, 0, 100);
  host.Exit();
  host.Enter();
  EXPECT_EQ(host.Read(0x04, 8192), program);
  host.Exit();

  // Configuration memory takes one word per cycle: of four user IDs loaded as
  // a row only the last is programmed; one word at a time, all of them are.
  host.Enter();
  host.Load(0x00, 0);
  for (std::uint16_t id : {0x000A, 0x000B, 0x000C}) {
    host.Load(0x02, id);
    host.Increment(1);
  }
  host.Load(0x02, 0x000D);
  host.Icsp(0x08, 100);
  host.Load(0x00, 0);
  EXPECT_EQ(host.Read(0x04, 4), (Words{0x3FFF, 0x3FFF, 0x3FFF, 0x0D}));
  host.Load(0x00, 0);
  for (std::uint16_t id : {0x000A, 0x000B, 0x000C, 0x000D}) {
    host.Load(0x02, id);
    host.Icsp(0x08, 100);
    host.Increment(1);
  }
  host.Increment(3);
  host.Load(0x02, 0x3F39);
  host.Icsp(0x08, 100);
  EXPECT_EQ(host.Read(0x04, 1), Words{0x3F39});
  host.Load(0x00, 0);
  EXPECT_EQ(host.Read(0x04, 4), (Words{0x0A, 0x0B, 0x0C, 0x0D}));
  host.Exit();

  // Program erase as sequenced for these chips: the configuration word goes too.
  host.Enter();
  host.Load(0x00, 0);
  host.Increment(7);
  host.Icsp(0x09);
  host.Icsp(0x08, 100);
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Program, 0), 0x3FFFu);
  EXPECT_EQ(host.Target().Peek(Area::Config, 7), 0x3FFFu);
  host.Enter();
  host.Icsp(0x0B);
  host.Icsp(0x08, 100);
  host.Exit();
}

TEST(PublishedSequences, Pic16F91xRowsAndData) {
  for (const char* name : {"PIC16F690", "PIC16F917", "PIC12F683"}) {
    SCOPED_TRACE(name);
    Host host(name);
    const std::size_t words = host.Target().Size(Area::Program), bytes = host.Target().Size(Area::Data);
    const std::size_t rowWords = std::string_view(name) == "PIC16F917" ? 8 : 4;
    host.Target().Poke(Area::Program, 3, 0);
    host.Target().Poke(Area::Data, 3, 0);
    host.Enter(true);
    host.Load(0x00, 0x3FFF);
    host.Icsp(0x09, 60);
    host.Expect({0x08}, {A5});
    host.Enter(true);
    host.Icsp(0x0B, 60);
    host.Expect({0x08}, {A5});
    host.Exit();

    const Words program = SparseProgram(words);
    host.Enter(true);
    host.Params(0x02, 0x18, 0x0A, 0x04, 30, true);
    WriteRows(host, program, rowWords, true, 0x0A, 30);
    host.Exit();
    host.Enter(true);
    EXPECT_EQ(host.Read(0x04, words), program);
    host.Exit();

    Words data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint16_t>(255 - i % 256);
    host.Enter(true);
    host.Params(0x03, 0x18, 0x0A, 0x05, 60, false);  // data EEPROM: 6 ms
    EXPECT_TRUE(host.ProgramWords(data));
    host.Exit();
    host.Enter(true);
    EXPECT_EQ(host.Read(0x05, bytes, 0xFF), data);
    host.Exit();

    host.Enter(true);
    host.Load(0x00, 0);
    for (std::uint16_t id : {0x0001, 0x0002, 0x0003, 0x0004}) {
      host.Load(0x02, id);
      host.Timed(0x18, 0x0A, 30);
      host.Increment(1);
    }
    host.Increment(3);
    host.Load(0x02, 0x30D4);
    host.Timed(0x18, 0x0A, 30);
    EXPECT_EQ(host.Read(0x04, 1), Words{0x30D4});
    host.Load(0x00, 0);
    EXPECT_EQ(host.Read(0x04, 4), (Words{1, 2, 3, 4}));
    host.Exit();
  }
}

TEST(PublishedSequences, Pic16F818RowsAndConfigRowErase) {
  Host host("PIC16F819");
  host.Target().Poke(Area::Config, 2, 0);
  host.Enter();
  host.Icsp(0x1F, 80);
  host.Exit();
  const Words program = SparseProgram(2048);
  host.Enter();
  host.Params(0x02, 0x18, 0x17, 0x04, 10, true);
  WriteRows(host, program, 4, true, 0x17, 10);
  host.Exit();
  host.Enter();
  EXPECT_EQ(host.Read(0x04, 2048), program);
  host.Exit();

  host.Enter();
  host.Load(0x00, 0);
  host.Timed(0x08, 0x17, 10);  // row erase of the user IDs
  EXPECT_EQ(host.Target().Peek(Area::Config, 2), 0x3FFFu);
  for (std::uint16_t id : {0x0005, 0x0006, 0x0007, 0x0008}) {
    host.Load(0x02, id);
    host.Timed(0x18, 0x17, 10);
    host.Increment(1);
  }
  host.Load(0x00, 0);
  EXPECT_EQ(host.Read(0x04, 4), (Words{5, 6, 7, 8}));
  host.Exit();

  // Data erase: 0x0B, then a begin with nothing loaded, which touches nothing.
  host.Target().Poke(Area::Data, 0, 0x12);
  host.Enter();
  host.Icsp(0x0B);
  host.Icsp(0x08, 80);
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Data, 0), 0xFFu);
  EXPECT_EQ(host.Target().Peek(Area::Program, 0), program[0]);
}

TEST(PublishedSequences, Pic16F54AndPic12F508) {
  {
    Host host("PIC16F54");
    host.Target().Poke(Area::Program, 7, 0);
    host.Enter();
    host.Increment(1);
    host.Increment(0x200);
    host.Icsp(0x09, 100);
    host.Exit();
    const Words program = Pattern(512, 0xFFF);
    host.Enter();
    host.Increment(1);
    host.Params(0x02, 0x08, 0x0E, 0x04, 20, true);
    EXPECT_TRUE(host.ProgramWords(program));
    host.Exit();
    host.Enter();
    EXPECT_TRUE(host.ProgramVerified(0x02, 0x08, 0x0E, 0x04, 20, 0x0FFA, 0x3FFF));  // CP (bit 3) off
    host.Exit();
    host.Enter();
    EXPECT_EQ(host.Read(0x04, 1, 0xFFF), Words{0xFFA});
    host.Exit();
    host.Enter();
    host.Increment(1);
    EXPECT_EQ(host.Read(0x04, 512, 0xFFF), program);
    host.Exit();
  }
  Host host("PIC12F508");
  host.Enter();
  host.Increment(1);
  for (int i = 0; i < 8; ++i) host.Increment(64);
  host.Increment(1), host.Increment(1), host.Increment(1), host.Increment(1);
  const Words backup = host.Read(0x04, 1, 0xFFF);
  host.Exit();
  host.Enter();
  host.Icsp(0x09, 100);
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Program, 0x1FF), 0xFFFu);
  host.Enter();
  host.Increment(1);
  host.Increment(0x1FF);
  EXPECT_TRUE(host.ProgramVerified(0x02, 0x08, 0x0E, 0x04, 20, backup[0], 0x3FFF));
  host.Exit();
  EXPECT_EQ(host.Target().Peek(Area::Program, 0x1FF), 0x0C24u);
  EXPECT_EQ(host.Target().PeekAddress(0x204), 0x0C24u);
}

}  // namespace
}  // namespace zentrix::test
