// The settings vocabulary: every setting the dialogs show, on each model,
// read from register values and parsed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "settings/settings_compare.h"
#include "settings/settings_table.h"

namespace orna::settings {
namespace {

constexpr int k16 = 15;
constexpr int k12 = 5;

std::string Word(int model, const std::string& name, std::uint16_t value) {
  const Setting* setting = FindSetting(model, name);
  EXPECT_NE(setting, nullptr) << name;
  return setting == nullptr ? "" : ReadSetting(*setting, value).word;
}

TEST(SettingsTable, EachModelNamesItsOwnSettingsOnce) {
  struct Case {
    int model;
    std::size_t count;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // clang-format off
  const Case cases[] = {
      {k16, 16 * 3 + 4 + 4 + 3 + 5 + 1,
       {"port16.speed", "port16.monitor", "trunk.group4", "vlan.mode", "qos.802-1p", "address"},
       {"port17.speed", "trunk.group5"}},
      {k12, 12 * 3 + 4 + 2 + 3 + 5 + 1,
       {"port12.speed", "port12.flow-control", "port12.monitor", "trunk.group2", "relay.time"},
       {"port13.speed", "port13.monitor", "trunk.group3"}},
      {42, 0, {}, {"port1.speed", "address"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::vector<Setting>& table = SettingsTable(c.model);
    EXPECT_EQ(table.size(), c.count);
    std::set<std::string> names;
    for (const Setting& setting : table)
      EXPECT_TRUE(names.insert(setting.name).second) << setting.name;
    for (const std::string& name : c.present)
      EXPECT_NE(FindSetting(c.model, name), nullptr) << name;
    for (const std::string& name : c.absent) EXPECT_EQ(FindSetting(c.model, name), nullptr) << name;
  }
  EXPECT_EQ(ModelName(k16), "ORNA16");
  EXPECT_EQ(ModelName(7), "ORNA12");
  EXPECT_EQ(ModelName(0), "");
}

TEST(SettingsTable, RegistersReadAsTheDialogsShowThem) {
  struct Case {
    int model;
    const char* name;
    std::uint16_t value;
    const char* word;
  };
  const Case cases[] = {
      {k16, "port5.speed", 0x000E, "100-full"},
      {k16, "port5.flow-control", 0x000E, "on"},
      {k16, "port5.speed", 0x0009, "auto"},
      {k16, "port5.speed", 0x0007, "auto"},  // bit 0 wins over bits 1 and 2
      {k16, "port5.speed", 0x0104, "10-full"},
      {k16, "port5.flow-control", 0x0104, "off"},
      {k16, "port11.speed", 0x0004, "10-full"},
      {k12, "port11.speed", 0x0002, "100-half"},
      {k12, "port11.speed", 0x0006, "100-full"},
      {k12, "port11.speed", 0x0007, "100-full"},  // bit 0 not looked at
      {k12, "port12.speed", 0x0004, "other:0x4"},
      {k16, "port1.monitor", 0x9024, "ignore"},
      {k16, "port2.monitor", 0x9024, "no-link"},
      {k16, "port3.monitor", 0x9024, "link-present"},
      {k16, "port7.monitor", 0x9024, "no-link"},
      {k16, "port8.monitor", 0x9024, "link-present"},
      {k16, "port9.monitor", 0x0003, "other:0x3"},
      {k16, "port16.monitor", 0x8000, "link-present"},
      {k16, "relay.on-fault", 0x0005, "make"},
      {k16, "relay.reset", 0x0005, "automatic"},
      {k16, "relay.monitoring", 0x0005, "on"},
      {k16, "relay.time", 999, "999"},
      {k16, "relay.time", 0, "0"},  // shown as held, though no dialog would write it
      {k16, "qos.802-1p", 0x0047, "on"},
      {k16, "qos.round-robin", 0x0047, "high-first"},
      {k16, "qos.port-priority", 0x0047, "off"},
      {k16, "qos.diffserv", 0x0047, "off"},
      {k16, "qos.auto-off-flow-control", 0x0047, "on"},
      {k16, "qos.port-priority", 0x0010, "ports-1-4"},
      {k16, "storm-control", 0x0061, "on"},
      {k16, "trunk.group1", 0x0061, "off"},
      {k16, "vlan.mode", 0x0061, "15-vlans"},
      {k16, "vlan.mode", 0x0021, "14-vlans"},
      {k16, "vlan.mode", 0x0041, "none"},  // bit 6 means nothing without bit 5
      {k16, "backpressure", 0x0061, "off"},
      {k16, "trunk.group4", 0x0010, "on"},
      {k12, "vlan.mode", 0x0060, "11-vlans"},
      {k12, "vlan.mode", 0x0020, "other:0x1"},
      {k12, "trunk.group2", 0x0004, "on"},
      {k16, "address", 0x00F7, "247"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
    EXPECT_EQ(Word(c.model, c.name, c.value), c.word);
  }
  const Setting* speed = FindSetting(k16, "port1.speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(ReadSetting(*speed, 0x0002).text, "100Mbps Half Duplex");
  EXPECT_FALSE(ReadSetting(*FindSetting(k12, "port11.speed"), 0x0000).known);
}

TEST(SettingsTable, EveryWordParsesBackToItself) {
  for (int model : {k16, k12}) {
    for (const Setting& setting : SettingsTable(model)) {
      SCOPED_TRACE(setting.name + " on model " + std::to_string(model));
      std::vector<std::string> words;
      for (const Choice& choice : setting.choices) words.emplace_back(choice.word);
      if (setting.kind == SettingKind::Number)
        words = {std::to_string(setting.low), std::to_string(setting.high)};
      for (const std::string& word : words) {
        std::string error;
        const auto value = ParseSetting(setting, word, error);
        if (setting.fixed) {
          EXPECT_FALSE(value.has_value());
          EXPECT_EQ(error, setting.name + " is fixed on this model and cannot be set");
          continue;
        }
        ASSERT_TRUE(value.has_value()) << error;
        // From any register value, and leaving the bits of other settings alone.
        for (const std::uint16_t start :
             {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}, std::uint16_t{0x5A5A}}) {
          const std::uint16_t written = ApplySetting(start, *value);
          EXPECT_EQ(ReadSetting(setting, written).word, word);
          EXPECT_EQ(written & ~setting.mask, start & ~setting.mask);
        }
      }
    }
  }
}

TEST(SettingsTable, ParsingAppliesTheDialogsRules) {
  std::string error;
  const Setting& speed = *FindSetting(k16, "port3.speed");
  const Setting& flow = *FindSetting(k16, "port3.flow-control");
  // Rewriting a port word keeps bits 4..15: 0x137 with "10Mbps Full Duplex", no flow control.
  std::uint16_t word = ApplySetting(0x0137, *ParseSetting(speed, "10-full", error));
  word = ApplySetting(word, *ParseSetting(flow, "off", error));
  EXPECT_EQ(word, 0x0134);
  // "None" clears bit 5 only.
  EXPECT_EQ(ApplySetting(0x0060, *ParseSetting(*FindSetting(k16, "vlan.mode"), "none", error)),
            0x0040);
  // "14 VLANs" clears bit 6.
  EXPECT_EQ(ApplySetting(0x0040, *ParseSetting(*FindSetting(k16, "vlan.mode"), "14-vlans", error)),
            0x0020);
  // "8 : 1" from code 3 is code 2.
  EXPECT_EQ(ApplySetting(0x0006, *ParseSetting(*FindSetting(k16, "qos.round-robin"), "8-1", error)),
            0x0004);
  EXPECT_EQ(ApplySetting(0x0000, *ParseSetting(*FindSetting(k16, "relay.time"), "30", error)), 30);
  EXPECT_EQ(ApplySetting(0xFF00, *ParseSetting(*FindSetting(k16, "address"), "17", error)), 0xFF11);
}

TEST(SettingsTable, WordsThatDoNotFitAreRefusedWithWhatFits) {
  struct Case {
    int model;
    const char* name;
    const char* word;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {k16, "port1.speed", "fast", "port1.speed takes auto, 10-half, 10-full, 100-half, 100-full, not 'fast'"},
      {k16, "port1.speed", "AUTO", "port1.speed takes auto, 10-half, 10-full, 100-half, 100-full, not 'AUTO'"},
      {k16, "relay.time", "0", "relay.time takes 1 to 999 (secs), not '0'"},
      {k16, "relay.time", "1000", "relay.time takes 1 to 999 (secs), not '1000'"},
      {k16, "relay.time", "", "relay.time takes 1 to 999 (secs), not ''"},
      {k16, "relay.time", "12s", "relay.time takes 1 to 999 (secs), not '12s'"},
      {k16, "address", "248", "address takes 1 to 247, not '248'"},
      {k12, "vlan.mode", "15-vlans", "vlan.mode takes none, 11-vlans, not '15-vlans'"},
      {k12, "port11.speed", "100-full", "port11.speed is fixed on this model and cannot be set"},
      {k12, "port12.flow-control", "off", "port12.flow-control is fixed on this model and cannot be set"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::string error;
    EXPECT_FALSE(ParseSetting(*FindSetting(c.model, c.name), c.word, error).has_value());
    EXPECT_EQ(error, c.error);
  }
}

TEST(SettingsTable, BitsNoSettingNames) {
  EXPECT_EQ(UncoveredBits(k16, 1), 0xFFF0);
  EXPECT_EQ(UncoveredBits(k12, 11), 0xFFF0);
  EXPECT_EQ(UncoveredBits(k12, 13), 0xFFFF);  // no port 13
  EXPECT_EQ(UncoveredBits(k16, 132), 0xFFF8);
  EXPECT_EQ(UncoveredBits(k16, 133), 0x0000);
  EXPECT_EQ(UncoveredBits(k12, 134), 0x0000);
  EXPECT_EQ(UncoveredBits(k12, 135), 0xFF00);  // ports 13..16
  EXPECT_EQ(UncoveredBits(k16, 150), 0xFF80);
  EXPECT_EQ(UncoveredBits(k16, 151), 0xFF00);
  EXPECT_EQ(UncoveredBits(k12, 151), 0xFF18);  // trunk groups 3 and 4
}

TEST(SettingsCompare, ModelsSettingsAndUnnamedBits) {
  Configuration sixteen{k16, {{1, 0x0009}, {13, 0x0009}, {135, 0x0000}, {151, 0x0081}, {152, 1}}};
  Configuration twelve{k12, {{1, 0x0009}, {13, 0x0006}, {135, 0x0300}, {151, 0x0099}, {152, 1}}};
  EXPECT_TRUE(CompareConfigurations(sixteen, sixteen).empty());

  const std::vector<Difference> differences = CompareConfigurations(sixteen, twelve);
  auto has = [&](const Difference& d) {
    return std::find(differences.begin(), differences.end(), d) != differences.end();
  };
  EXPECT_EQ(differences.front(),
            (Difference{"model", "ORNA16 (model code 15)", "ORNA12 (model code 5)"}));
  EXPECT_TRUE(has({"port13.speed", "auto", "-"}));
  EXPECT_TRUE(has({"port13.monitor", "ignore", "-"}));
  EXPECT_TRUE(has({"trunk.group3", "off", "-"}));
  EXPECT_TRUE(has({"trunk.group4", "off", "-"}));
  EXPECT_TRUE(has({"port13.speed", "auto", "-"}));
  // Settings equal on both sides are not listed.
  EXPECT_TRUE(std::none_of(differences.begin(), differences.end(), [](const Difference& d) {
    return d.name == "port1.speed" || d.name == "address";
  }));
  // Bits neither model names are still compared; bits one model names are its settings'.
  EXPECT_FALSE(has({"register13.other-bits", "0x0009", "0x0006"}));
  Configuration other = sixteen;
  other.registers[1] = 0x0209;
  EXPECT_EQ(CompareConfigurations(sixteen, other),
            (std::vector<Difference>{{"register1.other-bits", "0x0000", "0x0200"}}));
}

}  // namespace
}  // namespace orna::settings
