#pragma once
// A long run of the whole window program in virtual time against the
// simulated switch over a faulty line. While it runs it checks, from what
// the line and the switch saw, that nothing is lost: every poll goes out on
// its tick, the "not responding" text says exactly what the last polls
// met, the image holds only values the switch really had in their own
// registers, and every settings write is acknowledged or warned about.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "main_window/main_dialog.h"
#include "simulator/rtu_slave.h"
#include "tests/soak/faulty_line.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna::soak {

struct SoakPlan {
  std::uint64_t seed = 1;
  std::int64_t spanMs = 24LL * 3600 * 1000;
  // Each kind of fault, per ten thousand exchanges. Settings writes are
  // few, so they meet faults more often, or a day would see only a handful.
  int readFaults = 100;
  int writeFaults = 1000;
  std::int64_t settingsEveryMs = 2 * 60 * 1000;
  std::int64_t portChangeEveryMs = 60 * 1000;
  // Faults stop this long before the end, so that the last polls and any
  // repeated settings write can reach the switch.
  std::int64_t calmEndMs = 2 * 60 * 1000;
};

struct SoakReport {
  long long exchanges = 0;
  long long polls = 0;
  long long pollsMissed = 0;  // polls whose reply did not come whole by its tick
  long long notRespondingSpells = 0;
  long long settingsWrites = 0;
  long long acknowledged = 0;
  long long warned = 0;
  long long repeated = 0;  // writes sent again after a warning, for a lost write
  long long silentSpans = 0;
  std::array<long long, kLineFaultKinds> faults{};
  long long violationCount = 0;
  std::vector<std::string> violations;  // the first ones, with virtual times
};

class VirtualSoak {
 public:
  explicit VirtualSoak(const SoakPlan& plan);
  VirtualSoak(const VirtualSoak&) = delete;
  VirtualSoak& operator=(const VirtualSoak&) = delete;

  SoakReport Run();

  // A settings dialog the soak's user changes now and then.
  struct SettingsDialogKind;

 private:
  struct Drive {
    const SettingsDialogKind* kind = nullptr;
    bool repeat = false;
    std::int64_t startedAt = 0;
    long long warningsBefore = 0;
    std::optional<long long> writeSeq;
    std::int64_t sentAt = 0;
  };
  // The settings registers as the image holds them.
  struct Settings {
    std::array<std::uint16_t, 16> portConfig{};
    std::uint16_t relayControl = 0;
    std::uint16_t relayTime = 0;
    std::array<std::uint16_t, 16> monitorChoice{};
    std::uint16_t qos = 0;
    std::uint16_t advanced = 0;
    bool operator==(const Settings&) const = default;
  };

  void Violation(const std::string& what);
  void OnRequest(const Exchange& exchange);
  void CheckPoll(const Exchange& exchange);
  void CheckImageHoldsOnlyRealValues();
  void RecordSwitchStatus();
  void OnSettingsWrite(const Exchange& exchange);
  void CheckDrive();
  void StartDrive();
  void ScheduleDrive(std::int64_t delayMs);
  void ChangePort();
  void FinalCheck();
  int AnswerBox(const ui::MessageBoxSpec& box);
  Settings ImageSettings() const;
  // Registers where the image and the switch differ; the status registers
  // too when asked, since they move between polls.
  std::string SwitchDifference(bool withStatus) const;
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  SoakPlan plan_;
  std::mt19937_64 rng_;
  ui::sim::SimHost host_;
  MemorySerialBackend backend_;
  switchsim::SimulatedSwitch device_;
  switchsim::RtuSlave slave_;
  FaultyLine line_;
  AppContext ctx_;
  CMainDlg main_;

  SoakReport report_;
  bool faultsOn_ = false;
  // Status register -> every value the switch has shown in it.
  std::array<std::set<std::uint16_t>, 18> statusSeen_;
  Settings settings_;  // as the last settings dialog left the image
  std::optional<Exchange> lastPoll_;
  std::optional<std::int64_t> dialogClosedAt_;  // since the last poll
  int missedInARow_ = 0;
  long long warnings_ = 0;
  std::optional<Drive> drive_;
  std::vector<const SettingsDialogKind*> toRepeat_;  // writes the switch never heard
};

}  // namespace orna::soak
