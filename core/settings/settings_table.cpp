#include "settings/settings_table.h"

#include <algorithm>
#include <string>

#include "image/register_map.h"
#include "image/register_rules.h"
#include "link/whole_number.h"

namespace orna::settings {
namespace {

constexpr int kFirstFixedPort = 11;  // ports 11 and 12 of the 12-port model
constexpr int kPortsPerMonitorRegister = 8;
constexpr int kPortsPerTrunkGroup = 4;
constexpr std::uint16_t kSpeedBits = kPortAutoNegotiate | kPort100Mbps | kPortFullDuplex;
constexpr std::uint16_t kSpeedDuplexBits = kPort100Mbps | kPortFullDuplex;

constexpr std::uint16_t kAddressMask = 0x00FF;
constexpr int kShortestRelayTime = 1;
constexpr int kLongestRelayTime = 999;

std::vector<Choice> SpeedChoices() {
  std::vector<Choice> choices;
  constexpr std::string_view kWords[kSpeedDuplexChoices] = {"auto", "10-half", "10-full",
                                                            "100-half", "100-full"};
  for (int choice = 0; choice < kSpeedDuplexChoices; ++choice) {
    // Bit 0 alone means auto-negotiation, whatever bits 1 and 2 hold.
    const std::uint16_t match = choice == 0 ? kPortAutoNegotiate : kSpeedBits;
    choices.push_back(
        {kWords[choice], kSpeedDuplexTexts[choice], SpeedDuplexBits(choice), match, 0});
  }
  return choices;
}

// Ports 11 and 12 of the 12-port model know only these two; bit 0 is not
// looked at.
std::vector<Choice> FixedSpeedChoices() {
  return {
      {"100-half", kFixedPortSpeedTexts[0], kPort100Mbps, kSpeedDuplexBits, 0},
      {"100-full", kFixedPortSpeedTexts[1], kPort100Mbps | kPortFullDuplex, kSpeedDuplexBits, 0}};
}

std::vector<Choice> OnOff(std::uint16_t bit, std::string_view onText, std::string_view offText) {
  return {{"on", onText, bit, 0, 0}, {"off", offText, 0, 0, 0}};
}

Setting Make(std::string name, std::string label, std::string_view dialog, int reg,
             std::uint16_t mask, std::vector<Choice> choices) {
  Setting setting;
  setting.name = std::move(name);
  setting.label = std::move(label);
  setting.dialog = dialog;
  setting.reg = reg;
  setting.mask = mask;
  setting.kind = SettingKind::Choice;
  setting.choices = std::move(choices);
  return setting;
}

Setting MakeNumber(std::string name, std::string label, std::string_view dialog, int reg,
                   std::uint16_t mask, int low, int high, std::string_view unit) {
  Setting setting = Make(std::move(name), std::move(label), dialog, reg, mask, {});
  setting.kind = SettingKind::Number;
  setting.low = low;
  setting.high = high;
  setting.unit = unit;
  return setting;
}

std::string PortName(int port) { return "port" + std::to_string(port); }
std::string PortLabel(int port) { return "Port " + std::to_string(port); }

void AddPortParameters(int ports, bool twelvePort, std::vector<Setting>& table) {
  for (int port = 1; port <= ports; ++port) {
    const bool fixed = twelvePort && (port == kFirstFixedPort || port == kFirstFixedPort + 1);
    Setting speed = Make(PortName(port) + ".speed", PortLabel(port), kPortParametersDialog, port,
                         kSpeedBits, fixed ? FixedSpeedChoices() : SpeedChoices());
    Setting flow =
        Make(PortName(port) + ".flow-control", PortLabel(port) + " Full Duplex Flow Control",
             kPortParametersDialog, port, kPortFlowControl, OnOff(kPortFlowControl, "on", "off"));
    speed.fixed = flow.fixed = fixed;
    table.push_back(std::move(speed));
    table.push_back(std::move(flow));
  }
}

void AddPortMonitoring(int ports, std::vector<Setting>& table) {
  for (int port = 1; port <= ports; ++port) {
    const int reg = port <= kPortsPerMonitorRegister ? kRegPortMonitorLow : kRegPortMonitorHigh;
    const int shift = 2 * ((port - 1) % kPortsPerMonitorRegister);
    auto at = [shift](unsigned choice) { return static_cast<std::uint16_t>(choice << shift); };
    table.push_back(Make(PortName(port) + ".monitor", "Fault Relay Activation " + PortLabel(port),
                         kPortMonitorDialog, reg, at(3),
                         {{"ignore", "Ignore", at(0), 0, 0},
                          {"no-link", "No Link", at(1), 0, 0},
                          {"link-present", "Link Present", at(2), 0, 0}}));
  }
  table.push_back(Make("relay.monitoring", "Port Monitoring", kPortMonitorDialog, kRegRelayControl,
                       kRelayMonitoringEnabled,
                       OnOff(kRelayMonitoringEnabled, "Enabled", "Disabled")));
  table.push_back(Make("relay.on-fault", "Relay Active State", kPortMonitorDialog, kRegRelayControl,
                       kRelayMakeOnFault,
                       {{"make", "Make on Fault", kRelayMakeOnFault, 0, 0},
                        {"break", "Break on Fault (default)", 0, 0, 0}}));
  table.push_back(
      Make("relay.reset", "Reset Method", kPortMonitorDialog, kRegRelayControl, kRelayManualReset,
           {{"manual", "Manual", kRelayManualReset, 0, 0}, {"automatic", "Automatic", 0, 0, 0}}));
  table.push_back(MakeNumber("relay.time", "Relay activation time after Power up",
                             kPortMonitorDialog, kRegRelayActivationTime, 0xFFFF,
                             kShortestRelayTime, kLongestRelayTime, "secs"));
}

void AddAdvanced(int trunkGroups, bool twelvePort, std::vector<Setting>& table) {
  for (int group = 1; group <= trunkGroups; ++group) {
    const std::uint16_t bit = AdvancedConfigTrunkGroup(group);
    const int first = (group - 1) * kPortsPerTrunkGroup + 1;
    table.push_back(Make("trunk.group" + std::to_string(group),
                         "Trunk Group " + std::to_string(group) + " (Ports " +
                             std::to_string(first) + "-" +
                             std::to_string(first + kPortsPerTrunkGroup - 1) + ")",
                         kAdvancedDialog, kRegAdvancedConfig, bit, OnOff(bit, "on", "off")));
  }
  constexpr std::uint16_t kVlan = kAdvancedConfigVlanBits;
  // "None" is bit 5 clear, whatever bit 6 holds, and choosing it clears bit 5 only.
  const Choice none{"none", "None", 0, kAdvancedConfigVlanOn, kAdvancedConfigVlanOn};
  std::vector<Choice> vlans = {none};
  if (twelvePort) {
    vlans.push_back({"11-vlans", "11 VLANs", kVlan, 0, 0});
  } else {
    vlans.push_back({"14-vlans", "14 VLANs", kAdvancedConfigVlanOn, 0, 0});
    vlans.push_back({"15-vlans", "15 VLANs", kVlan, 0, 0});
  }
  table.push_back(
      Make("vlan.mode", "VLAN", kAdvancedDialog, kRegAdvancedConfig, kVlan, std::move(vlans)));
  table.push_back(Make("storm-control", "Broadcast Storm Control", kAdvancedDialog,
                       kRegAdvancedConfig, kAdvancedConfigStormControl,
                       OnOff(kAdvancedConfigStormControl, "Enable", "Disable")));
  table.push_back(Make("backpressure", "Backpressure Flow Control", kAdvancedDialog,
                       kRegAdvancedConfig, kAdvancedConfigBackpressure,
                       OnOff(kAdvancedConfigBackpressure, "Enable", "Disable")));
}

void AddQos(std::vector<Setting>& table) {
  table.push_back(
      Make("qos.port-priority", "Port Based Priority QoS", kQosDialog, kRegQosConfig,
           kQosConfigPortPriorityBits,
           {{"off", "Disable Port based Priority", kQosConfigPortPriorityOff, 0, 0},
            {"ports-1-2", "Set Ports 1-2 as High Priority", kQosConfigPorts1To2, 0, 0},
            {"ports-1-4", "Set Ports 1-4 as High Priority", kQosConfigPorts1To4, 0, 0},
            {"ports-1-8", "Set Ports 1-8 as High Priority", kQosConfigPorts1To8, 0, 0}}));
  table.push_back(Make(
      "qos.round-robin", "Weighted Round Robin Priority", kQosDialog, kRegQosConfig,
      kQosConfigRoundRobinBits,
      {{"2-1", "2 : 1", kQosConfigRoundRobin2To1, 0, 0},
       {"4-1", "4 : 1", kQosConfigRoundRobin4To1, 0, 0},
       {"8-1", "8 : 1", kQosConfigRoundRobin8To1, 0, 0},
       {"high-first", "Always high-priority queue first", kQosConfigRoundRobinHighFirst, 0, 0}}));
  table.push_back(Make("qos.auto-off-flow-control", "Auto-off Flow Control", kQosDialog,
                       kRegQosConfig, kQosConfigAutoOffFlowControl,
                       OnOff(kQosConfigAutoOffFlowControl, "Enable", "Disable")));
  table.push_back(Make("qos.diffserv", "DiffServ based QoS Function", kQosDialog, kRegQosConfig,
                       kQosConfigDiffServ, OnOff(kQosConfigDiffServ, "Enable", "Disable")));
  table.push_back(Make("qos.802-1p", "IEEE 802.1p VLAN Tag Priority based QoS", kQosDialog,
                       kRegQosConfig, kQosConfigTagPriority,
                       OnOff(kQosConfigTagPriority, "Enable", "Disable")));
}

std::vector<Setting> BuildTable(int modelCode) {
  std::vector<Setting> table;
  const bool twelvePort = IsTwelvePortModel(modelCode);
  const int ports = ModelPortCount(modelCode);
  AddPortParameters(ports, twelvePort, table);
  AddPortMonitoring(ports, table);
  AddAdvanced(ModelTrunkGroups(modelCode), twelvePort, table);
  AddQos(table);
  table.push_back(MakeNumber("address", "Modbus Slave Address", kModbusAddressDialog,
                             kAddressRegister, kAddressMask, kFirstUnit, kLastUnit, ""));
  return table;
}

}  // namespace

std::string_view ModelName(int modelCode) {
  if (IsSixteenPortModel(modelCode)) return "ORNA16";
  if (IsTwelvePortModel(modelCode)) return "ORNA12";
  return {};
}

int ModelPortCount(int modelCode) {
  if (IsSixteenPortModel(modelCode)) return 16;
  if (IsTwelvePortModel(modelCode)) return 12;
  return 0;
}

int ModelTrunkGroups(int modelCode) {
  constexpr int kPortsPerGroup = 4;
  // The 12-port model's ports 9..12 form no group: 11 and 12 are fixed.
  if (IsTwelvePortModel(modelCode)) return 2;
  return ModelPortCount(modelCode) / kPortsPerGroup;
}

const std::vector<Setting>& SettingsTable(int modelCode) {
  static const std::vector<Setting> sixteen = BuildTable(kModel16Port);
  static const std::vector<Setting> twelve = BuildTable(kModel12PortDefault);
  static const std::vector<Setting> none;
  if (IsSixteenPortModel(modelCode)) return sixteen;
  if (IsTwelvePortModel(modelCode)) return twelve;
  return none;
}

const Setting* FindSetting(int modelCode, std::string_view name) {
  const std::vector<Setting>& table = SettingsTable(modelCode);
  const auto it = std::find_if(table.begin(), table.end(),
                               [name](const Setting& setting) { return setting.name == name; });
  return it == table.end() ? nullptr : &*it;
}

std::uint16_t UncoveredBits(int modelCode, int reg) {
  std::uint16_t covered = 0;
  for (const Setting& setting : SettingsTable(modelCode)) {
    if (setting.reg == reg) covered |= setting.mask;
  }
  return static_cast<std::uint16_t>(~covered);
}

}  // namespace orna::settings
