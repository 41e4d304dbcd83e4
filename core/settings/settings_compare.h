#pragma once
// The settings of two configurations side by side: a file and a switch, two
// files or two switches.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orna::settings {

// Register number -> value, for the registers of kSettingsRegisters and
// the address (kAddressRegister). A register that is absent reads as 0.
using RegisterValues = std::map<int, std::uint16_t>;

std::uint16_t RegisterOf(const RegisterValues& values, int reg);

struct Configuration {
  int modelCode = 0;
  RegisterValues registers;
};

struct Difference {
  std::string name;  // a setting's name, "model", or "register<N>.other-bits"
  std::string a;     // the word on each side; "-" where that side's model has no such setting
  std::string b;

  bool operator==(const Difference&) const = default;
};

// Every setting whose word differs, in table order (A's settings first,
// then those only B's model has); the model when it differs; and, as
// "register<N>.other-bits", bits that no setting of either model names.
std::vector<Difference> CompareConfigurations(const Configuration& a, const Configuration& b);

}  // namespace orna::settings
