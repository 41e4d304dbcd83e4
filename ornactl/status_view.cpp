/*
 * Asks a line for the live status registers and renders a SwitchImage as text or JSON. ReadStatus
 * comes first; the renderers work on the image alone and talk to no switch. The model code decides
 * how many ports and trunk groups are shown. StatusJson and StatusText decode the same status bits
 * separately, so a change in the meaning of a bit has to be made in both, while faults and trunk
 * groups go through shared helpers.
 */
#include "ornactl/status_view.h"

#include <vector>

#include "image/register_map.h"
#include "image/register_rules.h"
#include "ornactl/text_table.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

constexpr int kTrunkAndRelayCount = 2;  // registers 1129 and 1130
// Only the lowest bit of RelayStatus is looked at; the others have no effect on either output.
constexpr std::uint16_t kRelayActiveBit = 0x0001;

// The numbers 1 and 4 give "1, 4"; the text in none is used for an empty list only.
std::string Join(const std::vector<int>& numbers, const char* none) {
  if (numbers.empty()) return none;
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

std::vector<int> FaultyPorts(const SwitchImage& image) {
  std::vector<int> faulty;
  const int ports = settings::ModelPortCount(image.ModelCode);
  for (int port = 1; port <= ports; ++port) {
    // Ports count from 1 and the array from 0, hence the offset.
    if (image.PortStatus[port - 1] & kStatusFault) faulty.push_back(port);
  }
  return faulty;
}

bool TrunkActive(const SwitchImage& image, int group) {
  // Group 1 is bit 0, so a TrunkStatus of 0x0005 means that groups 1 and 3 are active. The group
  // must be at least 1, or the shift count would be negative.
  return (image.TrunkStatus & (1U << (group - 1))) != 0;
}

}  // namespace

// The line must be identified already, because the model code sets the length of the first read. A
// failure there skips the second read.
Outcome ReadStatus(SwitchLine& line) {
  const int ports = settings::ModelPortCount(line.Image().ModelCode);
  if (Outcome failed = line.Read(kRegPortStatusFirst, ports)) return failed;
  return line.Read(kRegTrunkStatus, kTrunkAndRelayCount);
}

std::string ModelText(int modelCode) {
  const std::string_view name = settings::ModelName(modelCode);
  // An empty name marks a code without a known model; the number is shown either way, so such a
  // switch can still be told apart.
  return (name.empty() ? std::string("unknown") : std::string(name)) + " (model code " +
         std::to_string(modelCode) + ")";
}

void ModelJson(JsonWriter& json, const SwitchImage& image) {
  const std::string_view name = settings::ModelName(image.ModelCode);
  // An unknown model becomes null, not the word "unknown", so a program needs no special name to
  // test for; model_code still carries the number.
  if (name.empty()) {
    json.Null("model");
  } else {
    json.String("model", name);
  }
  json.Number("model_code", image.ModelCode);
  json.String("firmware", FirmwareVersionText(image.FirmwareCode));
  json.Number("firmware_code", image.FirmwareCode);
  json.Number("unit", image.SlaveAddress);
}

void StatusJson(JsonWriter& json, const SwitchImage& image) {
  const int ports = settings::ModelPortCount(image.ModelCode);
  const int groups = settings::ModelTrunkGroups(image.ModelCode);
  json.BeginArray("ports");
  for (int port = 1; port <= ports; ++port) {
    const std::uint16_t word = image.PortStatus[port - 1];
    const bool link = (word & kStatusLink) != 0;
    json.BeginObject();
    json.Number("port", port);
    json.Bool("link", link);
    // The speed bit counts only while the link is up. Without a link the value is absent, because
    // a cleared bit would otherwise read as 10 Mbps.
    json.OptionalNumber(
        "speed_mbps",
        link ? std::optional<long long>((word & kStatus100Mbps) ? 100 : 10) : std::nullopt);
    if (link) {
      json.String("duplex", (word & kStatusFullDuplex) ? "full" : "half");
    } else {
      json.Null("duplex");
    }
    // A port that is down has no signal to code, as signal shows it.
    json.OptionalNumber("signal_code", link ? std::optional<long long>((word & kStatusSignalMask) >>
                                                                       kStatusSignalShift)
                                            : std::nullopt);
    // Told whatever the link state, unlike speed and duplex: a port that is down can have a fault.
    json.Bool("fault", (word & kStatusFault) != 0);
    json.EndObject();
  }
  json.EndArray();
  json.BeginArray("trunk_groups");
  for (int group = 1; group <= groups; ++group) {
    json.BeginObject().Number("group", group).Bool("active", TrunkActive(image, group));
    json.EndObject();
  }
  json.EndArray();
  json.Bool("relay_active", (image.RelayStatus & kRelayActiveBit) != 0);
  json.BeginArray("faulty_ports");
  // Array elements have no key, so an empty one is passed.
  for (int port : FaultyPorts(image)) json.Number({}, port);
  json.EndArray();
  // The switch has no register that tells whether it is in offline mode.
  json.Null("offline");
}

std::string StatusText(const SwitchImage& image, const std::string& where) {
  const int ports = settings::ModelPortCount(image.ModelCode);
  const int groups = settings::ModelTrunkGroups(image.ModelCode);
  std::vector<int> activeGroups;
  for (int group = 1; group <= groups; ++group) {
    if (TrunkActive(image, group)) activeGroups.push_back(group);
  }
  const std::vector<int> faulty = FaultyPorts(image);

  std::string text = ModelText(image.ModelCode) + ", firmware " +
                     std::string(FirmwareVersionText(image.FirmwareCode)) + ", unit " +
                     std::to_string(image.SlaveAddress) + " on " + where + "\n";
  TextTable table;
  table.Row({"PORT", "LINK", "SPEED", "DUPLEX", "SIGNAL", "FAULT"});
  for (int port = 1; port <= ports; ++port) {
    const std::uint16_t word = image.PortStatus[port - 1];
    const bool link = (word & kStatusLink) != 0;
    // The dashes stand where StatusJson gives no value, under the same link test.
    table.Row({std::to_string(port), link ? "up" : "down",
               link ? ((word & kStatus100Mbps) ? "100Mbps" : "10Mbps") : "-",
               link ? ((word & kStatusFullDuplex) ? "full" : "half") : "-",
               link ? std::to_string((word & kStatusSignalMask) >> kStatusSignalShift) : "-",
               (word & kStatusFault) ? "fault" : "-"});
  }
  text += table.Text();
  TextTable summary;
  summary.Row({"trunk groups active:", Join(activeGroups, "none")});
  summary.Row({"fault relay:", (image.RelayStatus & kRelayActiveBit) ? "active" : "inactive"});
  // The empty list is handled before Join, since the word "ports" must not precede "none"; the
  // fallback passed to Join is therefore never used here.
  summary.Row({"port faults:", faulty.empty() ? "none" : "ports " + Join(faulty, "")});
  summary.Row({"offline mode:", "not reported by the switch"});
  return text + summary.Text();
}

}  // namespace orna::ctl
