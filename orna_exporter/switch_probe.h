#pragma once
// One probe of one switch: what it is (from the identification cache, or
// read), then its port status, trunk and relay status, port settings and
// the port monitoring settings, all by function-3 reads.

#include <chrono>
#include <map>
#include <string>

#include "image/switch_image.h"
#include "image/switch_models.h"

namespace orna::exporter {

// What became of one read.
enum class ReadResult {
  Answered,
  Exception,  // the switch refused it
  NoAnswer,   // nothing came
  BadReply,   // bytes came that fail the check
  NotAnswer,  // a good frame that does not answer the request
  NotSent,    // the port would not take it
  OutOfTime,  // no time left before the probe's deadline to send it
};

// The words used for a read's result in metrics and logs.
const char* ReadResultName(ReadResult result);

// The reads a probe makes; the line behind it is held for the probe.
class RegisterReader {
 public:
  virtual ~RegisterReader() = default;
  // Reads `count` registers from `reg` on the unit `image.SlaveAddress`
  // into `image`, with retries, finishing before `deadline`.
  virtual ReadResult Read(SwitchImage& image, int reg, int count,
                          std::chrono::steady_clock::time_point deadline) = 0;
};

struct Identity {
  int modelCode = 0;
  int firmwareCode = 0;
};
using IdentityCache = std::map<int, Identity>;  // by unit

struct ProbeOutcome {
  bool up = false;
  std::string reason;  // a word for the orna_probe_error_info label when not up
  std::string detail;  // a sentence for the log when not up
  SwitchImage image;
  const SwitchModel* model = nullptr;
};

// Probes `unit`. An identification in `cache` is used and checked again
// (read afresh, and the reads made again) when a reply does not fit it; a
// new one is kept there, and dropped when a probe of the unit fails.
ProbeOutcome ProbeSwitch(RegisterReader& reader, int unit, IdentityCache& cache,
                         std::chrono::steady_clock::time_point deadline);

}  // namespace orna::exporter
