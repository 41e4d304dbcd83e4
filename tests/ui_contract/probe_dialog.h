#pragma once
// A window's logic for the contract cases: it records its ticks with how
// deeply its handlers were nested, and runs the case's script.

#include <algorithm>
#include <functional>
#include <vector>

#include "ui/dialog.h"

namespace orna::ui::contract {

struct Tick {
  int timer;
  int depth;  // 1 for a tick in no other handler of this window, 2 re-entered once
};

class Probe : public Dialog {
 public:
  using Dialog::Dialog;
  std::function<void(Probe&)> onInit;
  std::function<void(Probe&, int)> onTimer;

  std::vector<Tick> ticks;
  int depth = 0;
  int maxDepth = 0;

  bool OnInitDialog() override {
    if (onInit) onInit(*this);
    return true;
  }
  void OnTimer(int id) override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    ticks.push_back({id, depth});
    if (onTimer) onTimer(*this, id);
    --depth;
  }
  // Ends only when the case says so.
  void OnCancel() override {}

  int TicksOf(int timer) const {
    return static_cast<int>(std::count_if(ticks.begin(), ticks.end(),
                                          [timer](const Tick& t) { return t.timer == timer; }));
  }
};

}  // namespace orna::ui::contract
