#pragma once
// One catalogue device of every device class, for tests that must reach every algorithm.

#include <string>
#include <vector>

namespace vorel::test {

inline const std::vector<std::string> kOneDeviceOfEachClass = {
    "PIC16F84A",  "PIC16F84",   "PIC16F716",  "PIC16F73",     "PIC16F627A",  "PIC12F629",
    "PIC16F54",   "PIC12F508",  "PIC16F873A", "PIC12F683",    "PIC16F818",   "PIC18F452",
    "PIC18F2431", "PIC18F1220", "PIC18F2550", "dsPIC30F4013", "dsPIC30F4012"};

}  // namespace vorel::test
