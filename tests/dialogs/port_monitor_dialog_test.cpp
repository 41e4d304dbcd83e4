// The port monitor dialog against the simulated switch: what it shows when
// it opens, what one OK writes to registers 132 to 135, the range check of
// the activation time, and what a close without sending leaves in the image.

#include "dialogs/port_monitor_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "image/register_map.h"
#include "resources/port_monitor_dialog_ids.h"

namespace orna::testing {
namespace {

namespace res = orna::resources;
using ui::sim::SimWindow;
using Choices = std::array<std::uint16_t, kPortCount>;

constexpr std::uint8_t kTwelvePortModel = 7;
constexpr int kIgnore = 0;
constexpr int kNoLink = 1;
constexpr int kLinkPresent = 2;

int ListOf(int port) { return res::kPortMonitorLists[port - 1]; }

class PortMonitorDialogTest : public DialogFixture {
 protected:
  explicit PortMonitorDialogTest(const switchsim::SwitchIdentity& identity = {})
      : DialogFixture(identity) {
    ctx.image.RelayActivationTime = 30;
  }

  // Runs the dialog; afterwards the line is the scheduler's again and
  // nothing unexpected happened.
  int RunDialog(const std::function<void(SimWindow&)>& script) {
    CPortMonitorDlg dialog(ctx);
    const int result = Run(dialog, [&](SimWindow& window) {
      EXPECT_EQ(ctx.sched.LineFree, 0);
      script(window);
    });
    EXPECT_EQ(ctx.sched.LineFree, 1);
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
    return result;
  }

  // The values of the one function-16 request the dialog sent.
  std::vector<std::uint16_t> WrittenBlock() const {
    const auto writes = Writes();
    if (writes.size() != 1) {
      ADD_FAILURE() << writes.size() << " writes";
      return {};
    }
    const auto& frame = writes[0];
    EXPECT_EQ(frame[1], 16);
    EXPECT_EQ((frame[2] << 8) | frame[3], kRegRelayControl - 1);  // wire address
    EXPECT_EQ((frame[4] << 8) | frame[5], 4);
    std::vector<std::uint16_t> values;
    for (int k = 0; k < 4; ++k) {
      values.push_back(static_cast<std::uint16_t>((frame[7 + 2 * k] << 8) | frame[8 + 2 * k]));
    }
    return values;
  }
};

class TwelvePortMonitorDialogTest : public PortMonitorDialogTest {
 protected:
  TwelvePortMonitorDialogTest() : PortMonitorDialogTest({.modelCode = kTwelvePortModel}) {}
};

// --- What the dialog shows when it opens ---

struct OpeningCase {
  std::uint16_t relayControl;
  int makeOrBreak;  // the checked button of each pair
  int resetMethod;
  int monitoring;
};

void PrintTo(const OpeningCase& c, std::ostream* os) {
  *os << "register 132 = 0x" << std::hex << c.relayControl << std::dec;
}

class OpeningStateTest : public PortMonitorDialogTest,
                         public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningStateTest, RadioPairsListsAndTimeFollowTheImage) {
  const OpeningCase& c = GetParam();
  ctx.image.RelayControl = c.relayControl;
  ctx.image.RelayActivationTime = 250;
  ctx.image.PortMonitorChoice = {0, 1, 2, 3, 2, 1, 0, 0, 1, 1, 2, 2, 0, 3, 1, 2};
  const bool monitoring = (c.relayControl & kRelayMonitoringEnabled) != 0;
  const std::pair<int, int> pairs[] = {{res::kRelayMakeOnFaultRadio, res::kRelayBreakOnFaultRadio},
                                       {res::kResetManualRadio, res::kResetAutomaticRadio},
                                       {res::kMonitoringOnRadio, res::kMonitoringOffRadio}};
  const int checked[] = {c.makeOrBreak, c.resetMethod, c.monitoring};
  RunDialog([&](SimWindow& w) {
    for (int i = 0; i < 3; ++i) {
      const auto [first, second] = pairs[i];
      EXPECT_EQ(w.IsChecked(first), checked[i] == first) << first;
      EXPECT_EQ(w.IsChecked(second), checked[i] == second) << second;
    }
    EXPECT_EQ(w.Text(res::kRelayTimeEdit), "250");
    for (int port = 1; port <= kPortCount; ++port) {
      const int choice = ctx.image.PortMonitorChoice[port - 1];
      EXPECT_EQ(w.Selection(ListOf(port)), choice == 3 ? -1 : choice) << "port " << port;
      EXPECT_EQ(w.IsEnabled(ListOf(port)), monitoring) << "port " << port;
    }
    EXPECT_EQ(ctx.image.PortMonitorChoiceEdit, ctx.image.PortMonitorChoice);
    w.Click(ui::IDCANCEL);
  });
}

INSTANTIATE_TEST_SUITE_P(
    RelayControl, OpeningStateTest,
    // clang-format off
    ::testing::Values(
        OpeningCase{0x00, res::kRelayBreakOnFaultRadio, res::kResetAutomaticRadio,
                    res::kMonitoringOffRadio},
        OpeningCase{0x07, res::kRelayMakeOnFaultRadio, res::kResetManualRadio,
                    res::kMonitoringOnRadio},
        OpeningCase{0x01, res::kRelayMakeOnFaultRadio, res::kResetAutomaticRadio,
                    res::kMonitoringOffRadio},
        OpeningCase{0x02, res::kRelayBreakOnFaultRadio, res::kResetManualRadio,
                    res::kMonitoringOffRadio},
        // Command bits 3 and 4 do not show.
        OpeningCase{0x1C, res::kRelayBreakOnFaultRadio, res::kResetAutomaticRadio,
                    res::kMonitoringOnRadio}));

// --- The relay activation time ---

struct TimeCase {
  const char* typed;
  bool accepted;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}
// clang-format on

class ActivationTimeTest : public PortMonitorDialogTest,
                           public ::testing::WithParamInterface<TimeCase> {};

TEST_P(ActivationTimeTest, OnlyOneTo999IsSent) {
  const TimeCase& c = GetParam();
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  if (!c.accepted) host.AnswerBox(ui::IDOK);
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(ListOf(1), kNoLink);
    w.Type(res::kRelayTimeEdit, c.typed);
    w.Click(ui::IDOK);
    if (c.accepted) return;
    // The range box leaves the dialog open with nothing taken over.
    ASSERT_EQ(host.Boxes().size(), 1U);
    EXPECT_EQ(host.Boxes()[0].text, kRelayTimeRangeText);
    EXPECT_EQ(host.Boxes()[0].caption, "Range Error");
    EXPECT_EQ(host.Boxes()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(host.Boxes()[0].buttons, ui::Buttons::Ok);
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(ctx.sched.LineFree, 0);
    w.Click(ui::IDCANCEL);
  });
  if (c.accepted) {
    const unsigned seconds = static_cast<unsigned>(std::stoul(c.typed));
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(WrittenBlock().at(1), seconds);
    EXPECT_EQ(SwitchRegister(kRegRelayActivationTime), seconds);
    EXPECT_EQ(ctx.image.RelayActivationTime, seconds);
    EXPECT_EQ(ctx.image.PortMonitorChoice[0], kNoLink);
  } else {
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(line.Requests().empty());
    EXPECT_EQ(ctx.image.RelayActivationTime, 30);
    EXPECT_EQ(ctx.image.PortMonitorChoice[0], kIgnore);
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, ActivationTimeTest,
                         ::testing::Values(TimeCase{"1", true}, TimeCase{"999", true},
                                           TimeCase{" 42 ", true}, TimeCase{"0", false},
                                           TimeCase{"1000", false}, TimeCase{"", false},
                                           TimeCase{"abc", false}, TimeCase{"12x", false},
                                           TimeCase{"-5", false}));

TEST_F(PortMonitorDialogTest, AFixedTimeCanBeSentAfterARangeError) {
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  host.AnswerBox(ui::IDOK);
  const int result = RunDialog([&](SimWindow& w) {
    w.Type(res::kRelayTimeEdit, "0");
    w.Click(ui::IDOK);
    w.Type(res::kRelayTimeEdit, "5");
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(host.Boxes().size(), 1U);
  EXPECT_EQ(SwitchRegister(kRegRelayActivationTime), 5);
}

// --- Packing of registers 134 and 135 ---

struct PackingCase {
  const char* name;
  Choices image;
  std::vector<std::pair<int, int>> picks;  // port, entry
  std::uint16_t reg134;
  std::uint16_t reg135;
};

// Shown by name when a case fails.
void PrintTo(const PackingCase& c, std::ostream* os) { *os << c.name; }

class PackingTest : public PortMonitorDialogTest,
                    public ::testing::WithParamInterface<PackingCase> {};

TEST_P(PackingTest, ChoicesAreWrittenTwoBitsAPort) {
  const PackingCase& c = GetParam();
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  ctx.image.PortMonitorChoice = c.image;
  const int result = RunDialog([&](SimWindow& w) {
    for (const auto& [port, entry] : c.picks) w.Select(ListOf(port), entry);
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  const std::vector<std::uint16_t> block = WrittenBlock();
  ASSERT_EQ(block.size(), 4U);
  EXPECT_EQ(block[2], c.reg134);
  EXPECT_EQ(block[3], c.reg135);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorLow), c.reg134);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorHigh), c.reg135);
  EXPECT_EQ(ctx.image.PortMonitorPacked, (std::array<std::uint16_t, 2>{c.reg134, c.reg135}));
  EXPECT_EQ(ctx.image.MonitorBlockOut,
            (std::array<std::uint16_t, 4>{kRelayMonitoringEnabled, 30, c.reg134, c.reg135}));
  Choices expected = c.image;
  for (const auto& [port, entry] : c.picks) expected[port - 1] = static_cast<std::uint16_t>(entry);
  EXPECT_EQ(ctx.image.PortMonitorChoice, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PackingTest,
    // clang-format off
    ::testing::Values(
        PackingCase{"NoLinkAndLinkPresent", {}, {{1, kNoLink}, {2, kLinkPresent}}, 9, 0},
        PackingCase{"OthersPickedBackToIgnore",
                    {0, 0, 2, 1, 2, 1, 2, 1},
                    {{1, kNoLink}, {2, kLinkPresent}, {3, kIgnore}, {4, kIgnore}, {5, kIgnore},
                     {6, kIgnore}, {7, kIgnore}, {8, kIgnore}},
                    9, 0},
        PackingCase{"UpperPorts", {}, {{9, kLinkPresent}, {16, kNoLink}}, 0, 0x4002},
        PackingCase{"UntouchedImageIsWrittenBack",
                    {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 0xAAAA, 0x5555},
        // 3 shows no entry and goes back as 3 unless the user picks one.
        PackingCase{"ChoiceThreeKept", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {},
                    0x0300, 0xC000},
        PackingCase{"ChoiceThreeReplacedByAPick",
                    {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
                    {{5, kNoLink}, {16, kIgnore}}, 0x0100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every list reaches its own port's bits.
class PortRoutingTest : public PortMonitorDialogTest,
                        public ::testing::WithParamInterface<int> {};

TEST_P(PortRoutingTest, ListOfPortPSetsOnlyItsBits) {
  const int port = GetParam();
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  RunDialog([&](SimWindow& w) {
    w.Select(ListOf(port), kLinkPresent);
    w.Click(ui::IDOK);
  });
  // clang-format on
  const auto bits = static_cast<std::uint16_t>(kLinkPresent << (2 * ((port - 1) % 8)));
  EXPECT_EQ(SwitchRegister(kRegPortMonitorLow), port <= 8 ? bits : 0);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorHigh), port > 8 ? bits : 0);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortRoutingTest, ::testing::Range(1, kPortCount + 1));

// --- Monitoring on and off, and the model in force ---

TEST_F(PortMonitorDialogTest, MonitoringPairGreysAllListsYetTheirValuesAreWritten) {
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  ctx.image.PortMonitorChoice = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(ListOf(3), kNoLink);
    w.Click(res::kMonitoringOffRadio);
    EXPECT_TRUE(w.IsChecked(res::kMonitoringOffRadio));
    EXPECT_FALSE(w.IsChecked(res::kMonitoringOnRadio));
    EXPECT_EQ(ctx.image.RelayControl, 0);
    for (int port = 1; port <= kPortCount; ++port) EXPECT_FALSE(w.IsEnabled(ListOf(port)));
    w.Click(res::kMonitoringOnRadio);
    EXPECT_EQ(ctx.image.RelayControl, kRelayMonitoringEnabled);
    for (int port = 1; port <= kPortCount; ++port) EXPECT_TRUE(w.IsEnabled(ListOf(port)));
    w.Click(res::kMonitoringOffRadio);
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(WrittenBlock(), (std::vector<std::uint16_t>{0, 30, 0x0019, 0x8000}));
  EXPECT_EQ(SwitchRegister(kRegRelayControl), 0);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorLow), 0x0019);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorHigh), 0x8000);
}

TEST_F(TwelvePortMonitorDialogTest, UpperListsStayGreyYetTheirImageChoicesAreWritten) {
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  ctx.image.PortMonitorChoice = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 1};
  RunDialog([&](SimWindow& w) {
    const auto check = [&] {
      for (int port = 1; port <= kPortCount; ++port) {
        EXPECT_EQ(w.IsEnabled(ListOf(port)), port <= 12) << "port " << port;
      }
    };
    check();
    w.Click(res::kMonitoringOffRadio);
    w.Click(res::kMonitoringOnRadio);
    check();
    w.Select(ListOf(12), kLinkPresent);
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(WrittenBlock().at(3), 0x4980);
  EXPECT_EQ(SwitchRegister(kRegPortMonitorHigh), 0x4980);
}

struct ModelCase {
  std::uint8_t fileViewMode;
  std::uint8_t modelCode;
  std::uint8_t fileModelCode;
  bool upperListsUsable;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << "file view " << int{c.fileViewMode} << ", model " << int{c.modelCode} << ", file model "
      << int{c.fileModelCode};
}

class ModelInForceTest : public PortMonitorDialogTest,
                         public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelInForceTest, DecidesWhetherPorts13To16AreUsable) {
  const ModelCase& c = GetParam();
  ctx.sched.FileViewMode = c.fileViewMode;
  ctx.image.ModelCode = c.modelCode;
  ctx.sched.FileModelCode = c.fileModelCode;
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  RunDialog([&](SimWindow& w) {
    for (int port = 13; port <= kPortCount; ++port) {
      EXPECT_EQ(w.IsEnabled(ListOf(port)), c.upperListsUsable) << "port " << port;
    }
    EXPECT_TRUE(w.IsEnabled(ListOf(12)));
    w.Click(ui::IDCANCEL);
  });
}

INSTANTIATE_TEST_SUITE_P(Models, ModelInForceTest,
                         ::testing::Values(ModelCase{0, 15, 7, true}, ModelCase{0, 7, 15, false},
                                           ModelCase{1, 7, 15, true}, ModelCase{1, 15, 7, false},
                                           ModelCase{1, 15, 0, false}));

// --- Register 132 ---

struct RadioCase {
  int clicked;
  std::uint16_t before;
  std::uint16_t after;
  int unchecked;  // the other button of the pair
};

void PrintTo(const RadioCase& c, std::ostream* os) {
  *os << "click " << c.clicked << " on 0x" << std::hex << c.before << std::dec;
}

class RadioTest : public PortMonitorDialogTest, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(RadioTest, EachButtonSetsItsPairAndBitAndASentChangeStays) {
  const RadioCase& c = GetParam();
  ctx.image.RelayControl = c.before;
  RunDialog([&](SimWindow& w) {
    w.Click(c.clicked);
    EXPECT_TRUE(w.IsChecked(c.clicked));
    EXPECT_FALSE(w.IsChecked(c.unchecked));
    EXPECT_EQ(ctx.image.RelayControl, c.after);
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(WrittenBlock().at(0), c.after);
  EXPECT_EQ(SwitchRegister(kRegRelayControl), c.after);
  EXPECT_EQ(ctx.image.RelayControl, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RadioTest,
    ::testing::Values(
        RadioCase{res::kRelayMakeOnFaultRadio, 0x0, 0x1, res::kRelayBreakOnFaultRadio},
        RadioCase{res::kRelayBreakOnFaultRadio, 0x7, 0x6, res::kRelayMakeOnFaultRadio},
        RadioCase{res::kResetManualRadio, 0x0, 0x2, res::kResetAutomaticRadio},
        RadioCase{res::kResetAutomaticRadio, 0x7, 0x5, res::kResetManualRadio},
        RadioCase{res::kMonitoringOnRadio, 0x0, 0x4, res::kMonitoringOffRadio},
        RadioCase{res::kMonitoringOffRadio, 0x7, 0x3, res::kMonitoringOnRadio},
        // Clicking the button already checked changes nothing.
        RadioCase{res::kRelayMakeOnFaultRadio, 0x1, 0x1, res::kRelayBreakOnFaultRadio}));

TEST_F(PortMonitorDialogTest, CommandBitsGoOutClearWhileTheImageKeepsThem) {
  ctx.image.RelayControl = 0x1F;
  RunDialog([&](SimWindow& w) { w.Click(ui::IDOK); });
  EXPECT_EQ(WrittenBlock().at(0), 0x07);
  EXPECT_EQ(ctx.image.MonitorBlockOut[0], 0x07);
  EXPECT_EQ(ctx.image.RelayControl, 0x1F);
}

// --- Closing without sending puts the relay bits back ---

struct AbandonCase {
  const char* name;
  std::uint8_t fileViewMode;
  std::function<void(SimWindow&)> close;
};

// Shown by name when a case fails.
void PrintTo(const AbandonCase& c, std::ostream* os) { *os << c.name; }

class AbandonedEditTest : public PortMonitorDialogTest,
                          public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonedEditTest, RelayBitsAreRestoredAndNothingIsSent) {
  const AbandonCase& c = GetParam();
  ctx.sched.FileViewMode = c.fileViewMode;
  ctx.sched.FileModelCode = kModel16Port;
  // Monitoring on, with a clear-faults command waiting in bit 3.
  ctx.image.RelayControl = 0x0C;
  ctx.image.PortMonitorChoice[0] = kNoLink;
  const SwitchImage before = ctx.image;
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(ListOf(1), kLinkPresent);
    w.Click(res::kRelayMakeOnFaultRadio);
    w.Click(res::kResetManualRadio);
    w.Click(res::kMonitoringOffRadio);
    ASSERT_EQ(ctx.image.RelayControl, 0x0B);
    w.Type(res::kRelayTimeEdit, "77");
    c.close(w);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_TRUE(host.Boxes().empty());
  EXPECT_EQ(ctx.image.RelayControl, 0x0C);
  EXPECT_EQ(ctx.image.PortMonitorChoice, before.PortMonitorChoice);
  EXPECT_EQ(ctx.image.RelayActivationTime, before.RelayActivationTime);
  EXPECT_EQ(ctx.image.MonitorBlockOut, before.MonitorBlockOut);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, AbandonedEditTest,
    ::testing::Values(AbandonCase{"Cancel", 0, [](SimWindow& w) { w.Click(ui::IDCANCEL); }},
                      AbandonCase{"EscOrCloseBox", 0, [](SimWindow& w) { w.Close(); }},
                      AbandonCase{"FileViewOk", 1, [](SimWindow& w) { w.Click(ui::IDOK); }},
                      AbandonCase{"FileViewCancel", 1,
                                  [](SimWindow& w) { w.Click(ui::IDCANCEL); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortMonitorDialogTest, CancelWhileWaitingKeepsTheSentBits) {
  ctx.image.RelayControl = 0;
  const int result = RunDialog([&](SimWindow& w) {
    w.Click(res::kRelayMakeOnFaultRadio);
    w.Click(ui::IDOK);
    // Once the acknowledgement is in: a Cancel before it warns.
    host.After(300, [&w] { w.Click(ui::IDCANCEL); });
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(WrittenBlock().at(0), kRelayMakeOnFault);
  EXPECT_EQ(ctx.image.RelayControl, kRelayMakeOnFault);
}

// --- OK, then an edit, then a close that sends nothing more ---

// Radio clicks after the write change RelayControl but are never sent;
// whichever way the dialog then closes, bits 0 to 2 go back to what the
// switch was last told, so a later Clear Faults does not carry them out.
struct EditAfterSendCase {
  const char* name;
  void (*close)(SimWindow&);
  bool rangeBox;  // the close happens while a Range Error box is open
};

// Shown by name when a case fails.
void PrintTo(const EditAfterSendCase& c, std::ostream* os) { *os << c.name; }

class EditAfterSendTest : public PortMonitorDialogTest,
                          public ::testing::WithParamInterface<EditAfterSendCase> {};

TEST_P(EditAfterSendTest, RelayBitsGoBackToThoseLastSent) {
  const EditAfterSendCase& c = GetParam();
  // A Clear Faults command waits in bit 3; it is no edit of this dialog.
  ctx.image.RelayControl = kRelayClearFaults;
  if (c.rangeBox) host.AnswerBox(ui::IDOK, 2 * kPortMonitorWaitMs);
  std::uint16_t edited = 0;
  const int result = RunDialog([&](SimWindow& w) {
    w.Click(res::kRelayMakeOnFaultRadio);
    w.Click(ui::IDOK);
    host.After(300, [&] {
      w.Click(res::kResetManualRadio);
      w.Click(res::kMonitoringOnRadio);
      edited = ctx.image.RelayControl;
      c.close(w);
    });
  });
  EXPECT_EQ(edited, 0x0F);
  EXPECT_EQ(result, c.name == std::string("Cancel") ? ui::IDCANCEL : ui::IDOK);
  EXPECT_EQ(WrittenBlock().at(0), kRelayMakeOnFault);
  EXPECT_EQ(SwitchRegister(kRegRelayControl) & kRelaySettingsBits, kRelayMakeOnFault);
  EXPECT_EQ(ctx.image.RelayControl, kRelayMakeOnFault | kRelayClearFaults);
  EXPECT_EQ(host.Boxes().size(), c.rangeBox ? 1U : 0U) << "no warning: the write was confirmed";
}

INSTANTIATE_TEST_SUITE_P(
    Closes, EditAfterSendTest,
    ::testing::Values(EditAfterSendCase{"Cancel", [](SimWindow& w) { w.Click(ui::IDCANCEL); },
                                        false},
                      EditAfterSendCase{"WaitRunsOut", [](SimWindow&) {}, false},
                      EditAfterSendCase{"WaitRunsOutDuringARangeError",
                                        [](SimWindow& w) {
                                          w.Type(res::kRelayTimeEdit, "0");
                                          w.Click(ui::IDOK);
                                        },
                                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The write-wait ---

TEST_F(PortMonitorDialogTest, ConfirmedWriteClosesQuietlyAfterTheWait) {
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  std::int64_t okAt = -1;
  const int result = RunDialog([&](SimWindow& w) {
    okAt = host.Now();
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(host.Boxes().empty());
  EXPECT_EQ(host.Now() - okAt, kPortMonitorWaitMs);
  EXPECT_EQ(line.Requests().size(), 1U);
}

TEST_F(PortMonitorDialogTest, DroppedAcknowledgementBringsTheWarningBox) {
  ctx.image.RelayControl = kRelayMonitoringEnabled;
  slave.Faults().QueueNext({.drop = true});
  host.AnswerBox(ui::IDOK);
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(ListOf(2), kLinkPresent);
    w.Click(ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  ASSERT_EQ(host.Boxes().size(), 1U);
  EXPECT_EQ(host.Boxes()[0].caption, kNotConfirmedCaption);
  EXPECT_EQ(host.Boxes()[0].icon, ui::Icon::Warning);
  // The switch took the write; only its answer was lost.
  EXPECT_EQ(SwitchRegister(kRegPortMonitorLow), 0x0008);
  EXPECT_EQ(ctx.image.PortMonitorChoice[1], kLinkPresent);
}

}  // namespace
}  // namespace orna::testing
