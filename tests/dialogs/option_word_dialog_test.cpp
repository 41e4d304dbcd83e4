// What the advanced settings and QoS dialogs share: the opening marks, the
// word a confirmed OK sends (the tables are in advanced_dialog_test.cpp and
// qos_dialog_test.cpp), and the life of the dialog around the write: the
// question, the one-second wait, and every way out without sending.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dialogs/settings_dialog.h"
#include "tests/dialogs/option_word_fixture.h"

namespace orna::testing {
namespace {

using ui::sim::SimWindow;

}  // namespace

TEST_P(OptionOpeningTest, MarksFollowTheImage) {
  Stored() = GetParam().value;
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              ExpectChecked(w, GetParam().checked);
              w.Click(ui::IDCANCEL);
            }),
            ui::IDCANCEL);
  EXPECT_TRUE(Writes().empty());
}

TEST_P(OptionEditTest, ConfirmedOkSendsTheEditedWord) {
  const EditCase& c = GetParam();
  Stored() = c.initial;
  ASSERT_EQ(device.Write(kind_.reg, std::vector<std::uint16_t>{c.initial}),
            switchsim::ModbusException::None);
  std::vector<bool> marksAfterClicks;
  host.AnswerBox(ui::IDYES);
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              for (const int id : c.clicks) w.Click(id);
              marksAfterClicks = Marks(w);
              w.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(WrittenValues(), std::vector<std::uint16_t>{c.expected});
  EXPECT_EQ(Stored(), c.expected);
  EXPECT_EQ(SwitchRegister(kind_.reg), c.expected);
  EXPECT_EQ(host.Boxes().size(), 1U) << "only the question; the switch confirmed";

  // The clicks left the marks a fresh opening shows for the stored word.
  RunDialog([&](SimWindow& w) {
    EXPECT_EQ(Marks(w), marksAfterClicks);
    w.Click(ui::IDCANCEL);
  });
}

namespace {

class OptionLifecycleTest : public OptionWordFixture,
                            public ::testing::WithParamInterface<const OptionDialogKind*> {
 protected:
  static constexpr std::uint16_t kImageValue = 0xA581;

  OptionLifecycleTest() : OptionWordFixture(*GetParam()) { Stored() = kImageValue; }
};

TEST_P(OptionLifecycleTest, QuestionAsksToResetTheSwitch) {
  host.AnswerBox(ui::IDNO);
  RunDialog([](SimWindow& w) { w.Click(ui::IDOK); });
  ASSERT_EQ(host.Boxes().size(), 1U);
  const ui::MessageBoxSpec& box = host.Boxes()[0];
  EXPECT_EQ(box.text,
            "To use these settings, the switch will be reset.\n Continue with the operation?");
  EXPECT_EQ(box.caption, "Confirm Setting Change");
  EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
  EXPECT_EQ(box.icon, ui::Icon::Warning);
  EXPECT_EQ(box.defaultButton, ui::IDYES);
}

// No, Cancel, Esc and OK in file view close at once: nothing is sent and
// the image keeps its value, whatever was clicked.
struct LeaveCase {
  const char* name;
  bool fileView;
  int answer;  // to the question, 0 when none is asked
  void (*leave)(SimWindow&);
};

class OptionLeaveTest
    : public OptionWordFixture,
      public ::testing::WithParamInterface<std::tuple<const OptionDialogKind*, LeaveCase>> {
 protected:
  OptionLeaveTest() : OptionWordFixture(*std::get<0>(GetParam())) {}
};

TEST_P(OptionLeaveTest, NothingSentAndImageKept) {
  const LeaveCase& c = std::get<1>(GetParam());
  Stored() = 0x1234;
  ctx.sched.FileViewMode = c.fileView ? 1 : 0;
  if (c.answer != 0) host.AnswerBox(c.answer);
  const std::int64_t start = host.Now();
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              for (const int id : kind_.controls) {
                if (!w.IsChecked(id)) w.Click(id);
              }
              c.leave(w);
            }),
            ui::IDCANCEL);
  EXPECT_EQ(host.Now(), start) << "closes at once";
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_EQ(Stored(), 0x1234);
  EXPECT_EQ(host.Boxes().size(), c.answer != 0 ? 1U : 0U);
}

const LeaveCase kLeaveCases[] = {
    {"NoAtQuestion", false, ui::IDNO, [](SimWindow& w) { w.Click(ui::IDOK); }},
    {"CancelButton", false, 0, [](SimWindow& w) { w.Click(ui::IDCANCEL); }},
    {"CloseBox", false, 0, [](SimWindow& w) { w.Close(); }},
    {"OkInFileView", true, 0, [](SimWindow& w) { w.Click(ui::IDOK); }},
};

TEST_P(OptionLifecycleTest, ConfirmedOkWaitsOneSecondThenClosesWithOk) {
  std::int64_t okAt = -1;
  std::uint16_t edited = 0;
  host.AnswerBox(ui::IDYES);
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              w.Click(ChangingClick(w));
              edited = Edited();
              EXPECT_EQ(Stored(), kImageValue) << "a click changes only the working copy";
              okAt = host.Now();
              w.Click(ui::IDOK);
              EXPECT_EQ(Stored(), edited) << "stored before the wait";
              EXPECT_FALSE(w.Ended());
            }),
            ui::IDOK);
  EXPECT_NE(edited, kImageValue);
  EXPECT_EQ(host.Now(), okAt + 1000);
  ASSERT_EQ(line.RequestTimes().size(), 1U);
  EXPECT_EQ(line.RequestTimes()[0], okAt);
  EXPECT_EQ(WrittenValues(), std::vector<std::uint16_t>{edited});
  EXPECT_EQ(SwitchRegister(kind_.reg), edited);
}

// A reply that never comes or fails its check: the dialog still closes
// after the second, keeps the new value in the image, and says so.
struct LostAckCase {
  const char* name;
  switchsim::ReplyFault fault;
  bool unplugged;
};

class OptionLostAckTest
    : public OptionWordFixture,
      public ::testing::WithParamInterface<std::tuple<const OptionDialogKind*, LostAckCase>> {
 protected:
  OptionLostAckTest() : OptionWordFixture(*std::get<0>(GetParam())) {}
};

TEST_P(OptionLostAckTest, WarnsAndKeepsTheNewValue) {
  const LostAckCase& c = std::get<1>(GetParam());
  Stored() = 0x0100;
  slave.Faults().QueueNext(c.fault);
  line.SetUnplugged(c.unplugged);
  std::int64_t okAt = -1;
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDOK);
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              w.Click(ChangingClick(w));
              okAt = host.Now();
              w.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(host.Now(), okAt + 1000);
  ASSERT_EQ(host.Boxes().size(), 2U);
  EXPECT_EQ(host.Boxes()[1].caption, kNotConfirmedCaption);
  EXPECT_EQ(host.Boxes()[1].text, kNotConfirmedText);
  EXPECT_EQ(host.Boxes()[1].icon, ui::Icon::Warning);
  EXPECT_EQ(WrittenValues().size(), 1U);
  EXPECT_EQ(Stored(), WrittenValues().at(0));
  EXPECT_NE(Stored(), 0x0100);
}

const LostAckCase kLostAckCases[] = {
    {"Dropped", {.drop = true}, false},
    {"BadCrc", {.corruptCrc = true}, false},
    {"Truncated", {.truncateBytes = 3}, false},
    {"TooLate", {.extraDelayMs = 1500}, false},
    {"Unplugged", {}, true},
};

TEST_P(OptionLifecycleTest, SecondOkWhileWaitingAsksAndSendsAgain) {
  std::int64_t secondOkAt = -1;
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDYES);
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              w.Click(ui::IDOK);
              host.After(400, [&] {
                w.Click(ChangingClick(w));
                secondOkAt = host.Now();
                w.Click(ui::IDOK);
              });
            }),
            ui::IDOK);
  EXPECT_EQ(host.Now(), secondOkAt + 1000) << "the second OK restarts the wait";
  const auto values = WrittenValues();
  ASSERT_EQ(values.size(), 2U);
  EXPECT_EQ(values[0], kImageValue);
  EXPECT_NE(values[1], kImageValue);
  EXPECT_EQ(Stored(), values[1]);
  EXPECT_EQ(SwitchRegister(kind_.reg), values[1]);
  EXPECT_EQ(host.Boxes().size(), 2U) << "two questions, no warning";
}

// The acknowledgement already came: it is taken and judged, so nothing is
// left on the line and no warning follows.
TEST_P(OptionLifecycleTest, CancelWhileWaitingClosesAtOnceTakingTheAck) {
  std::int64_t cancelAt = -1;
  host.AnswerBox(ui::IDYES);
  EXPECT_EQ(RunDialog([&](SimWindow& w) {
              w.Click(ui::IDOK);
              host.After(500, [&] {
                cancelAt = host.Now();
                w.Click(ui::IDCANCEL);
              });
            }),
            ui::IDCANCEL);
  EXPECT_EQ(host.Now(), cancelAt);
  EXPECT_EQ(WrittenValues(), std::vector<std::uint16_t>{kImageValue});
  EXPECT_EQ(backend.Pending(), 0U);
  EXPECT_EQ(host.Boxes().size(), 1U) << "the question only";
}

TEST_P(OptionLifecycleTest, ReopeningDropsAbandonedEdits) {
  RunDialog([&](SimWindow& w) {
    w.Click(ChangingClick(w));
    w.Click(ui::IDCANCEL);
  });
  std::uint16_t reloaded = 0;
  RunDialog([&](SimWindow& w) {
    reloaded = Edited();
    w.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(reloaded, kImageValue);
}

const OptionDialogKind* const kKinds[] = {&kAdvancedKind, &kAdvanced12Kind, &kQosKind};

std::string KindName(const ::testing::TestParamInfo<const OptionDialogKind*>& info) {
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OptionLifecycleTest, ::testing::ValuesIn(kKinds), KindName);
INSTANTIATE_TEST_SUITE_P(Dialogs, OptionLeaveTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kLeaveCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->name) + "_" +
                                  std::get<1>(info.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(Dialogs, OptionLostAckTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kLostAckCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orna::testing
