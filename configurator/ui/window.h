#pragma once
// The small window layer the program's logic talks to. A window is a dialog
// built from a template; its controls are addressed by their resource ids.
// ui/qt/ implements it with Qt widgets, tests/support/ui_sim/ in virtual time for tests;
// both keep the contract written here and in ui/dialog.h, and one table of
// tests (tests/ui_contract/) runs against both.
//
// Timers. A window's timer ticks every period until killed or restarted,
// while the window runs, and never before its time: the n-th tick comes no
// earlier than n periods after SetTimer. Ticks are delivered in the order they fall due,
// also inside nested modal runs (message boxes, dialogs, file dialogs)
// opened from any handler, including a handler of that same timer: the
// handler is then re-entered, as the scheduler relies on. A timer ticks at
// most once per period: ticks missed while a handler was busy are not
// delivered later as a burst. No tick reaches a window after EndDialog, or
// a timer after KillTimer. SetTimer on a running timer starts a new period:
// no tick of the old one follows.
//
// Busy cursor. Each window's busy cursor is either on or off; it does not
// count. BeginWaitCursor turns it on (again), RestoreWaitCursor shows it
// again while it is on and does nothing while it is off, EndWaitCursor
// turns it off whatever the number of BeginWaitCursor calls before. The
// program shows the busy cursor while any running window has it on; a
// window that goes away takes its busy cursor with it.

#include <string>
#include <string_view>
#include <vector>

namespace orna::ui {

// Background of a static control: the fault cells and the signal bars.
enum class Colour { Default, Red, Green };

enum class Icon { None, Error, Warning, Question };
enum class Buttons { Ok, YesNo };

// Results of message boxes and modal runs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxSpec {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  int defaultButton = 0;  // IDYES, IDNO, or 0 for the first button
  std::string detail;     // secondary text, e.g. why a port did not open
};

class Window {
 public:
  virtual ~Window() = default;

  // Controls.
  virtual void SetText(int id, std::string_view text) = 0;
  virtual std::string Text(int id) const = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool IsChecked(int id) const = 0;
  // List selection; -1 for none.
  virtual void SetSelection(int id, int index) = 0;
  virtual int Selection(int id) const = 0;
  // A list's entries, replaced whole. The selection keeps its index while
  // the list is still that long, and is none (-1) otherwise; the logic is
  // not told, as it is not when it sets the selection itself.
  virtual void SetListItems(int id, const std::vector<std::string>& items) = 0;
  virtual std::vector<std::string> ListItems(int id) const = 0;
  // The entries' tooltips, by index. SetListItems gives each entry its own
  // text as its tooltip; this replaces them (a short name shown, the whole
  // path in its tooltip). Tips beyond the list's length are ignored.
  virtual void SetListTips(int id, const std::vector<std::string>& tips) = 0;
  virtual std::vector<std::string> ListTips(int id) const = 0;
  // Picture control: shows the bitmap resource with that id.
  virtual void SetBitmap(int id, int bitmapResource) = 0;
  // Static control background, kept until changed again.
  virtual void SetBackground(int id, Colour colour) = 0;

  // The window itself.
  virtual void SetTitle(std::string_view title) = 0;
  virtual void EnableMenuPosition(int position, bool enabled) = 0;
  virtual void EnableMenuCommand(int command, bool enabled) = 0;
  virtual void RedrawMenuBar() = 0;
  // Modal; its nested loop keeps every window's timers running. IDCANCEL
  // when the box was ended some other way (the program is stopping, see
  // Host::EndAll).
  virtual int MessageBox(const MessageBoxSpec& box) = 0;
  virtual void SetTimer(int id, int periodMs) = 0;
  virtual void KillTimer(int id) = 0;
  // Ends the window's modal run with `result` once control returns to its
  // loop; the first result stands. A nested run open above it keeps going
  // until it ends: the run that opened it returns first.
  virtual void EndDialog(int result) = 0;

  // The busy cursor: on, shown again (after something replaced it), off.
  // Never stacked: one EndWaitCursor ends it (see above).
  virtual void BeginWaitCursor() = 0;
  virtual void RestoreWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

}  // namespace orna::ui
