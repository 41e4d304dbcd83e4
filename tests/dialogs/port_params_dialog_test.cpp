// Both "Port Parameters" dialogs: edits encoded into the port registers,
// what reaches the switch, and every way the dialog closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

#include "image/register_rules.h"
#include "tests/dialogs/port_params_fixture.h"

namespace orna::testing {
namespace {

using ui::sim::SimWindow;

// Every port canonical (its low bits as the dialog would write them), with
// a different high byte per port so a mixed-up register shows.
PortWords BaseWords() {
  PortWords words{};
  for (int port = 1; port <= kPortCount; ++port) {
    words[static_cast<std::size_t>(port - 1)] = static_cast<std::uint16_t>((port << 8) | 0x0009);
  }
  return words;
}

// What a confirmed OK writes for `words` under `model`.
std::vector<std::uint16_t> Expected(const PortModel& model, PortWords words) {
  for (int reg = model.activePorts + 1; reg <= model.registersWritten; ++reg) {
    auto& word = words[static_cast<std::size_t>(reg - 1)];
    word = static_cast<std::uint16_t>((word & 0xFFF0) | 0x000E);
  }
  return {words.begin(), words.begin() + model.registersWritten};
}

struct Action {
  enum Kind { Select, ClickBox } kind;
  int choice = 0;
};

struct EditCase {
  const char* name;
  int port;
  std::uint16_t before;
  std::vector<Action> actions;
  std::uint16_t after;
  bool boxEnabled;
  bool boxChecked;
};

// clang-format off
const EditCase kEditCases[] = {
    {"HalfDuplexGreysBoxButKeepsItsCheck", 3, 0x0309, {{Action::Select, 1}}, 0x0308, false, true},
    {"AutoNegotiateWithFlowControl", 1, 0x0100, {{Action::Select, 0}, {Action::ClickBox}}, 0x0109,
     true, true},
    {"HundredFullWithoutFlowControl", 2, 0x020C, {{Action::Select, 4}, {Action::ClickBox}}, 0x0206,
     true, false},
    {"HundredHalfKeepsBits8And9", 4, 0x0305, {{Action::Select, 3}}, 0x0302, false, false},
    {"HalfToTenFullEnablesTheCheckedBox", 5, 0xF00A, {{Action::Select, 2}}, 0xF00C, true, true},
    {"UncheckThenHalfDuplex", 8, 0x080D, {{Action::ClickBox}, {Action::Select, 1}}, 0x0800, false,
     false},
    {"TwoClicksLeaveTheFlag", 10, 0x0A06, {{Action::ClickBox}, {Action::ClickBox}}, 0x0A06, true,
     false},
};
// clang-format on

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class PortEdits : public PortParamsFixture,
                  public ::testing::WithParamInterface<std::tuple<const PortModel*, EditCase>> {
 protected:
  PortEdits() : PortParamsFixture(*std::get<0>(GetParam())) {}
};

TEST_P(PortEdits, AreEncodedAndWrittenToTheSwitch) {
  const EditCase& edit = std::get<1>(GetParam());
  PortWords before = BaseWords();
  before[static_cast<std::size_t>(edit.port - 1)] = edit.before;
  Load(before);
  PortWords after = before;
  after[static_cast<std::size_t>(edit.port - 1)] = edit.after;
  const std::vector<std::uint16_t> expected = Expected(model_, after);
  const auto row = Row(edit.port);

  host.AnswerBox(ui::IDYES);
  const int result = RunDialog([&](SimWindow& w) {
    EXPECT_EQ(ctx.sched.LineFree, 0);
    EXPECT_EQ(w.Selection(row.list), SpeedDuplexChoice(edit.before));
    EXPECT_EQ(w.IsChecked(row.flowBox), (edit.before & 0x8) != 0);
    for (const Action& action : edit.actions) {
      if (action.kind == Action::Select)
        w.Select(row.list, action.choice);
      else
        w.Click(row.flowBox);
    }
    EXPECT_EQ(w.IsEnabled(row.flowBox), edit.boxEnabled);
    EXPECT_EQ(w.IsChecked(row.flowBox), edit.boxChecked);
    EXPECT_TRUE(Writes().empty()) << "nothing goes out before OK";
    w.Click(ui::IDOK);
  });

  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(host.Now(), kPortParamsWaitMs);
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(WrittenWords(Writes()[0]), expected);
  PortWords onSwitch = before;
  std::copy(expected.begin(), expected.end(), onSwitch.begin());
  EXPECT_EQ(SwitchWords(), onSwitch) << "registers past the count keep their values";
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ctx.image.PortConfig.begin()));
  const auto port = static_cast<std::size_t>(edit.port - 1);
  EXPECT_EQ(ctx.image.PortSpeedDuplex[port], SpeedDuplexChoice(edit.after));
  EXPECT_EQ(ctx.image.PortFlowControl[port], (edit.after & 0x8) ? 1 : 0);
  EXPECT_EQ(ctx.sched.LineFree, 1);
  ASSERT_EQ(host.Boxes().size(), 1u) << "only the confirmation: the write was acknowledged";
  EXPECT_EQ(host.Boxes()[0].caption, kConfirmResetCaption);
  ExpectNoErrors();
}

std::string EditName(const ::testing::TestParamInfo<PortEdits::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(BothModels, PortEdits,
                         ::testing::Combine(::testing::Values(&kSixteenPort, &kTwelvePort),
                                            ::testing::ValuesIn(kEditCases)),
                         EditName);

// Closing without a confirmed OK sends nothing and leaves the image.
struct CloseCase {
  const char* name;
  bool fileView;
  int answer;  // to the confirmation; 0 when none may appear
  int button;  // IDOK, IDCANCEL, or 0 for Esc
  int result;
  bool sends;
};

const CloseCase kCloseCases[] = {
    {"YesSends", false, ui::IDYES, ui::IDOK, ui::IDOK, true},
    {"NoAtConfirmation", false, ui::IDNO, ui::IDOK, ui::IDCANCEL, false},
    {"OkInFileView", true, 0, ui::IDOK, ui::IDCANCEL, false},
    {"Cancel", false, 0, ui::IDCANCEL, ui::IDCANCEL, false},
    {"Escape", false, 0, 0, ui::IDCANCEL, false},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PortClose : public PortParamsFixture,
                  public ::testing::WithParamInterface<std::tuple<const PortModel*, CloseCase>> {
 protected:
  PortClose() : PortParamsFixture(*std::get<0>(GetParam())) {}
};

TEST_P(PortClose, SendsOnlyAfterYesAndAlwaysFreesTheLine) {
  const CloseCase& close = std::get<1>(GetParam());
  Load(BaseWords());
  ctx.sched.FileViewMode = close.fileView ? 1 : 0;
  const SwitchImage imageBefore = ctx.image;
  if (close.answer != 0) host.AnswerBox(close.answer);

  const int result = RunDialog([&](SimWindow& w) {
    EXPECT_EQ(ctx.sched.LineFree, 0);
    w.Select(Row(1).list, 4);
    w.Click(Row(1).flowBox);
    w.Select(Row(2).list, 1);
    if (close.button == 0)
      w.Close();
    else
      w.Click(close.button);
  });

  EXPECT_EQ(result, close.result);
  EXPECT_EQ(ctx.sched.LineFree, 1);
  EXPECT_EQ(host.Boxes().size(), close.answer != 0 ? 1u : 0u);
  if (close.answer != 0) {
    const ui::MessageBoxSpec& box = host.Boxes()[0];
    EXPECT_EQ(box.text, kConfirmResetText);
    EXPECT_EQ(box.caption, kConfirmResetCaption);
    EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(box.icon, ui::Icon::Warning);
    EXPECT_EQ(box.defaultButton, ui::IDYES);
  }
  const std::size_t first = 0, second = 1;
  if (close.sends) {
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(SwitchRegister(1), 0x0106);
    EXPECT_EQ(SwitchRegister(2), 0x0208);
    EXPECT_EQ(ctx.image.PortSpeedDuplex[first], 4);
    EXPECT_EQ(ctx.image.PortFlowControl[first], 0);
    EXPECT_EQ(ctx.image.PortSpeedDuplex[second], 1);
  } else {
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(SwitchWords(), BaseWords());
    EXPECT_EQ(ctx.image.PortConfig, imageBefore.PortConfig);
    EXPECT_EQ(ctx.image.PortSpeedDuplex, imageBefore.PortSpeedDuplex);
    EXPECT_EQ(ctx.image.PortFlowControl, imageBefore.PortFlowControl);
  }
  ExpectNoErrors();
}

std::string CloseName(const ::testing::TestParamInfo<PortClose::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(BothModels, PortClose,
                         ::testing::Combine(::testing::Values(&kSixteenPort, &kTwelvePort),
                                            ::testing::ValuesIn(kCloseCases)),
                         CloseName);

// A reply the switch did not give, or one that does not pass the reader:
// the user is warned, the dialog still closes with OK and the image keeps
// the values just entered.
struct FaultCase {
  const char* name;
  switchsim::ReplyFault fault;
};

const FaultCase kFaultCases[] = {
    {"Dropped", {.drop = true}},
    {"BadCrc", {.corruptCrc = true}},
    {"Short", {.truncateBytes = 3}},
    {"TooLate", {.extraDelayMs = 1500}},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class PortUnconfirmed
    : public PortParamsFixture,
      public ::testing::WithParamInterface<std::tuple<const PortModel*, FaultCase>> {
 protected:
  PortUnconfirmed() : PortParamsFixture(*std::get<0>(GetParam())) {}
};

TEST_P(PortUnconfirmed, WarnsAndClosesWithTheNewValues) {
  Load(BaseWords());
  slave.Faults().QueueNext(std::get<1>(GetParam()).fault);
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDOK);

  const int result = RunDialog([&](SimWindow& w) {
    w.Select(Row(3).list, 3);
    w.Click(ui::IDOK);
  });

  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(host.Now(), kPortParamsWaitMs);
  ASSERT_EQ(host.Boxes().size(), 2u);
  EXPECT_EQ(host.Boxes()[1].text, kNotConfirmedText);
  EXPECT_EQ(host.Boxes()[1].caption, kNotConfirmedCaption);
  EXPECT_EQ(host.Boxes()[1].icon, ui::Icon::Warning);
  EXPECT_EQ(ctx.image.PortSpeedDuplex[2], 3);
  EXPECT_EQ(ctx.image.PortConfig[2], 0x030A);
  EXPECT_EQ(ctx.sched.LineFree, 1);
  ExpectNoErrors();
}

std::string FaultName(const ::testing::TestParamInfo<PortUnconfirmed::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(BothModels, PortUnconfirmed,
                         ::testing::Combine(::testing::Values(&kSixteenPort, &kTwelvePort),
                                            ::testing::ValuesIn(kFaultCases)),
                         FaultName);

class PortWaiting : public PortParamsFixture,
                    public ::testing::WithParamInterface<const PortModel*> {
 protected:
  PortWaiting() : PortParamsFixture(*GetParam()) {}
};

// OK while waiting asks again, sends the newer values and starts the wait
// over; a No then leaves the first write standing and closes at once.
TEST_P(PortWaiting, SecondOkAsksAndSendsAgain) {
  Load(BaseWords());
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDYES);
  bool openAfterFirstWait = false;
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(Row(1).list, 1);
    w.Click(ui::IDOK);
    host.At(600, [&] {
      w.Select(Row(2).list, 3);
      w.Click(ui::IDOK);
    });
    host.At(kPortParamsWaitMs + 100, [&] { openAfterFirstWait = !w.Ended(); });
  });

  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(openAfterFirstWait) << "the second OK restarts the interval";
  EXPECT_EQ(host.Now(), 600 + kPortParamsWaitMs);
  ASSERT_EQ(Writes().size(), 2u);
  EXPECT_EQ(WrittenWords(Writes()[0])[1], 0x0209);
  EXPECT_EQ(WrittenWords(Writes()[1])[0], 0x0108) << "the first edit is in the image already";
  EXPECT_EQ(WrittenWords(Writes()[1])[1], 0x020A);
  EXPECT_EQ(SwitchRegister(1), 0x0108);
  EXPECT_EQ(SwitchRegister(2), 0x020A);
  EXPECT_EQ(ctx.sched.LineFree, 1);
  ExpectNoErrors();
}

TEST_P(PortWaiting, NoAtTheSecondConfirmationClosesAtOnce) {
  Load(BaseWords());
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDNO);
  const int result = RunDialog([&](SimWindow& w) {
    w.Select(Row(1).list, 1);
    w.Click(ui::IDOK);
    host.At(600, [&] { w.Click(ui::IDOK); });
  });

  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(host.Now(), 600);
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_EQ(SwitchRegister(1), 0x0108);
  EXPECT_EQ(ctx.image.PortSpeedDuplex[0], 1);
  EXPECT_EQ(ctx.sched.LineFree, 1);
  ExpectNoErrors();
}

INSTANTIATE_TEST_SUITE_P(BothModels, PortWaiting, ::testing::Values(&kSixteenPort, &kTwelvePort),
                         [](const auto& info) { return std::string(info.param->name); });

// Every row of the 16-port dialog is its own port, by the ids a person sees.
class SixteenPortRows : public PortParamsFixture {
 protected:
  SixteenPortRows() : PortParamsFixture(kSixteenPort) {}
};

TEST_F(SixteenPortRows, EachListAndBoxReachesItsOwnRegister) {
  PortWords before{};
  before.fill(0x0001);  // auto-negotiate, no flow control
  Load(before);
  host.AnswerBox(ui::IDYES);
  RunDialog([&](SimWindow& w) {
    for (int port = 1; port <= kPortCount; ++port) {
      EXPECT_EQ(w.Selection(1042 + port), 0) << port;
      EXPECT_TRUE(w.IsEnabled(port <= 4 ? 1058 + port : 1062 + port)) << port;
      EXPECT_FALSE(w.IsChecked(port <= 4 ? 1058 + port : 1062 + port)) << port;
    }
    // Port p: flow control on odd ports, then choice p % 5 (the box greys
    // for half duplex, so it is clicked first).
    for (int port = 1; port <= kPortCount; ++port) {
      if (port % 2 == 1) w.Click(port <= 4 ? 1058 + port : 1062 + port);
      w.Select(1042 + port, port % 5);
    }
    w.Click(ui::IDOK);
  });
  for (int port = 1; port <= kPortCount; ++port) {
    const std::uint16_t flow = port % 2 == 1 ? 0x8 : 0x0;
    EXPECT_EQ(SwitchRegister(port), SpeedDuplexBits(port % 5) | flow) << "port " << port;
  }
  ExpectNoErrors();
}

}  // namespace
}  // namespace orna::testing
