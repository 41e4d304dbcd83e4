/*
 * Turns the result of one probe into the text that /probe answers. ProbeMetricsText writes whether
 * the switch answered and the timings, then calls AddSwitchMetrics to decode the register image,
 * but only for a switch that answered. Most per-port values come from a table of name, help and
 * function, run over ports 1 to the model's port count. PortView gives those functions, and the
 * fault relay calculation, one port's view of the image.
 */
#include "orna_exporter/probe_metrics.h"

#include <functional>
#include <optional>

#include "image/register_map.h"
#include "image/register_rules.h"
#include "settings/settings_table.h"

namespace orna::exporter {
namespace {

constexpr double kBitsPerByte = 8;
constexpr double k100MbpsBytes = 100e6 / kBitsPerByte;
// 10,000,000 / 8 = 1,250,000 bytes per second.
constexpr double k10MbpsBytes = 10e6 / kBitsPerByte;
constexpr int kPortsPerMonitorRegister = 8;

// Holds references only, so it must not outlive the image and model it was made from.
struct PortView {
  const SwitchImage& image;
  const SwitchModel& model;
  int port;  // from 1

  // Ports count from 1 and the array from 0: port 1 reads element 0. Port 0 would read far outside
  // the array.
  std::uint16_t Status() const { return image.PortStatus[static_cast<std::size_t>(port - 1)]; }
  bool Link() const { return (Status() & kStatusLink) != 0; }
  // The word of its port<N>.monitor setting: ignore, no-link, link-present.
  std::string MonitorWord() const {
    const settings::Setting* setting =
        settings::FindSetting(model.defaultCode, "port" + std::to_string(port) + ".monitor");
    // The empty word equals none of the modes, so such a port never meets the fault condition by
    // its link state.
    if (setting == nullptr) return {};
    // Ports 1 to 8 are packed from index 0 and later ones from index 8: port 8 gives 0, port 9
    // gives 8. The setting then picks its own bits out of the packed word.
    const int first = port <= kPortsPerMonitorRegister ? 0 : kPortsPerMonitorRegister;
    return settings::ReadSetting(*setting, PackMonitorChoices(image.PortMonitorChoice, first)).word;
  }
};

struct PortMetric {
  const char* name;
  const char* help;
  // Nothing: no sample for this port (a speed with no link to have one).
  std::function<std::optional<double>(const PortView&)> value;
};

double Flag(bool set) { return set ? 1 : 0; }

// Built once, on first use. The order here is the order of the families in the answer, and a new
// per-port metric needs only an entry here.
const std::vector<PortMetric>& PortMetrics() {
  // clang-format off
  static const std::vector<PortMetric> table = {
      {"orna_port_link_up", "Whether the port has a link (1) or not (0).",
       [](const PortView& p) { return Flag(p.Link()); }},
      {"orna_port_speed_bytes_per_second",
       "The port's link speed in bytes per second (100 Mbit/s = 12500000); absent without a link.",
       [](const PortView& p) -> std::optional<double> {
         // Nothing instead of 0, so that a port without a link does not look like one with a very
         // slow link.
         if (!p.Link()) return std::nullopt;
         return (p.Status() & kStatus100Mbps) ? k100MbpsBytes : k10MbpsBytes; }},
      {"orna_port_full_duplex", "Whether the port's link is full duplex (1) or half (0); absent without a link.",
       [](const PortView& p) -> std::optional<double> {
         if (!p.Link()) return std::nullopt;
         return Flag((p.Status() & kStatusFullDuplex) != 0); }},
      {"orna_port_fault", "Whether the switch reports a fault on the port.",
       [](const PortView& p) { return Flag((p.Status() & kStatusFault) != 0); }},
      {"orna_port_autonegotiation_enabled", "Whether the port is set to auto-negotiate its speed.",
       [](const PortView& p) {
         const std::uint16_t word = p.image.PortConfig[static_cast<std::size_t>(p.port - 1)];
         // A fixed port reports 0 even if the auto-negotiate bit is set in its settings word.
         return Flag(!p.model.IsFixedPort(p.port) && (word & kPortAutoNegotiate) != 0); }},
  };
  // clang-format on
  return table;
}

// The fault relay's condition as the switch's settings define it: port
// monitoring on, and a port faulted or in the link state its monitoring
// setting names.
bool FaultCondition(const SwitchImage& image, const SwitchModel& model) {
  // With monitoring off, even a faulted port gives no condition.
  if ((image.RelayControl & kRelayMonitoringEnabled) == 0) return false;
  for (int port = 1; port <= model.portCount; ++port) {
    const PortView view{image, model, port};
    const std::string mode = view.MonitorWord();
    // A fault counts whatever the port's mode: port 3 set to ignore still gives true while its
    // fault bit is set.
    if ((view.Status() & kStatusFault) != 0) return true;
    if ((mode == "no-link" && !view.Link()) || (mode == "link-present" && view.Link())) return true;
  }
  return false;
}

void AddSwitchMetrics(const ProbeOutcome& outcome, MetricFamilies& out) {
  const SwitchImage& image = outcome.image;
  // The model pointer is null unless the probe got as far as finding the model, so this must be
  // called only when outcome.up is true.
  const SwitchModel& model = *outcome.model;
  out.Gauge("orna_switch_info", "The switch's model and firmware; always 1.")
      .Sample(1, {{"model", std::string(model.name)},
                  {"model_code", std::to_string(image.ModelCode)},
                  {"firmware", std::string(FirmwareVersionText(image.FirmwareCode))},
                  {"firmware_code", std::to_string(image.FirmwareCode)},
                  {"unit", std::to_string(image.SlaveAddress)}});
  // The family is the outer loop because Sample adds to the family begun last; with ports outside,
  // each family would be begun again for every port.
  for (const PortMetric& metric : PortMetrics()) {
    out.Gauge(metric.name, metric.help);
    for (int port = 1; port <= model.portCount; ++port) {
      if (const auto value = metric.value(PortView{image, model, port})) {
        out.Sample(*value, {{"port", std::to_string(port)}});
      }
    }
  }
  out.Gauge("orna_port_monitor_mode",
            "The port's fault relay activation setting: 1 for the mode set, 0 for the others.");
  for (int port = 1; port <= model.portCount; ++port) {
    const PortView view{image, model, port};
    const settings::Setting* setting =
        settings::FindSetting(model.defaultCode, "port" + std::to_string(port) + ".monitor");
    if (setting == nullptr) continue;
    const std::string mode = view.MonitorWord();
    // One sample for each mode the setting offers. A port set to no-link gives 1 for no-link and 0
    // for ignore and link-present, so a change of mode shows in both series.
    for (const settings::Choice& choice : setting->choices) {
      out.Sample(Flag(mode == choice.word),
                 {{"port", std::to_string(port)}, {"mode", std::string(choice.word)}});
    }
  }
  out.Gauge("orna_trunk_group_active", "Whether the trunk group is active.");
  for (int group = 1; group <= model.trunkGroups; ++group) {
    out.Sample(Flag((image.TrunkStatus & TrunkStatusGroup(group)) != 0),
               {{"group", std::to_string(group)}});
  }
  out.Gauge("orna_relay_active", "Whether the switch reports its fault relay active.")
      .Sample(Flag((image.RelayStatus & kRelayStatusActive) != 0));
  out.Gauge("orna_relay_monitoring_enabled", "Whether port monitoring drives the fault relay.")
      .Sample(Flag((image.RelayControl & kRelayMonitoringEnabled) != 0));
  out.Gauge("orna_relay_fault_condition",
            "Whether a port is now faulted or in the link state its monitoring names, with "
            "monitoring on (the relay may stay active after it clears when reset by hand).")
      .Sample(Flag(FaultCondition(image, model)));
}

}  // namespace

std::string ProbeMetricsText(const LineProbe& probe, double durationSeconds, const Labels& labels) {
  MetricFamilies out;
  // Set before the first sample, since samples already added do not get them.
  out.SetCommonLabels(labels);
  const ProbeOutcome& outcome = probe.outcome;
  out.Gauge("orna_up", "Whether the switch answered this probe (1) or not (0).")
      .Sample(Flag(outcome.up));
  if (!outcome.up) {
    out.Gauge("orna_probe_error_info", "Why the probe failed; always 1.")
        .Sample(1, {{"reason", outcome.reason}});
  }
  out.Gauge("orna_probe_duration_seconds",
            "How long the probe took, waiting for the line included.")
      .Sample(durationSeconds);
  out.Gauge("orna_probe_queue_seconds", "How long the probe waited for its turn on the line.")
      .Sample(probe.queueSeconds);
  // Zero means no round trip was measured, so the metric is left out instead of showing an instant
  // reply.
  if (probe.roundTripSeconds > 0) {
    out.Gauge("orna_line_round_trip_seconds",
              "Mean time from a request's start to its complete reply, over this probe's reads.")
        .Sample(probe.roundTripSeconds);
  }
  if (outcome.up) AddSwitchMetrics(outcome, out);
  return out.Text();
}

}  // namespace orna::exporter
