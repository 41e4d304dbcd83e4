#pragma once
// A window with no display: it keeps every control's state so tests can read
// what the logic showed, and answers message boxes from a script.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/window.h"

namespace orna::ui::sim {

struct ControlState {
  std::string text;
  bool enabled = true;
  bool checked = false;
  int selection = -1;
  std::vector<std::string> items;  // a list's entries
  std::vector<std::string> tips;   // their tooltips
  int bitmap = 0;
  Colour background = Colour::Default;
};

class RecordingWindow : public Window {
 public:
  // Answers the next message box; returns the button pressed.
  using BoxAnswer = std::function<int(const MessageBoxSpec&)>;

  // Queues the answer to the next message box. A box with no queued answer
  // is recorded in UnexpectedBoxes() and answered with IDCANCEL.
  void ExpectBox(BoxAnswer answer) { answers_.push_back(std::move(answer)); }
  void ExpectBox(int button) {
    ExpectBox([button](const MessageBoxSpec&) { return button; });
  }

  const ControlState& Control(int id) const;
  const std::vector<MessageBoxSpec>& Boxes() const { return boxes_; }
  const std::vector<MessageBoxSpec>& UnexpectedBoxes() const { return unexpected_; }
  const std::string& Title() const { return title_; }
  bool MenuPositionEnabled(int position) const;
  bool MenuCommandEnabled(int command) const;
  int MenuRedraws() const { return menuRedraws_; }
  // Running timers and their periods.
  const std::map<int, int>& Timers() const { return timers_; }
  bool WaitCursorShown() const { return waitCursor_; }
  // The result EndDialog was called with, or 0.
  int EndResult() const { return endResult_; }

  void SetText(int id, std::string_view text) override { controls_[id].text = text; }
  std::string Text(int id) const override { return Control(id).text; }
  void Enable(int id, bool enabled) override { controls_[id].enabled = enabled; }
  bool IsEnabled(int id) const override { return Control(id).enabled; }
  void SetCheck(int id, bool checked) override { controls_[id].checked = checked; }
  bool IsChecked(int id) const override { return Control(id).checked; }
  void SetSelection(int id, int index) override { controls_[id].selection = index; }
  int Selection(int id) const override { return Control(id).selection; }
  void SetListItems(int id, const std::vector<std::string>& items) override {
    ControlState& state = controls_[id];
    state.items = items;
    state.tips = items;
    if (state.selection >= static_cast<int>(items.size())) state.selection = -1;
  }
  std::vector<std::string> ListItems(int id) const override { return Control(id).items; }
  void SetListTips(int id, const std::vector<std::string>& tips) override {
    ControlState& state = controls_[id];
    for (std::size_t i = 0; i < state.tips.size() && i < tips.size(); ++i) state.tips[i] = tips[i];
  }
  std::vector<std::string> ListTips(int id) const override { return Control(id).tips; }
  void SetBitmap(int id, int bitmapResource) override { controls_[id].bitmap = bitmapResource; }
  void SetBackground(int id, Colour colour) override { controls_[id].background = colour; }

  void SetTitle(std::string_view title) override { title_ = title; }
  void EnableMenuPosition(int position, bool enabled) override {
    menuPositions_[position] = enabled;
  }
  void EnableMenuCommand(int command, bool enabled) override { menuCommands_[command] = enabled; }
  void RedrawMenuBar() override { ++menuRedraws_; }
  int MessageBox(const MessageBoxSpec& box) override;
  void SetTimer(int id, int periodMs) override { timers_[id] = periodMs; }
  void KillTimer(int id) override { timers_.erase(id); }
  void EndDialog(int result) override { endResult_ = result; }

  void BeginWaitCursor() override { waitCursor_ = true; }
  void RestoreWaitCursor() override {}
  void EndWaitCursor() override { waitCursor_ = false; }

 protected:
  std::map<int, ControlState> controls_;
  std::map<int, bool> menuPositions_;
  std::map<int, bool> menuCommands_;
  std::map<int, int> timers_;
  std::deque<BoxAnswer> answers_;
  std::vector<MessageBoxSpec> boxes_;
  std::vector<MessageBoxSpec> unexpected_;
  std::string title_;
  int menuRedraws_ = 0;
  bool waitCursor_ = false;
  int endResult_ = 0;
};

}  // namespace orna::ui::sim
