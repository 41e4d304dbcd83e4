// A probe's reads and the identification cache, on a scripted unit.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "image/register_decoder.h"
#include "image/register_map.h"
#include "orna_exporter/switch_probe.h"

namespace orna::exporter {
namespace {

// Registers of one unit, read as the line would give them; `refuse` says
// which reads get an exception reply, `silent` makes every read go
// unanswered.
struct ScriptedUnit final : RegisterReader {
  // A register that no test has set reads as 0, because Read looks it up with operator[], which
  // inserts a zero for a missing key.
  std::map<int, std::uint16_t> registers;
  std::function<bool(int reg, int count)> refuse = [](int, int) { return false; };
  bool silent = false;
  std::vector<std::pair<int, int>> reads;

  // Sets only the four identification registers, so calling it again mid-test puts another model
  // at the same unit while `refuse`, `silent` and the other registers stay as they were.
  void Be(int modelCode) {
    registers[kRegIdentLetters12] = 'O' << 8 | 'R';
    registers[kRegIdentLetters34] = 'N' << 8 | 'A';
    registers[kRegModelCode] = static_cast<std::uint16_t>(modelCode);
    registers[kRegFirmwareCode] = 19;
  }
  // Counts reads that start at the first identification register, which shows whether a probe
  // identified the unit or relied on the cache.
  int IdentificationReads() const {
    int n = 0;
    for (const auto& read : reads) n += read.first == kRegIdentLetters12;
    return n;
  }

  ReadResult Read(SwitchImage& image, int reg, int count,
                  std::chrono::steady_clock::time_point) override {
    // Logged before the failure checks, so reads that get no answer or an exception are counted
    // too.
    reads.emplace_back(reg, count);
    if (silent) return ReadResult::NoAnswer;
    if (refuse(reg, count)) return ReadResult::Exception;
    RegisterDecoder decoder(image);
    for (int r = reg; r < reg + count; ++r) decoder.DecodeRegister(r, registers[r]);
    return ReadResult::Answered;
  }
};

// Fixed once at start-up and an hour ahead, so no probe here runs out of time; the scripted Read
// ignores its deadline anyway.
const auto kLater = std::chrono::steady_clock::now() + std::chrono::hours(1);

TEST(SwitchProbe, IdentifiesOnceAndReadsWhatTheModelHas) {
  ScriptedUnit unit;
  unit.Be(kModel16Port);
  IdentityCache cache;
  ProbeOutcome first = ProbeSwitch(unit, 7, cache, kLater);
  ASSERT_TRUE(first.up) << first.detail;
  EXPECT_EQ(first.model, &kSixteenPortModel);
  EXPECT_EQ(cache.at(7).modelCode, kModel16Port);
  ProbeOutcome second = ProbeSwitch(unit, 7, cache, kLater);
  ASSERT_TRUE(second.up);
  // Two probes but one identification: the second took the model from the cache.
  EXPECT_EQ(unit.IdentificationReads(), 1);
  // Status and settings of all sixteen ports, nothing past them.
  EXPECT_EQ(unit.reads.back(), std::make_pair(kRegRelayControl, 4));
  EXPECT_NE(
      std::find(unit.reads.begin(), unit.reads.end(), std::make_pair(kRegPortStatusFirst, 16)),
      unit.reads.end());
}

TEST(SwitchProbe, AReplyThatDoesNotFitTheCachedModelIdentifiesAgain) {
  ScriptedUnit unit;
  unit.Be(kModel16Port);
  IdentityCache cache;
  ASSERT_TRUE(ProbeSwitch(unit, 7, cache, kLater).up);
  // Another switch at the unit now: a 12-port one refusing 16 ports.
  unit.Be(kModel12PortDefault);
  // Only the 16-port read is refused; a read of 12 ports still succeeds. The probe that trusts the
  // cached model therefore fails once, identifies again and comes up, making two identifications
  // in all.
  unit.refuse = [](int reg, int count) { return reg == kRegPortStatusFirst && count > 12; };
  const ProbeOutcome outcome = ProbeSwitch(unit, 7, cache, kLater);
  ASSERT_TRUE(outcome.up) << outcome.detail;
  EXPECT_EQ(outcome.model, &kTwelvePortModel);
  EXPECT_EQ(cache.at(7).modelCode, kModel12PortDefault);
  EXPECT_EQ(unit.IdentificationReads(), 2);
}

TEST(SwitchProbe, FailuresSayWhyAndForgetTheUnit) {
  ScriptedUnit unit;
  unit.Be(kModel16Port);
  IdentityCache cache;
  ASSERT_TRUE(ProbeSwitch(unit, 7, cache, kLater).up);
  unit.silent = true;
  const ProbeOutcome silent = ProbeSwitch(unit, 7, cache, kLater);
  EXPECT_FALSE(silent.up);
  EXPECT_EQ(silent.reason, "no_answer");
  EXPECT_EQ(cache.count(7), 0u);

  unit.silent = false;
  unit.registers[kRegIdentLetters34] = 'X' << 8 | 'X';
  EXPECT_EQ(ProbeSwitch(unit, 7, cache, kLater).reason, "not_orna");
  // Be also restores the letters overwritten above, so this probe gets past the letter check and
  // fails on the model code alone.
  unit.Be(3);
  EXPECT_EQ(ProbeSwitch(unit, 7, cache, kLater).reason, "unknown_model");
  EXPECT_TRUE(cache.empty());
  unit.Be(kModel16Port);
  // The cache is empty here, so the model is freshly identified and the refusal cannot be put down
  // to a stale entry; the probe has to report it.
  unit.refuse = [](int reg, int) { return reg == kRegRelayControl; };
  EXPECT_EQ(ProbeSwitch(unit, 7, cache, kLater).reason, "exception");
}

}  // namespace
}  // namespace orna::exporter
