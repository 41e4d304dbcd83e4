// A day of polling in virtual time on a line with faults of every kind.
// ORNA_SOAK_SEED and ORNA_SOAK_HOURS in the environment replay a seed or
// change the span; the seed is printed with every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "tests/soak/virtual_soak.h"

#ifndef ORNA_SOAK_HOURS
#define ORNA_SOAK_HOURS 24
#endif

namespace orna::soak {
namespace {

std::uint64_t Seed() {
  if (const char* text = std::getenv("ORNA_SOAK_SEED")) return std::strtoull(text, nullptr, 0);
  return std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32);
}

double Hours() {
  if (const char* text = std::getenv("ORNA_SOAK_HOURS")) return std::strtod(text, nullptr);
  return ORNA_SOAK_HOURS;
}

void Print(const SoakPlan& plan, const SoakReport& report) {
  std::cout << "soak: seed " << plan.seed << ", " << plan.spanMs / 3'600'000.0 << " h virtual, "
            << report.exchanges << " exchanges, " << report.polls << " polls ("
            << report.pollsMissed << " missed, " << report.notRespondingSpells
            << " \"not responding\" spells), " << report.settingsWrites << " settings writes ("
            << report.acknowledged << " acknowledged, " << report.warned << " warned, "
            << report.repeated << " sent again), " << report.silentSpans
            << " silent spans\nsoak: exchanges by fault:";
  for (int kind = 1; kind < kLineFaultKinds; ++kind) {
    std::cout << " " << Name(static_cast<LineFault>(kind)) << " "
              << report.faults[static_cast<std::size_t>(kind)] << ";";
  }
  std::cout << std::endl;
}

TEST(VirtualSoak, ADayOfFaultsOfEveryKindLosesNothing) {
  SoakPlan plan;
  plan.seed = Seed();
  plan.spanMs = static_cast<std::int64_t>(Hours() * 3'600'000);
  SCOPED_TRACE("ORNA_SOAK_SEED=" + std::to_string(plan.seed) + " replays this run");
  VirtualSoak soak(plan);
  const SoakReport report = soak.Run();
  Print(plan, report);

  std::string violations;
  for (const std::string& v : report.violations) violations += "\n  " + v;
  EXPECT_EQ(report.violationCount, 0) << violations;

  // The run met every kind of fault, and both outcomes of a settings write.
  for (int kind = 1; kind < kLineFaultKinds; ++kind) {
    EXPECT_GT(report.faults[static_cast<std::size_t>(kind)], 0)
        << Name(static_cast<LineFault>(kind));
  }
  EXPECT_GT(report.notRespondingSpells, 0);
  EXPECT_GT(report.acknowledged, 0);
  EXPECT_GT(report.warned, 0);
  // Polls ran the whole span: one every 500 ms, less the time settings
  // dialogs held the line (a few seconds each).
  EXPECT_GT(report.polls, plan.spanMs / 500 - report.settingsWrites * 10);
}

}  // namespace
}  // namespace orna::soak
