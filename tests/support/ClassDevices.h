#pragma once
// One catalogue device of every device class, for tests that must reach every algorithm.

#include <string>
#include <vector>

namespace vorel::test {

inline const std::vector<std::string> kOneDeviceOfEachClass = {
    "PIC16F84A",  "PIC16F84",   "PIC16F716",  "PIC16F73",     "PIC16F627A",  "PIC12F629",
    "PIC16F54",   "PIC12F508",  "PIC16F873A", "PIC12F683",    "PIC16F818",   "PIC18F452",
    "PIC18F2431", "PIC18F1220", "PIC18F2550", "dsPIC30F4013", "dsPIC30F4012"};

// The classic chips of today's projects, each bringing a parameter of its own to its class: a
// second configuration word (PIC16F87/88, PIC16F88x), 64-byte rows and 1 KB of data EEPROM
// (PIC18F2525/2620/4525/4620), a 4-bit revision (PIC18F2420/2520/4420/4520), three code blocks
// (PIC18F2455/4455).
inline const std::vector<std::string> kClassicProjectChips = {
    "PIC16F87",   "PIC16F88",   "PIC16F882",  "PIC16F883",  "PIC16F884",  "PIC16F886",
    "PIC16F887",  "PIC18F2420", "PIC18F2455", "PIC18F2520", "PIC18F2525", "PIC18F2620",
    "PIC18F4420", "PIC18F4455", "PIC18F4520", "PIC18F4525", "PIC18F4620"};

// One device of each class and every classic project chip.
inline std::vector<std::string> ClassDevicesAndClassicChips() {
  std::vector<std::string> names = kOneDeviceOfEachClass;
  names.insert(names.end(), kClassicProjectChips.begin(), kClassicProjectChips.end());
  return names;
}

}  // namespace vorel::test
