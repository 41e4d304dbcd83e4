// The write-wait every settings dialog shares, run on each of them: a box
// still open when the wait closes the dialog changes nothing once answered,
// and every close after a write the switch did not confirm says so, with
// the line kept from the scheduler until the warning is answered.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/modbus_address_dialog.h"
#include "dialogs/port_monitor_dialog.h"
#include "resources/modbus_address_dialog_ids.h"
#include "resources/port_monitor_dialog_ids.h"
#include "tests/dialogs/option_word_fixture.h"
#include "tests/dialogs/port_params_fixture.h"

namespace orna::testing {
namespace {

namespace res = orna::resources;
using ui::sim::SimWindow;

// The first (or the last) option control whose mark is off: a click on it
// surely changes the word.
int OptionClick(const SimWindow& w, const OptionDialogKind& kind, bool last) {
  int found = kind.controls.front();
  for (const int id : kind.controls) {
    if (w.IsChecked(id)) continue;
    found = id;
    if (!last) break;
  }
  return found;
}

struct WaitingDialog {
  const char* name;
  int modelCode;
  int waitMs;
  // The reset question comes before every write; the others check a
  // number instead and show a Range Error box when it is out of range.
  bool asks;
  std::unique_ptr<ui::Dialog> (*make)(AppContext&);
  // An entry the first OK sends.
  void (*enter)(SimWindow&);
  // The entry of the second OK: another valid one for the dialogs that ask,
  // one out of range for the others.
  void (*enterAgain)(SimWindow&);
  // What a sent OK stores in the image.
  std::uint32_t (*stored)(const SwitchImage&);
};
void PrintTo(const WaitingDialog* d, std::ostream* os) { *os << d->name; }

std::uint32_t PortWordsOneAndTwo(const SwitchImage& image) {
  return image.PortConfig[0] | static_cast<std::uint32_t>(image.PortConfig[1]) << 16;
}

const WaitingDialog kPortParams16{"PortParams16",
                                  kSixteenPort.modelCode,
                                  kPortParamsWaitMs,
                                  true,
                                  kSixteenPort.make,
                                  [](SimWindow& w) { w.Select(res::kPortParamsRows[0].list, 1); },
                                  [](SimWindow& w) { w.Select(res::kPortParamsRows[1].list, 3); },
                                  PortWordsOneAndTwo};
const WaitingDialog kPortParams12{"PortParams12",
                                  kTwelvePort.modelCode,
                                  kPortParamsWaitMs,
                                  true,
                                  kTwelvePort.make,
                                  [](SimWindow& w) { w.Select(res::kPortParams12Rows[0].list, 1); },
                                  [](SimWindow& w) { w.Select(res::kPortParams12Rows[1].list, 3); },
                                  PortWordsOneAndTwo};
const WaitingDialog kAdvanced16{
    "Advanced16",
    kAdvancedKind.modelCode,
    kOptionWordWaitMs,
    true,
    kAdvancedKind.make,
    [](SimWindow& w) { w.Click(OptionClick(w, kAdvancedKind, false)); },
    [](SimWindow& w) { w.Click(OptionClick(w, kAdvancedKind, true)); },
    [](const SwitchImage& image) -> std::uint32_t { return image.AdvancedConfig; }};
const WaitingDialog kAdvanced12{
    "Advanced12",
    kAdvanced12Kind.modelCode,
    kOptionWordWaitMs,
    true,
    kAdvanced12Kind.make,
    [](SimWindow& w) { w.Click(OptionClick(w, kAdvanced12Kind, false)); },
    [](SimWindow& w) { w.Click(OptionClick(w, kAdvanced12Kind, true)); },
    [](const SwitchImage& image) -> std::uint32_t { return image.AdvancedConfig; }};
const WaitingDialog kQos{"Qos",
                         kQosKind.modelCode,
                         kOptionWordWaitMs,
                         true,
                         kQosKind.make,
                         [](SimWindow& w) { w.Click(OptionClick(w, kQosKind, false)); },
                         [](SimWindow& w) { w.Click(OptionClick(w, kQosKind, true)); },
                         [](const SwitchImage& image) -> std::uint32_t { return image.QosConfig; }};
const WaitingDialog kPortMonitor{
    "PortMonitor",
    kModel16Port,
    kPortMonitorWaitMs,
    false,
    [](AppContext& c) -> std::unique_ptr<ui::Dialog> {
      return std::make_unique<CPortMonitorDlg>(c);
    },
    [](SimWindow& w) {
      w.Click(res::kRelayMakeOnFaultRadio);
      w.Type(res::kRelayTimeEdit, "45");
    },
    [](SimWindow& w) {
      w.Click(res::kResetManualRadio);
      w.Type(res::kRelayTimeEdit, "1000");
    },
    [](const SwitchImage& image) -> std::uint32_t {
      return image.RelayControl | static_cast<std::uint32_t>(image.RelayActivationTime) << 16;
    }};
const WaitingDialog kModbusAddress{"ModbusAddress",
                                   kModel16Port,
                                   kModbusAddressWaitMs,
                                   false,
                                   [](AppContext& c) -> std::unique_ptr<ui::Dialog> {
                                     return std::make_unique<CModbusAddressDlg>(c);
                                   },
                                   [](SimWindow& w) { w.Type(res::kModbusAddressEdit, "5"); },
                                   [](SimWindow& w) { w.Type(res::kModbusAddressEdit, "500"); },
                                   [](const SwitchImage& image) -> std::uint32_t {
                                     return static_cast<std::uint32_t>(image.RequestedSlaveAddress);
                                   }};

const WaitingDialog* const kDialogs[] = {&kPortParams16, &kPortParams12, &kAdvanced16,
                                         &kAdvanced12,   &kQos,          &kPortMonitor,
                                         &kModbusAddress};

class WriteWaitFixture : public DialogFixture {
 protected:
  explicit WriteWaitFixture(const WaitingDialog& d)
      : DialogFixture({.modelCode = d.modelCode}), d_(d) {}

  int RunDialog(const ui::sim::SimHost::WindowAction& script) {
    auto dialog = d_.make(ctx);
    const int result = Run(*dialog, [&](SimWindow& w) {
      EXPECT_EQ(ctx.sched.LineFree, 0);
      script(w);
    });
    EXPECT_EQ(ctx.sched.LineFree, 1);
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
    return result;
  }
  // The first OK; a question is answered as the test scripted.
  void FirstOk(SimWindow& w) {
    d_.enter(w);
    w.Click(ui::IDOK);
  }

  const WaitingDialog& d_;
};

// --- A box outliving its dialog ---

class BoxOutlivesDialog : public WriteWaitFixture,
                          public ::testing::WithParamInterface<const WaitingDialog*> {
 protected:
  BoxOutlivesDialog() : WriteWaitFixture(*GetParam()) {}
};

// A second OK opens a box (the question again, or a Range Error) and the
// user leaves it open past the first write's wait: the wait closes the
// dialog underneath. Yes or OK then stores and sends nothing, and the
// program and the switch agree on everything the first write changed.
TEST_P(BoxOutlivesDialog, AnsweringItAfterTheCloseChangesNothing) {
  if (d_.asks) host.AnswerBox(ui::IDYES);
  host.AnswerBox(d_.asks ? ui::IDYES : ui::IDOK, 2 * d_.waitMs);
  std::uint32_t storedBefore = 0;
  switchsim::SwitchSettings switchBefore;
  bool closedUnderTheBox = false;
  const int result = RunDialog([&](SimWindow& w) {
    FirstOk(w);
    host.After(200, [&] {
      storedBefore = d_.stored(ctx.image);
      switchBefore = device.Settings();
      d_.enterAgain(w);
      w.Click(ui::IDOK);
    });
    host.At(d_.waitMs + 100, [&] { closedUnderTheBox = w.Ended() && ctx.sched.LineFree == 1; });
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_TRUE(closedUnderTheBox);
  EXPECT_EQ(host.Now(), 200 + 2 * d_.waitMs) << "the box was answered after the close";
  EXPECT_EQ(Writes().size(), 1U) << "nothing sent after the close";
  EXPECT_EQ(device.Settings(), switchBefore);
  EXPECT_EQ(d_.stored(ctx.image), storedBefore) << "nothing stored after the close";
  EXPECT_EQ(ctx.image.SlaveAddress, device.Address()) << "the program follows the switch";
  EXPECT_EQ(host.Boxes().size(), d_.asks ? 2U : 1U) << "no warning: the write was confirmed";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, BoxOutlivesDialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param->name); });

// --- Every close after a write judges its acknowledgement ---

enum class CloseBy { WaitRunsOut, Cancel, NoAtTheSecondQuestion };

struct CloseCase {
  const char* name;
  CloseBy by;
  bool ackLost;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseAfterWrite
    : public WriteWaitFixture,
      public ::testing::WithParamInterface<std::tuple<const WaitingDialog*, CloseCase>> {
 protected:
  CloseAfterWrite() : WriteWaitFixture(*std::get<0>(GetParam())) {}
};

// Whether the wait ran out, Cancel was pressed while waiting, or No was
// given to a second question: a write without its acknowledgement brings
// the warning, a confirmed one none. While the warning is open the poll
// holds the unconfirmed write and the line stays closed to queued commands,
// so the scheduler cannot open another dialog over this one.
TEST_P(CloseAfterWrite, WarnsExactlyWhenTheWriteWasNotConfirmed) {
  const CloseCase& c = std::get<1>(GetParam());
  if (c.ackLost) slave.Faults().QueueNext({.drop = true});
  if (d_.asks) host.AnswerBox(ui::IDYES);
  if (c.by == CloseBy::NoAtTheSecondQuestion) host.AnswerBox(ui::IDNO);
  constexpr std::int64_t kWarningOpenMs = 500;
  if (c.ackLost) host.AnswerBox(ui::IDOK, kWarningOpenMs);
  const std::int64_t closeAt = c.by == CloseBy::WaitRunsOut ? d_.waitMs : 300;
  bool lineTakenDuringWarning = false;
  const int result = RunDialog([&](SimWindow& w) {
    FirstOk(w);
    host.At(300, [&] {
      if (c.by == CloseBy::Cancel) w.Click(ui::IDCANCEL);
      if (c.by == CloseBy::NoAtTheSecondQuestion) {
        d_.enterAgain(w);
        w.Click(ui::IDOK);
      }
    });
    host.At(closeAt + kWarningOpenMs / 2, [&] {
      lineTakenDuringWarning =
          ctx.sched.LineFree == kLineFreeForPollOnly && ctx.sched.WriteHandedOver && !w.Ended();
    });
  });
  EXPECT_EQ(result, c.by == CloseBy::WaitRunsOut ? ui::IDOK : ui::IDCANCEL);
  EXPECT_EQ(Writes().size(), 1U);
  const auto& boxes = host.Boxes();
  const bool warned = !boxes.empty() && boxes.back().caption == kNotConfirmedCaption;
  EXPECT_EQ(warned, c.ackLost);
  if (warned) {
    EXPECT_EQ(boxes.back().text, kNotConfirmedText);
    EXPECT_EQ(boxes.back().icon, ui::Icon::Warning);
  }
  if (c.ackLost) {
    EXPECT_TRUE(lineTakenDuringWarning);
    EXPECT_EQ(host.Now(), closeAt + kWarningOpenMs);
  } else {
    EXPECT_EQ(host.Now(), closeAt);
  }
}

const CloseCase kCloses[] = {
    {"WaitRunsOutAckLost", CloseBy::WaitRunsOut, true},
    {"WaitRunsOutAckCame", CloseBy::WaitRunsOut, false},
    {"CancelAckLost", CloseBy::Cancel, true},
    {"CancelAckCame", CloseBy::Cancel, false},
    {"NoAtTheSecondQuestionAckLost", CloseBy::NoAtTheSecondQuestion, true},
    {"NoAtTheSecondQuestionAckCame", CloseBy::NoAtTheSecondQuestion, false},
};

// The second question exists only in the dialogs that ask one.
std::vector<std::tuple<const WaitingDialog*, CloseCase>> CloseCases() {
  std::vector<std::tuple<const WaitingDialog*, CloseCase>> cases;
  for (const WaitingDialog* d : kDialogs) {
    for (const CloseCase& c : kCloses) {
      if (d->asks || c.by != CloseBy::NoAtTheSecondQuestion) cases.emplace_back(d, c);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CloseAfterWrite, ::testing::ValuesIn(CloseCases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// A Cancel before the acknowledgement could arrive is a close without
// confirmation too: the user is told the change may not be in effect.
class QosWriteWait : public WriteWaitFixture {
 protected:
  QosWriteWait() : WriteWaitFixture(kQos) {}
};

TEST_F(QosWriteWait, CancelBeforeTheAcknowledgementArrivesWarns) {
  host.AnswerBox(ui::IDYES);
  host.AnswerBox(ui::IDOK);
  const int result = RunDialog([&](SimWindow& w) {
    FirstOk(w);
    w.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  ASSERT_EQ(host.Boxes().size(), 2U);
  EXPECT_EQ(host.Boxes()[1].caption, kNotConfirmedCaption);
}

}  // namespace
}  // namespace orna::testing
