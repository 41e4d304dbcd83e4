#include "config_file/config_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace orna {
namespace {

ConfigFileRecord SixteenPortRecord() {
  ConfigFileRecord r;
  r.ModelCode = 15;
  r.FirmwareCode = 18;
  for (int port = 0; port < kPortCount; ++port) {
    r.PortConfig[port] = static_cast<std::uint16_t>(0x0A00 + 0x11 * port);
  }
  r.PortMonitorLow = 0x1234;
  r.PortMonitorHigh = 0x5678;
  r.QosConfig = 0x9ABC;
  r.AdvancedConfig = 0xDEF0;
  r.RelayControl = 0x0005;
  r.RelayActivationTime = 0x03E7;
  r.SlaveAddress = 0xF7;
  return r;
}

ConfigFileRecord TwelvePortRecord(std::uint8_t model) {
  ConfigFileRecord r;
  r.ModelCode = model;
  r.FirmwareCode = 16;
  r.PortConfig.fill(0x0009);
  r.PortConfig[10] = 0x000E;
  r.PortConfig[11] = 0x0002;
  r.RelayControl = 0x0007;
  r.RelayActivationTime = 1;
  r.QosConfig = 6;
  r.AdvancedConfig = 0x81;
  r.SlaveAddress = 1;
  return r;
}

ConfigFileRecord WithReserved(ConfigFileRecord r) {
  r.reserved.afterMagic = {1, 2, 3, 4, 5, 6, 7, 8};
  r.reserved.afterFirmware = 0xAA;
  r.reserved.last = 0x55;
  return r;
}

ConfigFileRecord AllOnes() {
  ConfigFileRecord r;
  r.ModelCode = r.FirmwareCode = r.SlaveAddress = 0xFF;
  r.PortConfig.fill(0xFFFF);
  r.PortMonitorLow = r.PortMonitorHigh = r.QosConfig = r.AdvancedConfig = 0xFFFF;
  r.RelayControl = r.RelayActivationTime = 0xFFFF;
  return WithReserved(r);
}

std::uint16_t At16(const ConfigFileBytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

TEST(ConfigFileRecord, EncodesEachFieldAtItsOffsetLowByteFirst) {
  const ConfigFileRecord r = WithReserved(SixteenPortRecord());
  const ConfigFileBytes bytes = Encode(r);

  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "ORNA Config File");
  EXPECT_EQ(bytes[16], 0);
  struct Field {
    std::size_t offset;
    std::uint16_t value;
  };
  const Field words[] = {
      {28, 0x0A00}, {30, 0x0A11}, {58, 0x0AFF},  // registers 1, 2 and 16
      {60, 0x1234}, {62, 0x5678}, {64, 0x9ABC}, {66, 0xDEF0}, {68, 0x0005}, {70, 0x03E7},
  };
  for (const Field& f : words) {
    EXPECT_EQ(bytes[f.offset], f.value & 0xFF) << "offset " << f.offset;
    EXPECT_EQ(bytes[f.offset + 1], f.value >> 8) << "offset " << f.offset;
  }
  const Field singles[] = {{25, 15},   {26, 18}, {27, 0xAA}, {72, 0xF7},
                           {73, 0x55}, {17, 1},  {24, 8}};
  for (const Field& f : singles) EXPECT_EQ(bytes[f.offset], f.value) << "offset " << f.offset;
}

TEST(ConfigFileRecord, DecodeGivesBackWhatEncodeWrote) {
  const ConfigFileRecord cases[] = {ConfigFileRecord{},
                                    SixteenPortRecord(),
                                    TwelvePortRecord(5),
                                    TwelvePortRecord(7),
                                    WithReserved(TwelvePortRecord(6)),
                                    AllOnes()};
  for (const ConfigFileRecord& r : cases) {
    const auto decoded = Decode(Encode(r));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, r) << "model " << int(r.ModelCode);
  }
}

TEST(ConfigFileRecord, AReadFileIsWrittenBackByteForByte) {
  // Every byte after the magic differs, so a field or reserved byte that is
  // dropped or moved shows.
  ConfigFileBytes file{};
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::string_view magic = "ORNA Config File";
  std::copy(magic.begin(), magic.end(), file.begin());
  file[16] = 0;

  const auto record = Decode(file);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(Encode(*record), file);
  EXPECT_EQ(At16(file, 68), record->RelayControl);  // bit 3 and up kept when read
}

TEST(ConfigFileRecord, RefusesShortFilesAndABrokenMagic) {
  const ConfigFileBytes good = Encode(SixteenPortRecord());
  auto changed = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes(good.begin(), good.end());
    bytes[offset] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case refused[] = {
      {"empty", {}},
      {"73 bytes", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"magic only", std::vector<std::uint8_t>(good.begin(), good.begin() + 17)},
      {"no zero byte after the magic", changed(16, ' ')},
      {"lower-case first letter", changed(0, 'o')},
      {"last magic letter differs", changed(15, 'E')},
  };
  for (const Case& c : refused) EXPECT_FALSE(Decode(c.bytes).has_value()) << c.what;

  std::vector<std::uint8_t> longer(good.begin(), good.end());
  longer.push_back(0x42);
  EXPECT_EQ(Decode(longer), Decode(good)) << "bytes after the record are not read";
}

struct PortCase {
  std::uint8_t model;
  int port;  // index 0..15
  std::uint16_t word;
  int choice;
  int flowControl;
};

TEST(ConfigFileApply, PortWordsGiveSpeedDuplexAndFlowControl) {
  // clang-format off
  const PortCase cases[] = {
      {15, 4, 0x000E, 4, 1}, {15, 4, 0x0009, 0, 1}, {15, 0, 0x0000, 1, 0},
      {15, 0, 0x0004, 2, 0}, {15, 0, 0x0002, 3, 0}, {15, 0, 0x0F06, 4, 0},
      // The 16-port model has no fixed ports.
      {15, 10, 0x0002, 3, 0}, {15, 11, 0x0007, 0, 0},
      // 12-port model, ports 11 and 12: bits 2,1 = 01 gives 0, 11 gives 1,
      // even with bit 0 set; anything else keeps the ordinary result.
      {5, 10, 0x0002, 0, 0}, {6, 11, 0x000E, 1, 1}, {7, 10, 0x0003, 0, 0},
      {7, 11, 0x0007, 1, 0}, {5, 10, 0x0004, 2, 0}, {5, 11, 0x0001, 0, 0},
      {5, 11, 0x0008, 1, 1},
      // ...and its other ports decode as usual.
      {5, 9, 0x0002, 3, 0}, {5, 12, 0x0006, 4, 0},
  };
  // clang-format on
  for (const PortCase& c : cases) {
    ConfigFileRecord r;
    r.ModelCode = c.model;
    r.PortConfig[c.port] = c.word;
    SwitchImage image;
    ApplyToImage(r, image);
    EXPECT_EQ(image.PortSpeedDuplex[c.port], c.choice)
        << "model " << int(c.model) << " port " << c.port + 1 << " word " << c.word;
    EXPECT_EQ(image.PortFlowControl[c.port], c.flowControl)
        << "model " << int(c.model) << " port " << c.port + 1 << " word " << c.word;
  }
}

TEST(ConfigFileApply, StoresTheFileAndWhatADownloadSends) {
  ConfigFileRecord r = TwelvePortRecord(6);
  r.RelayControl = 0x001D;     // command bits 3 and 4 set in the file
  r.PortMonitorLow = 0x9024;   // bits 2, 5, 12, 15
  r.PortMonitorHigh = 0x0006;  // ports 9 and 10: 2 and 1
  r.SlaveAddress = 33;

  SwitchImage image;
  image.ModelCode = 15;
  image.FirmwareCode = 17;
  image.PortStatus.fill(0x0087);
  const SwitchImage before = image;
  ApplyToImage(r, image);

  EXPECT_EQ(image.PortConfig, r.PortConfig);
  EXPECT_EQ(image.RelayControl, 0x001D);
  EXPECT_EQ(image.RelayActivationTime, 1);
  EXPECT_EQ(image.QosConfig, 6);
  EXPECT_EQ(image.AdvancedConfig, 0x81);
  EXPECT_EQ(image.SlaveAddress, 33);
  EXPECT_EQ(image.PortMonitorPacked, (std::array<std::uint16_t, 2>{0x9024, 0x0006}));
  EXPECT_EQ(image.MonitorBlockOut, (std::array<std::uint16_t, 4>{0x0005, 1, 0x9024, 0x0006}));
  EXPECT_EQ(image.QosAdvancedBlockOut, (std::array<std::uint16_t, 2>{6, 0x81}));
  EXPECT_EQ(image.PortMonitorChoice, (std::array<std::uint16_t, kPortCount>{
                                         0, 1, 2, 0, 0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0, 0}));
  // The switch last identified stays as it was.
  EXPECT_EQ(image.ModelCode, before.ModelCode);
  EXPECT_EQ(image.FirmwareCode, before.FirmwareCode);
  EXPECT_EQ(image.PortStatus, before.PortStatus);
}

TEST(ConfigFileFromImage, TakesTheCurrentMonitorChoicesAndTheSettingsBitsOfTheRelay) {
  SwitchImage image;
  image.ModelCode = 5;
  image.FirmwareCode = 19;
  image.PortConfig[3] = 0x1234;
  image.PortMonitorChoice = {1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 2};
  image.PortMonitorPacked = {0x1111, 0x2222};  // stale; must not be saved
  image.RelayControl = 0x001E;
  image.RelayActivationTime = 30;
  image.QosConfig = 0x47;
  image.AdvancedConfig = 0x61;
  image.SlaveAddress = 9;
  const ConfigFileReserved reserved{{9, 8, 7, 6, 5, 4, 3, 2}, 1, 0};

  const ConfigFileRecord r = FromImage(image, reserved);
  EXPECT_EQ(r.ModelCode, 5);
  EXPECT_EQ(r.FirmwareCode, 19);
  EXPECT_EQ(r.PortConfig, image.PortConfig);
  EXPECT_EQ(r.PortMonitorLow, 0x8009);
  EXPECT_EQ(r.PortMonitorHigh, 0x9000);
  EXPECT_EQ(r.RelayControl, 0x0006);
  EXPECT_EQ(r.RelayActivationTime, 30);
  EXPECT_EQ(r.QosConfig, 0x47);
  EXPECT_EQ(r.AdvancedConfig, 0x61);
  EXPECT_EQ(r.SlaveAddress, 9);
  EXPECT_EQ(r.reserved, reserved);
}

TEST(ConfigFileFromImage, ASavedImageOpensWithTheSameSettingsButNotTheFirmware) {
  SwitchImage saved;
  saved.ModelCode = 15;
  saved.FirmwareCode = 18;
  for (int port = 0; port < kPortCount; ++port) {
    saved.PortConfig[port] = static_cast<std::uint16_t>(0x0100 * port + port % 8);
    saved.PortMonitorChoice[port] = static_cast<std::uint16_t>(port % 3);
  }
  saved.RelayControl = 0x0015;
  saved.RelayActivationTime = 999;
  saved.QosConfig = 0x7F;
  saved.AdvancedConfig = 0xFF;
  saved.SlaveAddress = 247;

  const auto record = Decode(Encode(FromImage(saved, {})));
  ASSERT_TRUE(record.has_value());
  SwitchImage opened;
  ApplyToImage(*record, opened);

  EXPECT_EQ(opened.PortConfig, saved.PortConfig);
  EXPECT_EQ(opened.PortMonitorChoice, saved.PortMonitorChoice);
  EXPECT_EQ(opened.RelayControl, 0x0005);
  EXPECT_EQ(opened.RelayActivationTime, 999);
  EXPECT_EQ(opened.QosConfig, 0x7F);
  EXPECT_EQ(opened.AdvancedConfig, 0xFF);
  EXPECT_EQ(opened.SlaveAddress, 247);
  EXPECT_EQ(record->ModelCode, 15);
  EXPECT_EQ(opened.FirmwareCode, 0);
}

}  // namespace
}  // namespace orna
