// The window layer's contract (ui/window.h, ui/dialog.h), one table of
// cases run against both hosts: Qt on the offscreen platform in real time,
// and the virtual-time host the stories run on. A story proven on one
// host holds on the other only while every row passes on both.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "resources/about_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/modbus_address_dialog_ids.h"
#include "tests/ui_contract/host_driver.h"
#include "tests/ui_contract/probe_dialog.h"

namespace orna::ui::contract {
namespace {

namespace res = orna::resources;

// Long enough for a real clock to tell ticks apart; the same numbers run
// in virtual time.
constexpr int kPeriod = 30;
constexpr int kOuter = res::kMainDialog;
constexpr int kInner = res::kModbusAddressDialog;
constexpr int kInnermost = res::kAboutDialog;

// The kinds of nested modal run a handler can open.
enum class Modal { Box, Dialog, FileDialog };

// A file a save dialog may choose; it does not exist, so no replace
// question comes up.
std::string ChosenFile() {
  return (std::filesystem::temp_directory_path() /
          ("orna-ui-contract-" + std::to_string(getpid()) + ".onc"))
      .string();
}

// One nested modal run of a kind, opened from a handler and closed, as a
// person would, from a later one.
class Nested {
 public:
  Nested(HostDriver& driver, Modal kind) : driver_(driver), kind_(kind) {}

  // Runs it over `owner`. The answer: the button of a box, the result of a
  // dialog, IDOK for the chosen file, IDCANCEL for no file.
  int Run(Window& owner) {
    open_ = true;
    int answer = -1;
    switch (kind_) {
      case Modal::Box: {
        driver_.HoldNextBox();
        MessageBoxSpec question;
        question.text = "Go on?";
        question.buttons = Buttons::YesNo;
        answer = owner.MessageBox(question);
        break;
      }
      case Modal::Dialog: answer = driver_.TheHost().RunModal(dialog_); break;
      case Modal::FileDialog: {
        driver_.HoldNextFileDialog();
        const std::optional<std::string> path =
            driver_.TheHost().SaveFileDialog({"onc", "Configuration Files(*.onc)|*.onc||"});
        answer = !path ? IDCANCEL : *path == ChosenFile() ? IDOK : -1;
        break;
      }
    }
    open_ = false;
    closed_ = false;
    return answer;
  }

  // Open and not yet closed by the case.
  bool IsOpen() const { return open_ && !closed_; }

  // Answers Yes, ends the dialog with IDOK, or chooses the file.
  bool Close() {
    closed_ = true;
    switch (kind_) {
      case Modal::Box: return driver_.CloseBox(IDYES);
      case Modal::Dialog:
        if (!dialog_.IsRunning()) return false;
        dialog_.Wnd().EndDialog(IDOK);
        return true;
      case Modal::FileDialog: return driver_.CloseFileDialog(ChosenFile());
    }
    return false;
  }

  int Answer() const { return kind_ == Modal::Box ? IDYES : IDOK; }

 private:
  HostDriver& driver_;
  Modal kind_;
  Probe dialog_{kInnermost};
  bool open_ = false;
  bool closed_ = false;
};

// A tick of the very timer whose handler opened the run arrives inside
// it: the handler is re-entered, and the run answers as closed.
template <Modal kKind>
void ReentersTheTimerWhoseHandlerOpenedTheRun(HostDriver& driver) {
  Probe outer{kOuter};
  Nested nested(driver, kKind);
  bool opened = false;
  int answer = 0;
  int reentered = 0;
  outer.onInit = [](Probe& p) { p.Wnd().SetTimer(1, kPeriod); };
  outer.onTimer = [&](Probe& p, int) {
    if (!opened) {
      opened = true;
      answer = nested.Run(p.Wnd());
      p.Wnd().EndDialog(IDOK);
      return;
    }
    if (!nested.IsOpen()) return;
    EXPECT_EQ(p.depth, 2) << "a tick inside the run re-enters the handler that opened it";
    if (++reentered == 3) {
      EXPECT_TRUE(nested.Close());
    }
  };
  EXPECT_EQ(driver.TheHost().RunModal(outer), IDOK);
  EXPECT_EQ(answer, nested.Answer());
  EXPECT_EQ(reentered, 3);
  EXPECT_EQ(outer.maxDepth, 2);
}

// Inside a run opened by an inner window's handler, the outer and the inner
// window's timers both keep ticking, in the order they fall due: two timers
// of the two windows set at the same moment, one to two periods and one to
// three, tick in that order, whichever window holds the shorter one.
template <Modal kKind>
void EveryWindowTicksInOrderInsideNestedRuns(HostDriver& driver) {
  constexpr int kFast = 1;       // the outer window's, every period
  constexpr int kSlow = 2;       // the inner window's, every second period
  constexpr int kOuterRace = 3;  // set from inside the nested run
  constexpr int kInnerRace = 4;
  Probe outer{kOuter};
  Probe inner{kInner};
  Nested nested(driver, kKind);
  int fastWhileOpen = 0, slowWhileOpen = 0;
  std::vector<int> raced;  // the race timers in the order they ticked
  int round = -1;
  int answer = 0;
  // Round 0: the inner window's timer is the shorter; round 1: the outer's.
  const auto startRace = [&](int round) {
    outer.Wnd().SetTimer(kOuterRace, (round == 0 ? 3 : 2) * kPeriod);
    inner.Wnd().SetTimer(kInnerRace, (round == 0 ? 2 : 3) * kPeriod);
  };
  const auto raceTick = [&](Probe& p, int id) {
    p.Wnd().KillTimer(id);
    raced.push_back(id);
  };
  outer.onInit = [](Probe& p) { p.Wnd().SetTimer(kFast, kPeriod); };
  outer.onTimer = [&](Probe& p, int id) {
    if (!inner.IsRunning() && !nested.IsOpen() && slowWhileOpen == 0) {
      EXPECT_EQ(driver.TheHost().RunModal(inner), IDOK);
      p.Wnd().EndDialog(IDOK);
      return;
    }
    if (!nested.IsOpen()) return;
    if (id == kOuterRace) return raceTick(p, id);
    ++fastWhileOpen;
    // Each round starts from a fast tick once the one before has ended.
    if ((round == -1 && raced.empty()) || (round == 0 && raced.size() == 2)) startRace(++round);
  };
  inner.onInit = [](Probe& p) { p.Wnd().SetTimer(kSlow, 2 * kPeriod); };
  inner.onTimer = [&](Probe& p, int id) {
    if (!nested.IsOpen() && slowWhileOpen == 0) {
      answer = nested.Run(p.Wnd());
      p.Wnd().EndDialog(IDOK);
      return;
    }
    if (!nested.IsOpen()) return;
    if (id == kInnerRace) return raceTick(p, id);
    if (++slowWhileOpen >= 3 && raced.size() == 4) {
      EXPECT_TRUE(nested.Close());
    }
  };
  EXPECT_EQ(driver.TheHost().RunModal(outer), IDOK);
  EXPECT_EQ(answer, nested.Answer());
  EXPECT_GE(slowWhileOpen, 3);
  EXPECT_GE(fastWhileOpen, 2);
  EXPECT_EQ(raced, (std::vector<int>{kInnerRace, kOuterRace, kOuterRace, kInnerRace}));
}

// A handler that blocks for many periods gets one tick at once afterwards,
// not one for each period it missed.
void NoBurstOfMissedTicks(HostDriver& driver) {
  Probe window{kOuter};
  std::int64_t busyEnd = -1;
  int after = 0;
  window.onInit = [](Probe& p) { p.Wnd().SetTimer(1, kPeriod); };
  window.onTimer = [&](Probe& p, int) {
    if (busyEnd < 0) {
      driver.Busy(8 * kPeriod);
      busyEnd = driver.Now();
      return;
    }
    ++after;
    if (driver.Now() - busyEnd >= 3 * kPeriod) p.Wnd().EndDialog(IDOK);
  };
  EXPECT_EQ(driver.TheHost().RunModal(window), IDOK);
  // About one tick per period of the three after the busy handler; eight
  // missed ones made up would be many more.
  EXPECT_GE(after, 2);
  EXPECT_LE(after, 5);
  EXPECT_EQ(window.maxDepth, 1);
}

// A timer killed, or a window ended, gets no tick afterwards, even one that
// fell due together with the tick whose handler killed or ended it.
void NoTickAfterKillTimerOrEndDialog(HostDriver& driver) {
  Probe window{kOuter};
  int killed = 0;  // the timer the first tick killed; -1 once both restarted
  int survivor = 0;
  bool ended = false;
  std::vector<std::string> wrong;
  window.onInit = [](Probe& p) {
    p.Wnd().SetTimer(1, kPeriod);
    p.Wnd().SetTimer(2, kPeriod);
  };
  window.onTimer = [&](Probe& p, int id) {
    if (ended) return wrong.push_back("tick of " + std::to_string(id) + " after EndDialog");
    if (killed == 0) {
      killed = id == 1 ? 2 : 1;
      return p.Wnd().KillTimer(killed);
    }
    if (id == killed) return wrong.push_back("tick of killed timer " + std::to_string(id));
    if (killed > 0 && ++survivor == 3) {
      // Both due together again: the next tick ends the window.
      p.Wnd().SetTimer(killed, kPeriod);
      p.Wnd().SetTimer(id, kPeriod);
      killed = -1;
      return;
    }
    if (killed == -1) {
      ended = true;
      p.Wnd().EndDialog(IDOK);
    }
  };
  EXPECT_EQ(driver.TheHost().RunModal(window), IDOK);
  EXPECT_TRUE(ended);
  EXPECT_EQ(survivor, 3);
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

// On, shown again, off: never counted, and a window that goes away takes
// its busy cursor with it.
void BusyCursorIsOnOrOff(HostDriver& driver) {
  Probe outer{kOuter};
  Probe inner{kInner};
  inner.onInit = [&](Probe& p) {
    p.Wnd().BeginWaitCursor();
    p.Wnd().BeginWaitCursor();
    p.Wnd().EndDialog(IDOK);  // goes away with its cursor on
  };
  outer.onInit = [](Probe& p) { p.Wnd().SetTimer(1, kPeriod); };
  outer.onTimer = [&](Probe& p, int) {
    Window& w = p.Wnd();
    w.KillTimer(1);
    EXPECT_FALSE(driver.BusyCursorShown());
    w.BeginWaitCursor();
    w.BeginWaitCursor();
    w.BeginWaitCursor();
    EXPECT_TRUE(driver.BusyCursorShown());
    w.EndWaitCursor();
    EXPECT_FALSE(driver.BusyCursorShown()) << "one off ends it, however often it was on";
    w.RestoreWaitCursor();
    EXPECT_FALSE(driver.BusyCursorShown()) << "shown again only while on";
    w.BeginWaitCursor();
    w.RestoreWaitCursor();
    EXPECT_TRUE(driver.BusyCursorShown());

    driver.TheHost().RunModal(inner);
    EXPECT_TRUE(driver.BusyCursorShown()) << "the outer window's is still on";
    w.EndWaitCursor();
    EXPECT_FALSE(driver.BusyCursorShown()) << "the inner window took its own with it";

    w.BeginWaitCursor();
    w.EndDialog(IDOK);
  };
  EXPECT_EQ(driver.TheHost().RunModal(outer), IDOK);
  EXPECT_FALSE(driver.BusyCursorShown()) << "the outer window took its own with it";
}

// EndAll from a tick deep inside nested runs ends them innermost first,
// each with a cancel; a run opened afterwards returns at once.
template <Modal kKind>
void EndAllEndsEveryRunInnermostFirst(HostDriver& driver) {
  Probe outer{kOuter};
  Probe inner{kInner};
  Probe late{kInnermost};
  Nested nested(driver, kKind);
  std::vector<std::string> returned;
  int innerResult = 0, nestedResult = 0;
  int lateBox = 0, lateDialog = 0, lateInnerBox = 0;
  std::optional<std::string> lateFile = "not asked";
  int ticksAtEndAll = -1;
  MessageBoxSpec question;
  question.text = "Still there?";
  question.buttons = Buttons::YesNo;

  outer.onInit = [](Probe& p) { p.Wnd().SetTimer(1, kPeriod); };
  outer.onTimer = [&](Probe&, int) {
    if (!inner.IsRunning() && returned.empty()) {
      innerResult = driver.TheHost().RunModal(inner);
      returned.push_back("inner");
      // The program is stopping: none of these may wait for anyone.
      lateBox = outer.Wnd().MessageBox(question);
      lateDialog = driver.TheHost().RunModal(late);
      lateFile = driver.TheHost().SaveFileDialog({"onc", "All Files (*.*)|*.*||"});
      return;
    }
    if (nested.IsOpen() && outer.TicksOf(1) >= 4 && ticksAtEndAll < 0) {
      ticksAtEndAll = static_cast<int>(outer.ticks.size() + inner.ticks.size());
      driver.TheHost().EndAll();
    }
  };
  inner.onInit = [](Probe& p) { p.Wnd().SetTimer(2, kPeriod); };
  inner.onTimer = [&](Probe& p, int) {
    if (returned.empty() && !nested.IsOpen()) {
      nestedResult = nested.Run(p.Wnd());
      returned.push_back("nested");
      lateInnerBox = p.Wnd().MessageBox(question);
    }
  };
  const int outerResult = driver.TheHost().RunModal(outer);
  returned.push_back("outer");

  EXPECT_EQ(returned, (std::vector<std::string>{"nested", "inner", "outer"}));
  EXPECT_EQ(nestedResult, IDCANCEL);
  EXPECT_EQ(innerResult, IDCANCEL);
  EXPECT_EQ(outerResult, IDCANCEL);
  EXPECT_EQ(lateInnerBox, IDCANCEL);
  EXPECT_EQ(lateBox, IDCANCEL);
  EXPECT_EQ(lateDialog, IDCANCEL);
  EXPECT_EQ(lateFile, std::nullopt);
  EXPECT_EQ(static_cast<int>(outer.ticks.size() + inner.ticks.size()), ticksAtEndAll)
      << "no tick after EndAll";
}

// A window ended while a run it opened goes on: the inner run keeps going
// (its timers too) until it ends, then the outer one returns, with the
// result it was ended with first.
void InnerRunEndsBeforeTheOuterReturns(HostDriver& driver) {
  Probe outer{kOuter};
  Probe inner{kInner};
  std::vector<std::string> returned;
  int innerResult = 0;
  bool outerEnded = false;
  int innerTicksAfter = 0;
  outer.onInit = [](Probe& p) { p.Wnd().SetTimer(1, kPeriod); };
  outer.onTimer = [&](Probe& p, int) {
    if (!inner.IsRunning() && returned.empty()) {
      innerResult = driver.TheHost().RunModal(inner);
      returned.push_back("inner");
      return;
    }
    EXPECT_FALSE(outerEnded) << "a tick reached the outer window after EndDialog";
    if (inner.IsRunning() && !outerEnded) {
      outerEnded = true;
      p.Wnd().EndDialog(IDOK);
    }
  };
  inner.onInit = [](Probe& p) { p.Wnd().SetTimer(2, kPeriod); };
  inner.onTimer = [&](Probe& p, int) {
    if (!outerEnded || ++innerTicksAfter < 3) return;
    outer.Wnd().EndDialog(IDCANCEL);  // too late: the first result stands
    p.Wnd().EndDialog(7);
  };
  const int outerResult = driver.TheHost().RunModal(outer);
  returned.push_back("outer");
  EXPECT_EQ(returned, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(innerResult, 7);
  EXPECT_EQ(innerTicksAfter, 3);
  EXPECT_EQ(outerResult, IDOK);
}

// A list's entries come from its template and may be replaced whole; the
// selection keeps its place while the list is long enough, and none is
// selected otherwise.
void ListEntriesAreReplacedWhole(HostDriver& driver) {
  Probe outer{kOuter};
  std::vector<std::vector<std::string>> items;
  std::vector<int> selections;
  outer.onInit = [&](Probe& p) {
    Window& w = p.Wnd();
    items.push_back(w.ListItems(res::kComPortList));
    w.SetSelection(res::kComPortList, 3);
    w.SetListItems(res::kComPortList, {"COM1 (/dev/ttyS0)", "COM2 (/dev/ttyS1)",
                                       "COM3 (/dev/ttyS2)", "COM4 (/dev/ttyS3)", "/dev/ttyUSB0"});
    items.push_back(w.ListItems(res::kComPortList));
    selections.push_back(w.Selection(res::kComPortList));
    w.SetListItems(res::kComPortList, {"a", "b"});
    selections.push_back(w.Selection(res::kComPortList));
    w.SetSelection(res::kComPortList, 1);
    w.SetListItems(res::kComPortList, {"c", "d"});
    items.push_back(w.ListItems(res::kComPortList));
    selections.push_back(w.Selection(res::kComPortList));
    w.EndDialog(IDOK);
  };
  EXPECT_EQ(driver.TheHost().RunModal(outer), IDOK);
  EXPECT_EQ(items, (std::vector<std::vector<std::string>>{
                       {"COM1", "COM2", "COM3", "COM4"},
                       {"COM1 (/dev/ttyS0)", "COM2 (/dev/ttyS1)", "COM3 (/dev/ttyS2)",
                        "COM4 (/dev/ttyS3)", "/dev/ttyUSB0"},
                       {"c", "d"}}));
  EXPECT_EQ(selections, (std::vector<int>{3, -1, 1}));
}

// Each entry's tooltip is its own text until replaced; replacing covers the
// entries given, and new entries bring their own texts again.
void ListTipsFollowTheirEntries(HostDriver& driver) {
  Probe outer{kOuter};
  std::vector<std::vector<std::string>> tips;
  outer.onInit = [&](Probe& p) {
    Window& w = p.Wnd();
    w.SetListItems(res::kComPortList, {"COM1 (ttyS0)", "FT232R A1", "FT232R B2"});
    tips.push_back(w.ListTips(res::kComPortList));
    w.SetListTips(res::kComPortList, {"/dev/ttyS0", "/dev/serial/by-id/usb-FT232R_A1"});
    tips.push_back(w.ListTips(res::kComPortList));
    w.SetListTips(res::kComPortList, {"a", "b", "c", "beyond the list"});
    tips.push_back(w.ListTips(res::kComPortList));
    w.SetListItems(res::kComPortList, {"x", "y"});
    tips.push_back(w.ListTips(res::kComPortList));
    w.EndDialog(IDOK);
  };
  EXPECT_EQ(driver.TheHost().RunModal(outer), IDOK);
  EXPECT_EQ(tips, (std::vector<std::vector<std::string>>{
                      {"COM1 (ttyS0)", "FT232R A1", "FT232R B2"},
                      {"/dev/ttyS0", "/dev/serial/by-id/usb-FT232R_A1", "FT232R B2"},
                      {"a", "b", "c"},
                      {"x", "y"}}));
}

struct ContractCase {
  const char* name;
  void (*run)(HostDriver&);
};

const ContractCase kCases[] = {
    {"ReentryInsideABox", &ReentersTheTimerWhoseHandlerOpenedTheRun<Modal::Box>},
    {"ReentryInsideADialog", &ReentersTheTimerWhoseHandlerOpenedTheRun<Modal::Dialog>},
    {"ReentryInsideAFileDialog", &ReentersTheTimerWhoseHandlerOpenedTheRun<Modal::FileDialog>},
    {"OrderInsideABox", &EveryWindowTicksInOrderInsideNestedRuns<Modal::Box>},
    {"OrderInsideADialog", &EveryWindowTicksInOrderInsideNestedRuns<Modal::Dialog>},
    {"OrderInsideAFileDialog", &EveryWindowTicksInOrderInsideNestedRuns<Modal::FileDialog>},
    {"NoBurstOfMissedTicks", &NoBurstOfMissedTicks},
    {"NoTickAfterKillTimerOrEndDialog", &NoTickAfterKillTimerOrEndDialog},
    {"BusyCursorIsOnOrOff", &BusyCursorIsOnOrOff},
    {"EndAllFromABox", &EndAllEndsEveryRunInnermostFirst<Modal::Box>},
    {"EndAllFromADialog", &EndAllEndsEveryRunInnermostFirst<Modal::Dialog>},
    {"EndAllFromAFileDialog", &EndAllEndsEveryRunInnermostFirst<Modal::FileDialog>},
    {"InnerRunEndsBeforeTheOuterReturns", &InnerRunEndsBeforeTheOuterReturns},
    {"ListEntriesAreReplacedWhole", &ListEntriesAreReplacedWhole},
    {"ListTipsFollowTheirEntries", &ListTipsFollowTheirEntries},
};

void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

const HostKind kHosts[] = {{"Qt", &MakeQtDriver}, {"Sim", &MakeSimDriver}};

class WindowContract : public testing::TestWithParam<std::tuple<ContractCase, HostKind>> {};

TEST_P(WindowContract, Holds) {
  const auto& [contractCase, hostKind] = GetParam();
  std::unique_ptr<HostDriver> driver = hostKind.make();
  contractCase.run(*driver);
  EXPECT_EQ(driver->Problems(), std::vector<std::string>{});
  EXPECT_FALSE(driver->BusyCursorShown()) << "a busy cursor outlived its windows";
}

INSTANTIATE_TEST_SUITE_P(BothHosts, WindowContract,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kHosts)),
                         [](const testing::TestParamInfo<WindowContract::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orna::ui::contract
