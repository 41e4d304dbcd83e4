#pragma once
// A Dialog whose handlers record what reached them and run test scripts.

#include <QApplication>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/dialog.h"

namespace orna::ui::qt::test {

class ScriptedDialog : public Dialog {
 public:
  using Dialog::Dialog;
  using Hook = std::function<void(ScriptedDialog&)>;
  using IdHook = std::function<void(ScriptedDialog&, int)>;

  Hook onInit;
  IdHook onCommand;
  IdHook onSelChange;
  IdHook onTimer;
  IdHook onDropDown;
  // Whether OnCancel ends the dialog, as the default handler does.
  bool endOnCancel = true;

  int inits = 0;
  int oks = 0;
  int cancels = 0;
  int destroys = 0;
  bool attachedAtDestroy = false;
  std::vector<int> commands;
  std::vector<int> selChanges;
  std::vector<int> timerTicks;
  std::vector<int> dropDowns;

  bool OnInitDialog() override {
    ++inits;
    if (onInit) onInit(*this);
    return true;
  }
  void OnCommand(int id) override {
    commands.push_back(id);
    if (onCommand) onCommand(*this, id);
  }
  void OnSelChange(int id) override {
    selChanges.push_back(id);
    if (onSelChange) onSelChange(*this, id);
  }
  void OnDropDown(int id) override {
    dropDowns.push_back(id);
    if (onDropDown) onDropDown(*this, id);
  }
  void OnTimer(int id) override {
    timerTicks.push_back(id);
    if (onTimer) onTimer(*this, id);
  }
  void OnOK() override {
    ++oks;
    Dialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    if (endOnCancel) Dialog::OnCancel();
  }
  void OnDestroy() override {
    ++destroys;
    attachedAtDestroy = IsRunning();
  }
};

// Runs step once the innermost event loop is idle again.
inline void Later(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

}  // namespace orna::ui::qt::test
