#include "simulator/port_scenario.h"

#include "link/whole_number.h"

namespace orna::switchsim {

std::uint16_t StatusWord(const PortScenario& s) {
  std::uint16_t word =
      static_cast<std::uint16_t>((s.signalCode << kStatusSignalShift) & kStatusSignalMask);
  if (s.link) word |= kStatusLink;
  if (s.speed100) word |= kStatus100Mbps;
  if (s.fullDuplex) word |= kStatusFullDuplex;
  if (s.fault) word |= kStatusFault;
  return word;
}

namespace {

struct FlagWord {
  std::string_view word;
  bool PortScenario::*field;
  bool value;
};

constexpr FlagWord kFlagWords[] = {
    {"up", &PortScenario::link, true},         {"down", &PortScenario::link, false},
    {"100", &PortScenario::speed100, true},    {"10", &PortScenario::speed100, false},
    {"full", &PortScenario::fullDuplex, true}, {"half", &PortScenario::fullDuplex, false},
    {"fault", &PortScenario::fault, true},
};

bool ApplyWord(std::string_view word, PortScenario& s, std::string& error) {
  for (const FlagWord& flag : kFlagWords) {
    if (word == flag.word) {
      s.*flag.field = flag.value;
      return true;
    }
  }
  constexpr std::string_view kCodePrefix = "code=";
  if (word.starts_with(kCodePrefix)) {
    if (const auto code = ParseWholeNumber(word.substr(kCodePrefix.size()), 0, 15)) {
      s.signalCode = *code;
      return true;
    }
    error = "signal code must be 0..15: '" + std::string(word) + "'";
    return false;
  }
  error = "unknown port word '" + std::string(word) +
          "' (use up, down, 10, 100, half, full, code=K, fault)";
  return false;
}

}  // namespace

bool ParsePortScenario(std::string_view words, PortScenario& scenario, std::string& error) {
  PortScenario parsed;
  if (words.empty()) {
    error = "empty port description";
    return false;
  }
  while (true) {
    std::size_t comma = words.find(',');
    if (!ApplyWord(words.substr(0, comma), parsed, error)) return false;
    if (comma == std::string_view::npos) break;
    words.remove_prefix(comma + 1);
  }
  scenario = parsed;
  return true;
}

}  // namespace orna::switchsim
