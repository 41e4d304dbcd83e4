// The port rule of the signal meter, status word by status word.

#include "diagnostics/signal_bars.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orna {
namespace {

using ui::Colour;
constexpr Colour G = Colour::Green;
constexpr Colour R = Colour::Red;
constexpr Colour o = Colour::Default;

struct Case {
  std::uint16_t status;
  bool label;
  std::array<Colour, kSignalBars> bars;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "status 0x" << std::hex << c.status << std::dec;
}

class SignalBarsRule : public testing::TestWithParam<Case> {};

TEST_P(SignalBarsRule, LabelAndBars) {
  const Case& c = GetParam();
  const PortSignal shown = SignalBarsFor(c.status);
  EXPECT_EQ(shown.labelEnabled, c.label);
  EXPECT_EQ(shown.bars, c.bars);
}

INSTANTIATE_TEST_SUITE_P(
    StatusWords, SignalBarsRule,
    // clang-format off
    testing::Values(
        // Link up at 100 Mbps: the code decides, group boundaries on both sides.
        Case{0x06, true, {G, G, G, G}},   // code 0
        Case{0x1E, true, {G, G, G, G}},   // code 3
        Case{0x26, true, {G, G, G, o}},   // code 4
        Case{0x3E, true, {G, G, G, o}},   // code 7
        Case{0x46, true, {G, G, o, o}},   // code 8
        Case{0x5E, true, {G, G, o, o}},   // code 11
        Case{0x66, true, {R, o, o, o}},   // code 12
        Case{0x7E, true, {R, o, o, o}},   // code 15
        // Link up at 10 Mbps: nothing measured, whatever the code.
        Case{0x24, true, {o, o, o, o}},
        Case{0x04, true, {o, o, o, o}},
        Case{0x7C, true, {o, o, o, o}},
        // Link down: code 0 is blank, any other code still shows.
        Case{0x00, false, {o, o, o, o}},
        Case{0x02, false, {o, o, o, o}},
        Case{0x22, false, {G, G, G, o}},
        Case{0x08, false, {G, G, G, G}},
        Case{0x60, false, {R, o, o, o}},
        // Full duplex, the fault bit and the high byte play no part.
        Case{0x07, true, {G, G, G, G}},
        Case{0x86, true, {G, G, G, G}},
        Case{0xFF66, true, {R, o, o, o}},
        Case{0xFF00, false, {o, o, o, o}}));

}  // namespace
   // clang-format on
}  // namespace orna
