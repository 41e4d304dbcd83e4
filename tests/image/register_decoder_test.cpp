// The decoder: image fields from register values, the main window's lamps,
// texts and fault cells, identification, and the write acknowledgements.
#include <gtest/gtest.h>

#include "resources/status_indicators.h"
#include "session/window_decoder.h"
#include "tests/support/ui_sim/recording_window.h"

namespace orna {
namespace {

class DecoderTest : public ::testing::Test {
 protected:
  SwitchImage image;
  ui::sim::RecordingWindow window;
  WindowDecoder decoder{image, window};
};

TEST_F(DecoderTest, PortConfigGivesChoiceAndFlowControl) {
  struct Case {
    std::uint8_t model;
    int reg;
    std::uint16_t value;
    std::uint8_t startChoice;
    std::uint8_t choice;
    std::uint8_t flow;
  };
  const Case cases[] = {
      {15, 5, 0x000E, 0, 4, 1},
      {15, 5, 0x0009, 3, 0, 1},
      {15, 11, 0x0004, 0, 2, 0},  // the 16-port model decodes port 11 by the table
      {5, 11, 0x0002, 4, 0, 0},
      {6, 11, 0x0006, 0, 1, 0},
      {7, 12, 0x0004, 3, 3, 0},  // no two-entry match: unchanged
      {7, 12, 0x000F, 0, 1, 1},
      {0, 12, 0x0006, 3, 3, 0},  // unknown model: unchanged, flow control still stored
      {0, 10, 0x0006, 0, 4, 0},  // other ports decode whatever the model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " reg " << c.reg);
    image.ModelCode = c.model;
    image.PortSpeedDuplex[c.reg - 1] = c.startChoice;
    decoder.DecodeRegister(c.reg, c.value);
    EXPECT_EQ(image.PortConfig[c.reg - 1], c.value);
    EXPECT_EQ(image.PortSpeedDuplex[c.reg - 1], c.choice);
    EXPECT_EQ(image.PortFlowControl[c.reg - 1], c.flow);
  }
}

TEST_F(DecoderTest, SettingsRegistersGoToTheirFields) {
  decoder.DecodeRegister(132, 0x0016);
  decoder.DecodeRegister(133, 999);
  decoder.DecodeRegister(134, 0x9024);
  decoder.DecodeRegister(135, 0x0003);
  decoder.DecodeRegister(150, 0x0047);
  decoder.DecodeRegister(151, 0x0061);
  EXPECT_EQ(image.RelayControl, 0x0016);
  EXPECT_EQ(image.RelayActivationTime, 999);
  const std::array<std::uint16_t, kPortCount> choices = {0, 1, 2, 0, 0, 0, 1, 2,
                                                         3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(image.PortMonitorChoice, choices);
  EXPECT_EQ(image.QosConfig, 0x0047);
  EXPECT_EQ(image.AdvancedConfig, 0x0061);
  EXPECT_EQ(image.PortMonitorPacked[0], 0) << "reading the switch leaves the packed copy";
}

TEST_F(DecoderTest, PortStatusShowsLampTextAndFault) {
  struct Case {
    int port;
    std::uint16_t word;
    int lamp;
    const char* text;
    bool fault;
  };
  const Case cases[] = {
      {3, 0x0006, kBitmapLampGreen, "100Mbps Half Duplex", false},
      {7, 0x0087, kBitmapLampGreen, "100Mbps Full Duplex", true},
      {1, 0x0004, kBitmapLampYellow, "10Mbps Half Duplex", false},
      {2, 0x0005, kBitmapLampYellow, "10Mbps Full Duplex", false},
      {16, 0x0080, kBitmapLampBlack, "No Link", true},
      {9, 0x0003, kBitmapLampBlack, "No Link", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const PortIndicatorIds& ids = kPortIndicators[c.port - 1];
    window.SetText(ids.faultCell, "untouched");
    decoder.DecodeRegister(1000 + c.port, c.word);
    EXPECT_EQ(image.PortStatus[c.port - 1], c.word);
    EXPECT_EQ(window.Control(ids.lamp).bitmap, c.lamp);
    EXPECT_EQ(window.Text(ids.statusText), c.text);
    EXPECT_EQ(window.Text(ids.faultCell), c.fault ? "" : "untouched");
    EXPECT_EQ(window.Control(ids.faultCell).background,
              c.fault ? ui::Colour::Red : ui::Colour::Default);
  }
}

TEST_F(DecoderTest, FaultStaysMarkedWhenTheFaultBitGoes) {
  const int cell = kPortIndicators[4].faultCell;
  decoder.DecodeRegister(1005, 0x0086);
  decoder.DecodeRegister(1005, 0x0006);
  EXPECT_EQ(window.Control(cell).background, ui::Colour::Red);
}

TEST_F(DecoderTest, TrunkAndRelayLamps) {
  decoder.DecodeRegister(1129, 0x0005);
  EXPECT_EQ(window.Control(1044).bitmap, kBitmapLampGreen);
  EXPECT_EQ(window.Control(1045).bitmap, kBitmapLampBlack);
  EXPECT_EQ(window.Control(1046).bitmap, kBitmapLampGreen);
  EXPECT_EQ(window.Control(1047).bitmap, kBitmapLampBlack);

  decoder.DecodeRegister(1130, 0x0001);
  EXPECT_EQ(window.Control(kRelayLamp).bitmap, kBitmapLampYellow);
  EXPECT_EQ(window.Text(kRelayText), "Active");
  decoder.DecodeRegister(1130, 0x0002);  // only bit 0 counts
  EXPECT_EQ(window.Control(kRelayLamp).bitmap, kBitmapLampBlack);
  EXPECT_EQ(window.Text(kRelayText), "Inactive");
}

TEST_F(DecoderTest, IdentificationNeedsAllFourLetters) {
  struct Case {
    std::uint16_t first;
    std::uint16_t second;
    std::uint8_t identified;
  };
  const Case cases[] = {
      {0x4F52, 0x4E41, 1},
      {0x4F52, 0x4E42, 0},
      {0x4F53, 0x4E41, 0},
      {0x524F, 0x414E, 0},  // letters swapped within the registers
  };
  for (const Case& c : cases) {
    image.SwitchIdentified = 0;
    decoder.DecodeRegister(1131, c.first);
    decoder.DecodeRegister(1132, c.second);
    EXPECT_EQ(image.SwitchIdentified, c.identified) << std::hex << c.first << " " << c.second;
  }
}

TEST_F(DecoderTest, ModelAndFirmwareTakeTheLowByte) {
  decoder.DecodeRegister(1133, 0x010F);
  decoder.DecodeRegister(1134, 0x2213);
  EXPECT_EQ(image.ModelCode, 15);
  EXPECT_EQ(image.FirmwareCode, 19);
}

TEST_F(DecoderTest, UnknownRegistersChangeNothing) {
  const SwitchImage before = image;
  decoder.DecodeRegister(140, 0xFFFF);
  decoder.DecodeRegister(17, 0xFFFF);
  decoder.DecodeRegister(1017, 0xFFFF);
  EXPECT_TRUE(before == image);
}

TEST_F(DecoderTest, AddressFollowsOnlyAMatchingEcho) {
  image.SlaveAddress = 1;
  image.RequestedSlaveAddress = 12;
  decoder.OnWriteAcknowledged(152, 13);
  EXPECT_EQ(image.SlaveAddress, 1);
  decoder.OnWriteAcknowledged(152, 12);
  EXPECT_EQ(image.SlaveAddress, 12);
}

TEST_F(DecoderTest, SaveEchoShowsTheMessage) {
  decoder.OnWriteAcknowledged(154, 0);
  EXPECT_TRUE(window.Boxes().empty());
  window.ExpectBox(ui::IDOK);
  decoder.OnWriteAcknowledged(154, 1);
  ASSERT_EQ(window.Boxes().size(), 1U);
  EXPECT_EQ(window.Boxes()[0].text, "Settings downloaded to the switch.");
  EXPECT_EQ(window.Boxes()[0].caption, "Non-Volatile Memory Update");
  EXPECT_EQ(window.Boxes()[0].buttons, ui::Buttons::Ok);
  EXPECT_EQ(window.Boxes()[0].icon, ui::Icon::None);
  EXPECT_TRUE(window.UnexpectedBoxes().empty());
}

TEST_F(DecoderTest, FactoryEchoResetsTheImageOnTheTwelvePortModel) {
  image.ModelCode = 6;
  image.PortSpeedDuplex.fill(2);
  image.AdvancedConfig = 0x1E;
  decoder.OnWriteAcknowledged(155, 0);
  EXPECT_EQ(image.AdvancedConfig, 0x1E);
  decoder.OnWriteAcknowledged(155, 1);
  EXPECT_EQ(image.AdvancedConfig, 0x81);
  for (int port = 0; port < kPortCount; ++port) {
    EXPECT_EQ(image.PortSpeedDuplex[port], (port == 10 || port == 11) ? 1 : 0) << port;
  }
}

TEST_F(DecoderTest, OtherEchoesDoNothing) {
  const SwitchImage before = image;
  for (int reg : {132, 150, 151, 153}) decoder.OnWriteAcknowledged(reg, 1);
  EXPECT_TRUE(before == image);
  EXPECT_TRUE(window.Boxes().empty());
}

}  // namespace
}  // namespace orna

namespace orna {
namespace {

// The command line decodes with no window at all: everything lands in the
// image, and acknowledgements that a window would show do nothing more.
TEST(DecoderWithoutWindow, StatusAndSettingsLandInTheImage) {
  SwitchImage image;
  RegisterDecoder decoder(image);
  decoder.DecodeRegister(1003, 0x0087);
  decoder.DecodeRegister(1129, 0x0005);
  decoder.DecodeRegister(1130, 0x0001);
  decoder.DecodeRegister(132, 0x0006);
  decoder.DecodeRegister(1133, 0x010F);
  decoder.OnWriteAcknowledged(154, 1);
  EXPECT_EQ(image.PortStatus[2], 0x0087);
  EXPECT_EQ(image.TrunkStatus, 0x0005);
  EXPECT_EQ(image.RelayStatus, 0x0001);
  EXPECT_EQ(image.RelayControl, 0x0006);
  EXPECT_EQ(image.ModelCode, 15);
  decoder.OnWriteAcknowledged(155, 1);
  EXPECT_EQ(image.RelayControl, 4) << "factory values applied";
}

}  // namespace
}  // namespace orna
