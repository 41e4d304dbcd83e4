#pragma once
// One configured line as the exporter keeps it between probes: its port
// (opened when first probed, opened again after it went away), its queue,
// the identification of each unit on it, and its counters.

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "image/register_decoder.h"
#include "link/line_clock.h"
#include "link/modbus.h"
#include "orna_exporter/exporter_config.h"
#include "orna_exporter/exporter_port.h"
#include "orna_exporter/line_queue.h"
#include "orna_exporter/switch_probe.h"

namespace orna::exporter {

inline constexpr int kReadResultCount = 7;

struct LineProbe {
  ProbeOutcome outcome;
  double roundTripSeconds = 0;  // mean over the probe's answered reads; 0 for none
  double queueSeconds = 0;      // time spent waiting for the line
};

struct LineCounters {
  std::array<long long, kReadResultCount> transactions{};  // by ReadResult
  double busySeconds = 0;
  int waiting = 0;
};

class ExporterLine {
 public:
  explicit ExporterLine(LineConfig config);
  ExporterLine(const ExporterLine&) = delete;
  ExporterLine& operator=(const ExporterLine&) = delete;

  // Takes new timeout, retries and labels; the port stays as it is.
  void Update(const LineConfig& config);
  LineConfig Config() const;

  // Waits for the line until `deadline`, then probes `unit` on it.
  LineProbe Probe(int unit, Clock::time_point deadline);

  LineCounters Counters() const;

 private:
  class Reader;
  void Count(ReadResult result);

  mutable std::mutex configMutex_;
  LineConfig config_;
  LineQueue queue_;
  // Held by the probe that holds the queue.
  std::unique_ptr<ExporterPort> port_;
  IdentityCache identities_;
  SteadyLineClock clock_;

  mutable std::mutex countersMutex_;
  LineCounters counters_;
};

}  // namespace orna::exporter
