#include "tests/support/ui_sim/sim_host.h"

#include <algorithm>
#include <limits>

namespace orna::ui::sim {

SimWindow::SimWindow(SimHost& host, Dialog& logic, const DialogTemplate* layout)
    : host_(host), logic_(logic), templateId_(logic.TemplateId()), layout_(layout) {
  if (!layout_) return;
  for (const ControlTemplate& c : layout_->controls) {
    if (c.id < 0) continue;
    ControlState& state = controls_[c.id];
    state.text = c.text;
    state.enabled = !c.disabled;
    state.bitmap = c.bitmap;
    hidden_[c.id] = c.hidden;
    state.items.assign(c.items.begin(), c.items.end());
  }
  for (std::size_t position = 0; position < layout_->menu.size(); ++position) {
    const MenuItemTemplate& top = layout_->menu[position];
    if (top.command) commandPositions_[top.command] = static_cast<int>(position);
    for (const MenuItemTemplate& item : top.items) {
      if (item.command) commandPositions_[item.command] = static_cast<int>(position);
    }
  }
}

bool SimWindow::IsHidden(int id) const {
  const auto it = hidden_.find(id);
  return it != hidden_.end() && it->second;
}

bool SimWindow::CanUse(int id, const char* action) {
  std::string problem;
  if (ended_)
    problem = "window already closed";
  else if (host_.Top() != this)
    problem = "another window is in front";
  else if (!HasControl(id) && id != IDOK && id != IDCANCEL)
    problem = "no such control";
  else if (IsHidden(id))
    problem = "control hidden";
  else if (!IsEnabled(id))
    problem = "control greyed";
  if (problem.empty()) return true;
  host_.RecordError(std::string(action) + " " + std::to_string(id) + " in dialog " +
                    std::to_string(TemplateId()) + ": " + problem);
  return false;
}

void SimWindow::Click(int id) {
  if (!CanUse(id, "click")) return;
  if (id == IDOK) return logic_.OnOK();
  if (id == IDCANCEL) return logic_.OnCancel();
  // Check boxes toggle and radio buttons check themselves, as on the
  // original platform; the logic reads or resets the marks.
  if (layout_) {
    for (const ControlTemplate& c : layout_->controls) {
      if (c.id != id) continue;
      if (c.kind == ControlKind::CheckBox) SetCheck(id, !IsChecked(id));
      if (c.kind == ControlKind::RadioButton) SetCheck(id, true);
    }
  }
  logic_.OnCommand(id);
}

void SimWindow::Select(int id, int index) {
  if (!CanUse(id, "select in")) return;
  if (index < 0 || index >= static_cast<int>(Control(id).items.size())) {
    host_.RecordError("select entry " + std::to_string(index) + " of list " + std::to_string(id) +
                      ": no such entry");
    return;
  }
  SetSelection(id, index);
  logic_.OnSelChange(id);
}

void SimWindow::OpenList(int id) {
  if (!CanUse(id, "open list")) return;
  logic_.OnDropDown(id);
}

void SimWindow::Type(int id, std::string_view text) {
  if (!CanUse(id, "type into")) return;
  // A digits-only edit refuses every other key, as the Qt one does.
  if (layout_) {
    for (const ControlTemplate& c : layout_->controls) {
      if (c.id != id || !c.digitsOnly) continue;
      std::string digits;
      for (const char ch : text) {
        if (ch >= '0' && ch <= '9') digits += ch;
      }
      return SetText(id, digits);
    }
  }
  SetText(id, text);
}

void SimWindow::Menu(int command) {
  const auto position = commandPositions_.find(command);
  std::string problem;
  if (host_.Top() != this)
    problem = "another window is in front";
  else if (position == commandPositions_.end())
    problem = "no such command";
  else if (!MenuPositionEnabled(position->second) || !MenuCommandEnabled(command))
    problem = "greyed";
  if (!problem.empty()) {
    host_.RecordError("menu command " + std::to_string(command) + ": " + problem);
    return;
  }
  logic_.OnCommand(command);
}

void SimWindow::Close() {
  if (ended_ || host_.Top() != this) {
    host_.RecordError("close dialog " + std::to_string(TemplateId()) + ": not the front window");
    return;
  }
  logic_.OnCancel();
}

int SimWindow::MessageBox(const MessageBoxSpec& box) {
  RecordingWindow::MessageBox(box);  // keeps the per-window record
  return host_.RunBox(box);
}

void SimWindow::SetTimer(int id, int periodMs) {
  RecordingWindow::SetTimer(id, periodMs);
  simTimers_[id] = {periodMs, host_.Now() + periodMs};
}

void SimWindow::KillTimer(int id) {
  RecordingWindow::KillTimer(id);
  simTimers_.erase(id);
}

void SimWindow::EndDialog(int result) {
  RecordingWindow::EndDialog(result);
  if (!ended_) result_ = result;
  ended_ = true;
}

void SimHost::At(std::int64_t timeMs, Action action) {
  scheduled_.push_back({std::max(timeMs, now_), seq_++, std::move(action)});
}

void SimHost::OnOpen(int templateId, WindowAction action) {
  onOpen_.emplace(templateId, std::move(action));
}

void SimHost::AnswerBox(BoxAnswer answer, std::int64_t openMs) {
  boxAnswers_.push_back({std::move(answer), openMs});
}

void SimHost::AnswerBox(int button, std::int64_t openMs) {
  AnswerBox([button](const MessageBoxSpec&) { return button; }, openMs);
}

void SimHost::AnswerFileDialog(std::optional<std::string> path) {
  fileAnswers_.push_back({std::move(path)});
}

void SimHost::HoldBox() { boxAnswers_.push_back({nullptr, 0, true}); }

void SimHost::HoldFileDialog() { fileAnswers_.push_back({std::nullopt, true}); }

bool SimHost::CloseBox(int button) { return CloseHeld(true, button, std::nullopt); }

bool SimHost::CloseFileDialog(std::optional<std::string> path) {
  return CloseHeld(false, IDCANCEL, std::move(path));
}

bool SimHost::CloseHeld(bool box, int button, std::optional<std::string> path) {
  if (held_.empty() || held_.back()->box != box || held_.back()->closed) {
    RecordError(box ? "close box: no message box held open in front"
                    : "close file dialog: no file dialog held open in front");
    return false;
  }
  Held& held = *held_.back();
  held.closed = true;
  held.button = button;
  held.path = std::move(path);
  return true;
}

void SimHost::RunHeld(Held& held) {
  held_.push_back(&held);
  RunUntil([&] { return held.closed; });
  held_.pop_back();
}

bool SimHost::BusyCursorShown() const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [](const SimWindow* window) { return window->WaitCursorShown(); });
}

void SimHost::EndAll() {
  stopping_ = true;
  // Held boxes and file dialogs see the flag as soon as their loop looks;
  // windows end innermost first.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!(*it)->Ended()) (*it)->EndDialog(IDCANCEL);
  }
}

SimWindow* SimHost::Find(int templateId) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if ((*it)->TemplateId() == templateId && !(*it)->Ended()) return *it;
  }
  return nullptr;
}

SimWindow* SimHost::Latest(int templateId) const {
  if (SimWindow* open = Find(templateId)) return open;
  for (auto it = closed_.rbegin(); it != closed_.rend(); ++it) {
    if ((*it)->TemplateId() == templateId) return it->get();
  }
  return nullptr;
}

int SimHost::RunModal(Dialog& dialog) {
  const DialogTemplate* layout = FindDialogTemplate(dialog.TemplateId());
  if (!layout) RecordError("no template for dialog " + std::to_string(dialog.TemplateId()));
  auto owned = std::make_unique<SimWindow>(*this, dialog, layout);
  SimWindow& window = *owned;
  window.order_ = windowOrder_++;
  windows_.push_back(&window);
  dialog.Attach(&window);
  dialog.OnInitDialog();
  const auto [first, last] = onOpen_.equal_range(dialog.TemplateId());
  if (first != last) {
    WindowAction action = std::move(first->second);
    onOpen_.erase(first);
    At(now_, [&window, action = std::move(action)] { action(window); });
  }
  if (stopping_) window.EndDialog(IDCANCEL);
  RunUntil([&] { return window.Ended(); });
  dialog.OnDestroy();
  dialog.Attach(nullptr);
  windows_.erase(std::find(windows_.begin(), windows_.end(), &window));
  window.ended_ = true;
  const int result = window.result_;
  closed_.push_back(std::move(owned));
  return result;
}

int SimHost::RunBox(const MessageBoxSpec& box) {
  boxes_.push_back(box);
  if (stopping_) return IDCANCEL;
  if (boxAnswers_.empty()) {
    RecordError("unexpected message box \"" + box.caption + "\": " + box.text);
    return IDCANCEL;
  }
  ScriptedBox scripted = std::move(boxAnswers_.front());
  boxAnswers_.pop_front();
  if (scripted.held) {
    Held held;
    held.box = true;
    RunHeld(held);
    return held.closed ? held.button : IDCANCEL;
  }
  const std::int64_t closeAt = now_ + scripted.openMs;
  // A marker event so the loop has something to reach even if no timer runs.
  At(closeAt, [] {});
  RunUntil([&] { return now_ >= closeAt; });
  if (stopping_) return IDCANCEL;
  return scripted.answer(box);
}

std::optional<std::string> SimHost::RunFileDialog(const FileDialogSpec& spec) {
  fileDialogs_.push_back(spec);
  if (stopping_) return std::nullopt;
  if (fileAnswers_.empty()) {
    RecordError("unexpected file dialog");
    return std::nullopt;
  }
  ScriptedFile answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  if (!answer.held) return answer.path;
  Held held;
  held.box = false;
  RunHeld(held);
  return held.closed ? held.path : std::nullopt;
}

std::optional<std::string> SimHost::OpenFileDialog(const FileDialogSpec& spec) {
  return RunFileDialog(spec);
}

std::optional<std::string> SimHost::SaveFileDialog(const FileDialogSpec& spec) {
  return RunFileDialog(spec);
}

void SimHost::RunUntil(const std::function<bool()>& done) {
  while (!stopping_ && !done()) {
    if (!Step()) Abort("nothing left to happen while a window waits");
  }
}

bool SimHost::Step() {
  // The earliest scheduled action, and the earliest timer of an open window.
  auto action = std::min_element(scheduled_.begin(), scheduled_.end(),
                                 [](const Scheduled& a, const Scheduled& b) {
                                   return a.time != b.time ? a.time < b.time : a.seq < b.seq;
                                 });
  SimWindow* timerWindow = nullptr;
  int timerId = 0;
  std::int64_t timerDue = std::numeric_limits<std::int64_t>::max();
  for (SimWindow* window : windows_) {
    if (window->Ended()) continue;
    for (const auto& [id, timer] : window->simTimers_) {
      if (timer.due < timerDue) {
        timerDue = timer.due;
        timerWindow = window;
        timerId = id;
      }
    }
  }
  if (action == scheduled_.end() && !timerWindow) return false;
  const std::int64_t next =
      action != scheduled_.end() && action->time <= timerDue ? action->time : timerDue;
  if (next > limit_) {
    Abort("virtual time limit reached");
    return true;
  }
  now_ = std::max(now_, next);
  if (action != scheduled_.end() && action->time <= timerDue) {
    Action run = std::move(action->action);
    scheduled_.erase(action);
    run();
  } else {
    // Set the next due time first: a nested loop inside the handler may
    // fire this timer again, as the original platform does.
    timerWindow->simTimers_[timerId].due = now_ + timerWindow->simTimers_[timerId].periodMs;
    timerWindow->Logic().OnTimer(timerId);
  }
  return true;
}

void SimHost::Abort(const std::string& why) {
  if (stopping_) return;
  std::string open;
  for (SimWindow* window : windows_) open += " " + std::to_string(window->TemplateId());
  RecordError(why + " (open windows:" + open + ")");
  EndAll();
}

}  // namespace orna::ui::sim
