// Register rules: speed/duplex both ways, the port-word rewrite, the
// fixed ports of the 12-port model, monitor packing, factory values.
#include <gtest/gtest.h>

#include "image/register_rules.h"
#include "image/switch_models.h"

namespace orna {
namespace {

// Checks the register rules by calling them with literal words and plain images in memory, so no
// line or device takes part. Port words are decoded to a choice and rewritten from one, monitor
// words are spread over an array of ports and packed back, and factory values are laid over a
// prepared SwitchImage. The last tests look up version texts and switch models by code. The tests
// share no state, so they can run in any order.
TEST(SpeedDuplex, EveryLowBitPatternHasAChoice) {
  // bits 2,1,0 → choice
  const int expected[8] = {1, 0, 3, 0, 2, 0, 4, 0};
  for (std::uint16_t bits = 0; bits < 8; ++bits) {
    EXPECT_EQ(SpeedDuplexChoice(bits), expected[bits]) << bits;
    // Sets bits 4 to 15 and leaves bit 3 clear, so 6 and 0xFFF6 must both give choice 4.
    EXPECT_EQ(SpeedDuplexChoice(static_cast<std::uint16_t>(bits | 0xFFF0)), expected[bits]);
  }
}

// The round trip holds only from choice to bits and back. The other way loses information, because
// the patterns 1, 3, 5 and 7 all read as choice 0.
TEST(SpeedDuplex, ChoiceRoundTripsThroughItsBits) {
  for (int choice = 0; choice < kSpeedDuplexChoices; ++choice) {
    EXPECT_EQ(SpeedDuplexChoice(SpeedDuplexBits(choice)), choice);
  }
}

// The low four bits are replaced as a whole: three for the choice and bit 3 for flow control. For
// 0x0137 with choice 2 and no flow control, 0x0130 stays and 4 is added, giving 0x0134.
TEST(PortWord, RewriteSetsLowBitsAndKeepsTheRest) {
  struct Case {
    std::uint16_t old;
    int choice;
    int flow;
    std::uint16_t written;
  };
  // clang-format off
  const Case cases[] = {
      {0x0137, 2, 0, 0x0134},  // bits 4..15 stay
      {0x0000, 0, 1, 0x0009},  // auto-negotiate with flow control
      {0x0008, 4, 0, 0x0006},
      {0x0000, 3, 0, 0x0002},
      {0x0308, 1, 1, 0x0308},  // 10 half, flow control on, bits 8 and 9 kept
      {0xFFFF, 1, 0, 0xFFF0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(RewritePortWord(c.old, c.choice, c.flow), c.written)
        << std::hex << c.old << " choice " << c.choice;
  }
}

// These choices are numbered apart from the general ones: low bits 2 and 6 are choices 3 and 4 for
// SpeedDuplexChoice, but 0 and 1 here. Other speeds give no value instead of a default.
TEST(PortWord, FixedPortsReadOnlyTheirTwoSpeeds) {
  EXPECT_EQ(FixedPortChoice(0x0002), 0);
  EXPECT_EQ(FixedPortChoice(0x0006), 1);
  EXPECT_EQ(FixedPortChoice(0x000F), 1);  // bit 0 ignored
  EXPECT_EQ(FixedPortChoice(0x0004), std::nullopt);
  EXPECT_EQ(FixedPortChoice(0x0000), std::nullopt);
}

TEST(MonitorChoices, PackAndUnpackTwoBitsPerPort) {
  std::array<std::uint16_t, kPortCount> choices{};
  // The second argument is the array index that receives bits 0 and 1. In 0x9024, bits 2-3 hold 1
  // for index 1 and bits 4-5 hold 2 for index 2; bits 12-13 and 14-15 fill indexes 6 and 7.
  UnpackMonitorChoices(0x9024, 0, choices);  // bits 2, 5, 12, 15
  const std::array<std::uint16_t, 8> expected = {0, 1, 2, 0, 0, 0, 1, 2};
  for (int port = 0; port < 8; ++port) EXPECT_EQ(choices[port], expected[port]) << port;
  EXPECT_EQ(PackMonitorChoices(choices, 0), 0x9024);

  UnpackMonitorChoices(0xC001, 8, choices);
  EXPECT_EQ(choices[8], 1);
  EXPECT_EQ(choices[15], 3) << "a choice of 3 is kept as read";
  EXPECT_EQ(choices[0], 0) << "ports 1..8 untouched";
  EXPECT_EQ(PackMonitorChoices(choices, 8), 0xC001);

  // Gives 1 + (2 << 2) = 9. Indexes 8 and 15 still hold 1 and 3 from the step before, so packing
  // from 0 must also leave the upper half out.
  choices[0] = 1;
  choices[1] = 2;
  for (int p = 2; p < 8; ++p) choices[p] = 0;
  EXPECT_EQ(PackMonitorChoices(choices, 0), 9);
}

TEST(FactoryDefaults, SetTheFactoryValuesAndKeepPortWords) {
  for (std::uint8_t model : {std::uint8_t{15}, std::uint8_t{5}, std::uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(model));
    SwitchImage image;
    image.ModelCode = model;
    // The fields start at values other than the expected ones, so a default that is not applied
    // shows up. PortConfig is the exception: 0x0102 must survive.
    image.PortConfig.fill(0x0102);
    image.PortFlowControl.fill(0);
    image.PortSpeedDuplex.fill(3);
    image.PortMonitorChoice.fill(2);
    ApplyFactoryDefaults(image);
    // Array indexes 10 and 11 are ports 11 and 12. They get choice 1 on model 5 but 0 on models 15
    // and 0, like the other ports.
    const std::uint8_t fixedChoice = model == 5 ? 1 : 0;
    for (int port = 0; port < kPortCount; ++port) {
      EXPECT_EQ(image.PortFlowControl[port], 1);
      EXPECT_EQ(image.PortSpeedDuplex[port], (port == 10 || port == 11) ? fixedChoice : 0);
      EXPECT_EQ(image.PortMonitorChoice[port], 0);
      EXPECT_EQ(image.PortConfig[port], 0x0102);
    }
    EXPECT_EQ(image.RelayControl, 4);
    EXPECT_EQ(image.RelayActivationTime, 1);
    EXPECT_EQ(image.QosConfig, 6);
    EXPECT_EQ(image.AdvancedConfig, 0x81);
  }
}

TEST(SwitchImage, StartsWithTheProgramStartValues) {
  const SwitchImage image;
  for (int port = 0; port < kPortCount; ++port) {
    EXPECT_EQ(image.PortConfig[port], 0x0008);
    EXPECT_EQ(image.PortFlowControl[port], 1);
    EXPECT_EQ(image.PortSpeedDuplex[port], 0);
  }
  EXPECT_EQ(image.SlaveAddress, 1);
  EXPECT_EQ(image.SwitchIdentified, 0);
  EXPECT_EQ(image.ModelCode, 0);
}

// 15 and 20 lie just outside the codes that have a text, so they pin both ends of the range.
TEST(Firmware, VersionTexts) {
  EXPECT_EQ(FirmwareVersionText(16), "1.0");
  EXPECT_EQ(FirmwareVersionText(19), "1.3");
  EXPECT_EQ(FirmwareVersionText(15), "--");
  EXPECT_EQ(FirmwareVersionText(20), "--");
  EXPECT_EQ(FirmwareVersionText(0), "--");
}

}  // namespace
}  // namespace orna

namespace orna {
namespace {

TEST(SwitchModels, EveryCodeNamesItsModel) {
  struct Case {
    int code;
    const SwitchModel* model;
  };
  const Case cases[] = {{15, &kSixteenPortModel},
                        {5, &kTwelvePortModel},
                        {6, &kTwelvePortModel},
                        {7, &kTwelvePortModel},
                        {0, nullptr},
                        {14, nullptr},
                        {16, nullptr},
                        {255, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Compares addresses, not contents: codes 5, 6 and 7 must return the same shared model object.
    EXPECT_EQ(FindSwitchModel(c.code), c.model);
  }
  EXPECT_EQ(kSixteenPortModel.portCount, 16);
  EXPECT_EQ(kTwelvePortModel.portCount, 12);
  // IsFixedPort takes port numbers counted from 1, unlike the array indexes used for the image.
  EXPECT_TRUE(kTwelvePortModel.IsFixedPort(11));
  EXPECT_TRUE(kTwelvePortModel.IsFixedPort(12));
  EXPECT_FALSE(kTwelvePortModel.IsFixedPort(10));
  EXPECT_FALSE(kSixteenPortModel.IsFixedPort(11));
  EXPECT_TRUE(IsFixedPortOfAnyModel(12));
  EXPECT_FALSE(IsFixedPortOfAnyModel(13));
}

}  // namespace
}  // namespace orna
