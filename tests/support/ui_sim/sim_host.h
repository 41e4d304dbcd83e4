#pragma once
// The window layer in virtual time, for tests: no display, no real clock.
// Timers of every open window fire in order inside the innermost modal run,
// message boxes are answered from a script, and user actions run at chosen
// virtual times or when a window opens. A whole connect, poll, dialog and
// write story runs in milliseconds, the same way every time.
// It keeps the same contract as the Qt host (ui/window.h, ui/dialog.h).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ui_sim/recording_window.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace orna::ui::sim {

class SimHost;

class SimWindow : public RecordingWindow {
 public:
  SimWindow(SimHost& host, Dialog& logic, const DialogTemplate* layout);

  Dialog& Logic() const { return logic_; }
  int TemplateId() const { return templateId_; }
  bool Ended() const { return ended_; }
  bool HasControl(int id) const { return controls_.count(id) != 0; }
  bool IsHidden(int id) const;

  // What a person does. Acting on a greyed, hidden or missing control is
  // recorded as an error of the host and does nothing.
  void Click(int id);
  void Select(int id, int index);
  // Opens a drop-down list, as a person does before choosing from it.
  void OpenList(int id);
  void Type(int id, std::string_view text);
  void Menu(int command);
  void Close();  // Esc or the close box

  int MessageBox(const MessageBoxSpec& box) override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void EndDialog(int result) override;

 private:
  friend class SimHost;
  struct Timer {
    int periodMs;
    std::int64_t due;
  };
  bool CanUse(int id, const char* action);

  SimHost& host_;
  Dialog& logic_;  // only while the window is open
  int templateId_;
  const DialogTemplate* layout_;
  std::map<int, Timer> simTimers_;
  std::map<int, bool> hidden_;
  std::map<int, int> commandPositions_;
  bool ended_ = false;
  int result_ = IDCANCEL;
  std::uint64_t order_ = 0;  // creation order, to break ties between timers
};

class SimHost : public Host {
 public:
  using Action = std::function<void()>;
  using WindowAction = std::function<void(SimWindow&)>;
  using BoxAnswer = std::function<int(const MessageBoxSpec&)>;

  SimHost() = default;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  std::int64_t Now() const { return now_; }
  // Runs `action` at virtual time `timeMs` (or now, if that has passed).
  void At(std::int64_t timeMs, Action action);
  void After(std::int64_t delayMs, Action action) { At(now_ + delayMs, std::move(action)); }
  // Runs `action` once, right after the next window of that template opens.
  void OnOpen(int templateId, WindowAction action);
  // Answers the next message box; the box stays open `openMs` of virtual
  // time, during which timers keep firing.
  void AnswerBox(BoxAnswer answer, std::int64_t openMs = 0);
  void AnswerBox(int button, std::int64_t openMs = 0);
  void AnswerFileDialog(std::optional<std::string> path);
  // The next message box, or file dialog, stays open (timers firing) until
  // an action closes it with CloseBox or CloseFileDialog, as a person would
  // at a moment the test chooses.
  void HoldBox();
  void HoldFileDialog();
  // Closes the innermost box or file dialog held open; false (and nothing
  // happens) when the innermost one held open is not of that kind.
  bool CloseBox(int button);
  bool CloseFileDialog(std::optional<std::string> path);
  // The running handler takes `ms` of virtual time, as a blocking call
  // would: the clock moves on and nothing runs meanwhile. Ticks missed
  // meanwhile are not made up.
  void Spend(std::int64_t ms) { now_ += ms; }
  // Ends every window once virtual time passes this (a test that forgot to
  // close its window fails instead of running forever).
  void SetTimeLimit(std::int64_t timeMs) { limit_ = timeMs; }
  // Whether any window still running has its busy cursor on.
  bool BusyCursorShown() const;

  const std::vector<MessageBoxSpec>& Boxes() const { return boxes_; }
  // Anything that should not have happened: unexpected boxes and file
  // dialogs, actions on greyed controls, a window left with nothing to do.
  const std::vector<std::string>& Errors() const { return errors_; }
  void RecordError(std::string error) { errors_.push_back(std::move(error)); }
  // The topmost open window of that template, or nullptr.
  SimWindow* Find(int templateId) const;
  // That, or else the window of that template that closed last, kept so a
  // test can read what it showed; nullptr if none ever opened.
  SimWindow* Latest(int templateId) const;
  SimWindow* Top() const { return windows_.empty() ? nullptr : windows_.back(); }

  int RunModal(Dialog& dialog) override;
  std::optional<std::string> OpenFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> SaveFileDialog(const FileDialogSpec& spec) override;
  const std::vector<FileDialogSpec>& FileDialogs() const { return fileDialogs_; }
  void EndAll() override;
  bool Stopping() const { return stopping_; }

 private:
  friend class SimWindow;
  struct Scheduled {
    std::int64_t time;
    std::uint64_t seq;
    Action action;
  };
  struct ScriptedBox {
    BoxAnswer answer;
    std::int64_t openMs;
    bool held = false;
  };
  struct ScriptedFile {
    std::optional<std::string> path;
    bool held = false;
  };
  // A box or file dialog held open until a test action closes it.
  struct Held {
    bool box = true;
    bool closed = false;
    int button = IDCANCEL;
    std::optional<std::string> path;
  };

  int RunBox(const MessageBoxSpec& box);
  std::optional<std::string> RunFileDialog(const FileDialogSpec& spec);
  // Handles events in time order until `done` holds.
  void RunUntil(const std::function<bool()>& done);
  bool Step();
  void Abort(const std::string& why);
  // Runs the loop until the held box or file dialog is closed, or the
  // program stops.
  void RunHeld(Held& held);
  bool CloseHeld(bool box, int button, std::optional<std::string> path);

  std::int64_t now_ = 0;
  std::int64_t limit_ = 24LL * 3600 * 1000;
  std::uint64_t seq_ = 0;
  std::uint64_t windowOrder_ = 0;
  bool stopping_ = false;
  std::vector<Scheduled> scheduled_;
  std::vector<SimWindow*> windows_;
  std::vector<std::unique_ptr<SimWindow>> closed_;
  std::multimap<int, WindowAction> onOpen_;
  std::deque<ScriptedBox> boxAnswers_;
  std::deque<ScriptedFile> fileAnswers_;
  std::vector<Held*> held_;
  std::vector<MessageBoxSpec> boxes_;
  std::vector<FileDialogSpec> fileDialogs_;
  std::vector<std::string> errors_;
};

}  // namespace orna::ui::sim
