/*
 * Probes one unit: finds out which model it is, then reads the registers that model has. A cached
 * identity saves the identification read, and Run drops it and identifies again when a reply casts
 * doubt on it. Identify and ReadAll both start from a blank image and stop at the first failed
 * read, whose reason becomes the outcome. The cache belongs to the caller and is not locked here,
 * so two probes must not use it at once.
 */
#include "orna_exporter/switch_probe.h"

#include <optional>

#include "image/register_map.h"

namespace orna::exporter {
namespace {

constexpr int kIdentificationCount = 4;  // registers 1131..1134
constexpr int kTrunkAndRelayCount = 2;   // registers 1129, 1130
// 135 - 132 + 1 = 4 registers, both ends included.
constexpr int kMonitorBlockCount = kRegPortMonitorHigh - kRegRelayControl + 1;  // 132..135

struct Failure {
  std::string reason;
  std::string detail;
};

// The reason is one of a few fixed words, which keeps the metric's label values few; the detail
// names the read and is meant for the log.
Failure ReadFailure(ReadResult result, const std::string& what) {
  switch (result) {
    case ReadResult::Exception:
      return {"exception", "the switch refused " + what + " with an exception reply"};
    case ReadResult::NoAnswer:
      return {"no_answer", "no answer to " + what + ": is the switch connected and powered?"};
    case ReadResult::BadReply:
      return {"bad_reply",
              "the reply to " + what + " failed its check (noise, another speed, or a collision)"};
    case ReadResult::NotAnswer:
      return {"not_answer", "the replies to " + what +
                                " did not answer it (another master or unit on the line?)"};
    case ReadResult::NotSent:
      return {"not_sent", "could not send " + what + ": the device has gone away"};
    case ReadResult::OutOfTime:
      return {"deadline", "no time left before the scrape's deadline for " + what};
    case ReadResult::Answered: break;
  }
  return {"internal", "unexpected result for " + what};
}

// A result that says the cached identification may no longer be true: the
// reply did not fit what that model answers.
bool DoesNotFit(ReadResult result) {
  // Silence or a damaged reply says nothing about the model, so those do not cause a second
  // identification.
  return result == ReadResult::Exception || result == ReadResult::NotAnswer;
}

class Probe {
 public:
  Probe(RegisterReader& reader, int unit, IdentityCache& cache,
        std::chrono::steady_clock::time_point deadline)
      : reader_(reader), unit_(unit), cache_(cache), deadline_(deadline) {}

  ProbeOutcome Run() {
    const bool cached = cache_.count(unit_) != 0;
    std::optional<Failure> failed = cached ? ReadAll() : Identify();
    // A unit not in the cache has only been identified so far; its registers are still to be read.
    if (!failed && !cached) failed = ReadAll();
    // A reply that does not fit the cached model: read what the unit is now
    // and try once more.
    if (failed && cached && doesNotFit_) {
      // Done at most once: whatever the second pass gives is final. Erasing first means a failed
      // Identify leaves no old identity behind.
      cache_.erase(unit_);
      failed = Identify();
      if (!failed) failed = ReadAll();
    }
    if (failed) {
      // A unit that stopped answering may come back as another switch.
      cache_.erase(unit_);
      outcome_.reason = failed->reason;
      outcome_.detail = failed->detail;
      return outcome_;
    }
    outcome_.up = true;
    return outcome_;
  }

 private:
  void Reset() {
    // A second pass must not keep registers from the first, which may have been read as another
    // model.
    outcome_.image = SwitchImage{};
    // The reader takes the unit to ask from the image, so this has to be set before any read.
    outcome_.image.SlaveAddress = static_cast<std::uint8_t>(unit_);
    doesNotFit_ = false;
  }

  std::optional<Failure> Read(int reg, int count, const std::string& what) {
    // All the reads share one deadline, so a slow one leaves less time for those after it.
    const ReadResult result = reader_.Read(outcome_.image, reg, count, deadline_);
    if (result == ReadResult::Answered) return std::nullopt;
    doesNotFit_ = DoesNotFit(result);
    return ReadFailure(result, what);
  }

  std::optional<Failure> Identify() {
    Reset();
    if (auto failed = Read(kRegIdentLetters12, kIdentificationCount, "the identification read")) {
      return failed;
    }
    SwitchImage& image = outcome_.image;
    if (image.SwitchIdentified != 1) {
      return Failure{"not_orna", "the unit's identification registers do not read ORNA"};
    }
    if (FindSwitchModel(image.ModelCode) == nullptr) {
      return Failure{"unknown_model", "the switch reports model code " +
                                          std::to_string(image.ModelCode) +
                                          ", which is neither an ORNA16 nor an ORNA12"};
    }
    // Stored only after the model was found, so ReadAll can use the model of a cached identity
    // without a null check.
    cache_[unit_] = Identity{image.ModelCode, image.FirmwareCode};
    return std::nullopt;
  }

  std::optional<Failure> ReadAll() {
    const Identity identity = cache_.at(unit_);
    Reset();
    SwitchImage& image = outcome_.image;
    // Reset cleared the image and this pass does not read the identification, so it is filled in
    // from the cache.
    image.ModelCode = static_cast<std::uint8_t>(identity.modelCode);
    image.FirmwareCode = static_cast<std::uint8_t>(identity.firmwareCode);
    image.SwitchIdentified = 1;
    outcome_.model = FindSwitchModel(identity.modelCode);
    const int ports = outcome_.model->portCount;
    // The count follows the cached model, so another switch now at this address may refuse the
    // range, and that refusal sends Run back to Identify.
    if (auto failed = Read(kRegPortStatusFirst, ports, "the port status read")) return failed;
    if (auto failed = Read(kRegTrunkStatus, kTrunkAndRelayCount, "the trunk and relay read")) {
      return failed;
    }
    if (auto failed = Read(kRegPortConfigFirst, ports, "the port settings read")) return failed;
    return Read(kRegRelayControl, kMonitorBlockCount, "the port monitoring read");
  }

  RegisterReader& reader_;
  int unit_;
  IdentityCache& cache_;
  std::chrono::steady_clock::time_point deadline_;
  ProbeOutcome outcome_;
  bool doesNotFit_ = false;
};

}  // namespace

// Apart from answered, these words match the reasons in ReadFailure; change both together.
const char* ReadResultName(ReadResult result) {
  switch (result) {
    case ReadResult::Answered: return "answered";
    case ReadResult::Exception: return "exception";
    case ReadResult::NoAnswer: return "no_answer";
    case ReadResult::BadReply: return "bad_reply";
    case ReadResult::NotAnswer: return "not_answer";
    case ReadResult::NotSent: return "not_sent";
    case ReadResult::OutOfTime: return "deadline";
  }
  return "unknown";
}

ProbeOutcome ProbeSwitch(RegisterReader& reader, int unit, IdentityCache& cache,
                         std::chrono::steady_clock::time_point deadline) {
  return Probe(reader, unit, cache, deadline).Run();
}

}  // namespace orna::exporter
