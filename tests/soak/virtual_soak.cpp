#include "tests/soak/virtual_soak.h"

#include <algorithm>
#include <functional>

#include "dialogs/option_word_dialog.h"
#include "dialogs/port_monitor_dialog.h"
#include "dialogs/port_rows.h"
#include "dialogs/settings_dialog.h"
#include "image/register_rules.h"
#include "link/port_map.h"
#include "main_window/scheduler.h"
#include "resources/advanced_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "resources/port_monitor_dialog_ids.h"
#include "resources/port_params_dialog_ids.h"
#include "resources/qos_dialog_ids.h"

namespace orna::soak {

using namespace resources;
using ui::sim::SimWindow;

namespace {

constexpr int kTickMs = 250;
constexpr int kPollPeriodMs = 500;
constexpr int kPortStatusFirst = 1001;
constexpr int kTrunkStatus = 1129;
constexpr std::size_t kViolationsKept = 30;
// A dialog that has not opened and closed in this time is stuck.
constexpr std::int64_t kDriveLimitMs = 30'000;
constexpr std::int64_t kFaultsFromMs = 5'000;  // after the initial read

std::string At(std::int64_t ms) {
  const std::int64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

// Clicks one of `ids` that is enabled and not checked, at random.
void ClickUnchecked(SimWindow& w, std::initializer_list<int> ids, std::mt19937_64& rng) {
  std::vector<int> candidates;
  for (int id : ids) {
    if (w.IsEnabled(id) && !w.IsChecked(id)) candidates.push_back(id);
  }
  if (candidates.empty()) return;
  w.Click(candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(rng)]);
}

void ChangeQos(SimWindow& w, std::mt19937_64& rng) {
  ClickUnchecked(
      w,
      {kQosPortPriorityOff, kQosPorts1To2, kQosPorts1To4, kQosPorts1To8, kQosAlwaysHighFirst,
       kQosRatio8To1, kQosRatio4To1, kQosRatio2To1, kQosAutoOffEnable, kQosAutoOffDisable,
       kQosDiffServEnable, kQosDiffServDisable, kQos8021pEnable, kQos8021pDisable},
      rng);
}

void ChangeAdvanced(SimWindow& w, std::mt19937_64& rng) {
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
    // A trunk group's box toggles.
    const int boxes[] = {kAdvancedTrunk1, kAdvancedTrunk2, kAdvancedTrunk3, kAdvancedTrunk4};
    const int box = boxes[std::uniform_int_distribution<int>(0, 3)(rng)];
    if (w.IsEnabled(box)) return w.Click(box);
  }
  ClickUnchecked(w,
                 {kAdvancedVlanNone, kAdvancedVlan14, kAdvancedVlan15, kAdvancedStormEnable,
                  kAdvancedStormDisable, kAdvancedBackpressureEnable, kAdvancedBackpressureDisable},
                 rng);
}

void ChangePortParams(SimWindow& w, std::mt19937_64& rng) {
  const PortRowIds& row = kPortParamsRows[std::uniform_int_distribution<std::size_t>(0, 15)(rng)];
  if (!w.IsEnabled(row.list)) return;
  const int entry = std::uniform_int_distribution<int>(0, 4)(rng);
  if (entry != w.Selection(row.list)) w.Select(row.list, entry);
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 0 && w.IsEnabled(row.flowBox)) {
    w.Click(row.flowBox);
  }
}

void ChangePortMonitor(SimWindow& w, std::mt19937_64& rng) {
  w.Type(kRelayTimeEdit, std::to_string(std::uniform_int_distribution<int>(1, 999)(rng)));
  const int list = kPortMonitorLists[std::uniform_int_distribution<std::size_t>(0, 15)(rng)];
  if (w.IsEnabled(list)) w.Select(list, std::uniform_int_distribution<int>(0, 2)(rng));
}

}  // namespace

struct VirtualSoak::SettingsDialogKind {
  const char* name;
  int templateId;
  int command;
  int waitMs;
  void (*change)(SimWindow&, std::mt19937_64&);
};

namespace {

// clang-format off
const VirtualSoak::SettingsDialogKind kDialogKinds[] = {
    {"Port Parameters", kPortParamsDialog, kCmdPortParameters, kPortParamsWaitMs, ChangePortParams},
    {"Port Monitoring", kPortMonitorDialog, kCmdPortMonitoring, kPortMonitorWaitMs, ChangePortMonitor},
    {"Advanced Features", kAdvancedDialog, kCmdAdvancedFeatures, kOptionWordWaitMs, ChangeAdvanced},
    {"QoS Settings", kQosDialog, kCmdQosSettings, kOptionWordWaitMs, ChangeQos},
};
// clang-format on

}  // namespace

VirtualSoak::VirtualSoak(const SoakPlan& plan)
    : plan_(plan),
      rng_(plan.seed),
      slave_(device_),
      line_(host_, backend_, slave_, plan.seed ^ 0x5EEDF00DULL),
      ctx_(backend_, PortMap(), host_),
      main_(ctx_) {
  backend_.AddDevice(PortMap().DevicePath(0));
}

void VirtualSoak::Violation(const std::string& what) {
  ++report_.violationCount;
  if (report_.violations.size() < kViolationsKept)
    report_.violations.push_back(At(host_.Now()) + " " + what);
}

VirtualSoak::Settings VirtualSoak::ImageSettings() const {
  const SwitchImage& image = ctx_.image;
  return {image.PortConfig,        image.RelayControl, image.RelayActivationTime,
          image.PortMonitorChoice, image.QosConfig,    image.AdvancedConfig};
}

std::string VirtualSoak::SwitchDifference(bool withStatus) const {
  const switchsim::SwitchSettings& s = device_.Settings();
  const SwitchImage& image = ctx_.image;
  std::string out;
  auto compare = [&out](int reg, std::uint16_t inImage, std::uint16_t inSwitch) {
    if (inImage == inSwitch) return;
    out += " register " + std::to_string(reg) + ": image " + std::to_string(inImage) + ", switch " +
           std::to_string(inSwitch) + ";";
  };
  for (int i = 0; i < 16; ++i) compare(i + 1, image.PortConfig[i], s.portConfig[i]);
  compare(132, image.RelayControl, s.relayControl);
  compare(133, image.RelayActivationTime, s.relayTime);
  compare(134, PackMonitorChoices(image.PortMonitorChoice, 0), s.monitorLow);
  compare(135, PackMonitorChoices(image.PortMonitorChoice, 8), s.monitorHigh);
  compare(150, image.QosConfig, s.qos);
  compare(151, image.AdvancedConfig, s.advanced);
  if (!withStatus) return out;
  std::vector<std::uint16_t> status;
  device_.Read(kPortStatusFirst, 16, status);
  for (int i = 0; i < 16; ++i) compare(kPortStatusFirst + i, image.PortStatus[i], status[i]);
  device_.Read(kTrunkStatus, 2, status);
  compare(kTrunkStatus, image.TrunkStatus, status[0]);
  compare(kTrunkStatus + 1, image.RelayStatus, status[1]);
  return out;
}

int VirtualSoak::AnswerBox(const ui::MessageBoxSpec& box) {
  host_.AnswerBox([this](const ui::MessageBoxSpec& next) { return AnswerBox(next); });
  if (box.caption == kConfirmResetCaption) return ui::IDYES;
  if (box.caption == kNotConfirmedCaption) {
    ++warnings_;
    return ui::IDOK;
  }
  Violation("unexpected message box \"" + box.caption + "\": " + box.text);
  return ui::IDOK;
}

void VirtualSoak::RecordSwitchStatus() {
  std::vector<std::uint16_t> values;
  device_.Read(kPortStatusFirst, 16, values);
  for (int i = 0; i < 16; ++i) statusSeen_[i].insert(values[i]);
  device_.Read(kTrunkStatus, 2, values);
  statusSeen_[16].insert(values[0]);
  statusSeen_[17].insert(values[1]);
}

void VirtualSoak::CheckImageHoldsOnlyRealValues() {
  const SwitchImage& image = ctx_.image;
  auto check = [this](std::size_t slot, int reg, std::uint16_t value) {
    if (!statusSeen_[slot].contains(value)) {
      Violation("register " + std::to_string(reg) + " holds " + std::to_string(value) +
                ", a value the switch never had there");
    }
  };
  for (std::size_t i = 0; i < 16; ++i)
    check(i, kPortStatusFirst + static_cast<int>(i), image.PortStatus[i]);
  check(16, kTrunkStatus, image.TrunkStatus);
  check(17, kTrunkStatus + 1, image.RelayStatus);
  if (ImageSettings() != settings_)
    Violation("settings in the image changed without a settings dialog");
}

void VirtualSoak::OnRequest(const Exchange& exchange) {
  RecordSwitchStatus();
  const bool poll = exchange.Function() == 3 &&
                    ((exchange.FirstRegister() == kPortStatusFirst && exchange.Count() == 16) ||
                     (exchange.FirstRegister() == kTrunkStatus && exchange.Count() == 2));
  if (poll) return CheckPoll(exchange);
  if (exchange.Function() == 6 || exchange.Function() == 16) return OnSettingsWrite(exchange);
  if (faultsOn_) Violation("a request that is neither a poll nor a settings write");
}

void VirtualSoak::CheckPoll(const Exchange& exchange) {
  ++report_.polls;
  const std::int64_t now = exchange.sentAt;
  if (now % kTickMs != 0) Violation("poll sent between ticks");
  if (lastPoll_) {
    const Exchange& last = *lastPoll_;
    if (dialogClosedAt_) {
      if (now > *dialogClosedAt_ + kPollPeriodMs) {
        Violation("first poll after a settings dialog came " +
                  std::to_string(now - *dialogClosedAt_) + " ms after it closed");
      }
    } else if (now - last.sentAt != kPollPeriodMs) {
      Violation("poll " + std::to_string(now - last.sentAt) + " ms after the one before");
    }
    if (last.FirstRegister() == exchange.FirstRegister()) Violation("the same poll twice in a row");
    // The last poll's reply tick has passed: was the switch heard?
    const bool answered = line_.AnsweredBy(last.seq, last.sentAt + kTickMs);
    if (answered) {
      missedInARow_ = 0;
    } else {
      ++report_.pollsMissed;
      if (++missedInARow_ == kMissedRepliesBeforeWarning) ++report_.notRespondingSpells;
    }
    const std::string shown = host_.Latest(kMainDialog)->Text(kNotRespondingText);
    const bool expected = missedInARow_ >= kMissedRepliesBeforeWarning;
    if (shown.empty() == expected) {
      std::string recent;
      for (long long seq = std::max(0LL, exchange.seq - 6); seq < exchange.seq; ++seq) {
        if (const Exchange* e = line_.Find(seq)) {
          recent += " [" + At(e->sentAt) + " function " + std::to_string(e->Function()) + " from " +
                    std::to_string(e->FirstRegister()) + ", " + Name(e->fault) +
                    (e->completeAt ? ", whole at " + At(*e->completeAt) : ", never whole") + "]";
        }
      }
      Violation(std::string(expected ? "no" : "a") + " \"not responding\" text after " +
                std::to_string(missedInARow_) + " missed polls in a row;" + recent);
    }
  }
  if (faultsOn_) CheckImageHoldsOnlyRealValues();
  lastPoll_ = exchange;
  dialogClosedAt_.reset();
}

void VirtualSoak::OnSettingsWrite(const Exchange& exchange) {
  if (!drive_ || drive_->writeSeq)
    return Violation("a write with no settings dialog asking for it");
  ++report_.settingsWrites;
  drive_->writeSeq = exchange.seq;
  drive_->sentAt = exchange.sentAt;
  dialogClosedAt_ = exchange.sentAt + drive_->kind->waitMs;
  // The dialog closes when its wait ends; look just after.
  host_.At(exchange.sentAt + drive_->kind->waitMs + 1, [this] { CheckDrive(); });
}

void VirtualSoak::CheckDrive() {
  Drive drive = *drive_;
  drive_.reset();
  const std::string name = drive.kind->name;
  if (host_.Find(drive.kind->templateId) != nullptr) {
    return Violation(name + " still open after its wait");
  }
  const Exchange* write = line_.Find(*drive.writeSeq);
  if (write == nullptr) return Violation(name + ": its write is lost from the line's record");
  const bool acknowledged = write->heard && !write->refused &&
                            line_.AnsweredBy(write->seq, drive.sentAt + drive.kind->waitMs);
  const bool warned = warnings_ > drive.warningsBefore;
  if (acknowledged) ++report_.acknowledged;
  if (warned) ++report_.warned;
  if (acknowledged && warned) Violation(name + ": warned although the switch confirmed the write");
  if (!acknowledged && !warned) {
    Violation(name + ": no warning, but the write met \"" + Name(write->fault) +
              "\" and was not confirmed");
  }
  if (write->heard) {
    // Port status may have moved since the last poll; settings may not.
    const std::string difference = SwitchDifference(false);
    if (!difference.empty())
      Violation(name + ": the switch did not get what the image holds:" + difference);
  } else {
    // The switch never heard it; the user, warned, will send it again.
    toRepeat_.push_back(drive.kind);
  }
  settings_ = ImageSettings();
}

void VirtualSoak::StartDrive() {
  const bool calm = host_.Now() >= plan_.spanMs - plan_.calmEndMs;
  if (drive_) {
    if (host_.Now() - drive_->startedAt > kDriveLimitMs) {
      Violation(std::string(drive_->kind->name) + " did not open and close within 30 s");
      drive_.reset();
    }
    return ScheduleDrive(calm ? 15'000 : plan_.settingsEveryMs);
  }
  if (calm && toRepeat_.empty()) return;
  if (host_.Top() != host_.Find(kMainDialog)) {
    Violation("a window is open in front of the main window between settings changes");
    return ScheduleDrive(plan_.settingsEveryMs);
  }
  Drive drive;
  drive.startedAt = host_.Now();
  drive.warningsBefore = warnings_;
  if (!toRepeat_.empty()) {
    drive.kind = toRepeat_.front();
    drive.repeat = true;
    toRepeat_.erase(toRepeat_.begin());
    ++report_.repeated;
  } else {
    drive.kind = &kDialogKinds[Uniform(0, 3)];
  }
  drive_ = drive;
  const SettingsDialogKind* kind = drive.kind;
  const bool repeat = drive.repeat;
  host_.OnOpen(kind->templateId, [this, kind, repeat](SimWindow& w) {
    // The user looks at the dialog for a moment, changes one thing (or
    // nothing, sending a lost change again) and presses OK.
    host_.After(Uniform(100, 3000), [this, &w, kind, repeat] {
      if (!repeat) kind->change(w, rng_);
      w.Click(ui::IDOK);
    });
  });
  host_.Latest(kMainDialog)->Menu(kind->command);
  ScheduleDrive(calm ? 15'000 : plan_.settingsEveryMs + Uniform(0, 30'000));
}

void VirtualSoak::ScheduleDrive(std::int64_t delayMs) {
  if (host_.Now() + delayMs >= plan_.spanMs - 10'000) return;
  host_.After(delayMs, [this] { StartDrive(); });
}

void VirtualSoak::ChangePort() {
  // Links come and go; each port keeps its own signal code, so every port's
  // status word differs from every other port's.
  const int port = Uniform(1, 16);
  switchsim::PortScenario scenario = device_.PortScenarioOf(port);
  scenario.link = Uniform(0, 3) != 0;
  scenario.speed100 = Uniform(0, 1) == 1;
  scenario.fullDuplex = Uniform(0, 1) == 1;
  device_.SetPortScenario(port, scenario);
  RecordSwitchStatus();
  if (host_.Now() + plan_.portChangeEveryMs < plan_.spanMs - plan_.calmEndMs) {
    host_.After(plan_.portChangeEveryMs, [this] { ChangePort(); });
  }
}

void VirtualSoak::FinalCheck() {
  const std::string difference = SwitchDifference(true);
  if (!difference.empty()) Violation("at the end the image is not the switch:" + difference);
  if (!toRepeat_.empty()) Violation("a lost settings write was never sent again");
  if (!host_.Latest(kMainDialog)->Text(kNotRespondingText).empty())
    Violation("\"not responding\" at the end");
}

SoakReport VirtualSoak::Run() {
  for (int port = 1; port <= 16; ++port) {
    switchsim::PortScenario scenario;
    scenario.link = port % 3 != 0;
    scenario.speed100 = port % 2 == 0;
    scenario.fullDuplex = port % 4 < 2;
    scenario.signalCode = port - 1;
    device_.SetPortScenario(port, scenario);
  }
  RecordSwitchStatus();
  const SwitchImage blank;
  for (std::size_t i = 0; i < 16; ++i) statusSeen_[i].insert(blank.PortStatus[i]);
  statusSeen_[16].insert(blank.TrunkStatus);
  statusSeen_[17].insert(blank.RelayStatus);

  line_.OnRequest([this](const Exchange& exchange) { OnRequest(exchange); });
  host_.AnswerBox([this](const ui::MessageBoxSpec& box) { return AnswerBox(box); });
  host_.At(0, [this] { host_.Latest(kMainDialog)->Click(kConnectButton); });
  host_.At(kFaultsFromMs, [this] {
    if (ctx_.sched.PollState != PollRelayStatus && ctx_.sched.PollState != PollPortStatus) {
      Violation("the initial read did not finish");
    }
    settings_ = ImageSettings();
    if (const std::string difference = SwitchDifference(true); !difference.empty()) {
      Violation("after the initial read the image is not the switch:" + difference);
    }
    faultsOn_ = true;
    line_.SetFaultRates(plan_.readFaults, plan_.writeFaults);
  });
  host_.At(plan_.spanMs - plan_.calmEndMs, [this] { line_.SetFaultRates(0, 0); });
  host_.At(kFaultsFromMs + plan_.portChangeEveryMs, [this] { ChangePort(); });
  host_.At(kFaultsFromMs + 1000, [this] { StartDrive(); });
  host_.At(plan_.spanMs, [this] {
    FinalCheck();
    host_.Latest(kMainDialog)->Click(ui::IDOK);
  });
  host_.SetTimeLimit(plan_.spanMs + 60'000);
  host_.RunModal(main_);
  for (const std::string& error : host_.Errors()) Violation("window host: " + error);

  report_.exchanges = line_.Exchanges();
  report_.silentSpans = line_.SilentSpans();
  for (int kind = 0; kind < kLineFaultKinds; ++kind) {
    report_.faults[static_cast<std::size_t>(kind)] = line_.Count(static_cast<LineFault>(kind));
  }
  return report_;
}

}  // namespace orna::soak
