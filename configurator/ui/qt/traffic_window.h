#pragma once
// The Traffic window: every frame on the line, one line each as the trace
// file has them, live. It only watches the lines it is given; nothing in it
// reaches the link or the schedule. Modeless, so the main window goes on
// working beside it.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string_view>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orna::ui::qt {

// Lines kept; older ones are dropped, so a long session cannot eat memory.
inline constexpr int kTrafficLinesKept = 20000;

class TrafficWindow : public QWidget {
 public:
  explicit TrafficWindow(int linesKept = kTrafficLinesKept, QWidget* parent = nullptr);

  // One line of the trace. Cheap: called for every frame, on the GUI thread.
  void Append(std::string_view line);

  // While paused the view stands still for reading and copying; lines that
  // come meanwhile are counted, not kept, and the gap is marked on resume.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_; }
  void Clear();
  // The lines kept, oldest first.
  QStringList Lines() const;
  // The selected lines, or all of them when nothing is selected, to the
  // clipboard.
  void Copy() const;
  // Writes the lines kept to `path`, one per line; false with the reason in
  // `error` when it cannot.
  bool SaveTo(const QString& path, QString& error) const;
  // Asks for a file and saves to it; a failure is shown in a message box.
  void Save();

  // Shows the window in front; `owner` is the window it stays with (and is
  // not blocked by while that one runs modally). The first time it opens
  // beside the owner (see PlaceBeside); after that where the user left it.
  void ShowOver(QWidget* owner);

  QPushButton* PauseButton() const { return pause_; }
  QPushButton* ClearButton() const { return clear_; }
  QPushButton* CopyButton() const { return copy_; }
  QPushButton* SaveButton() const { return save_; }
  QPlainTextEdit* View() const { return view_; }
  QString StatusText() const;

 private:
  void ShowStatus();

  int linesKept_;
  QPlainTextEdit* view_;
  QPushButton* pause_;
  QPushButton* clear_;
  QPushButton* copy_;
  QPushButton* save_;
  QLabel* status_;
  bool paused_ = false;
  long long missed_ = 0;
  bool placed_ = false;
};

// Where a window whose frame is `frame` big goes beside the window whose
// frame is `owner`, on the screen area `screen`: right of it when there is
// room, else left of it; else narrowed to the roomier side when that still
// gives it its `smallest` width; else over it, offset. Always wholly on the
// screen (made smaller when the screen is smaller than it).
QRect PlaceBeside(const QRect& owner, QSize frame, QSize smallest, const QRect& screen);

// The program's one Traffic window, fed with the trace's lines from the
// start so that it shows recent history when first opened. It goes when
// the main window it was shown over goes.
class TrafficMonitor {
 public:
  explicit TrafficMonitor(int linesKept = kTrafficLinesKept);
  ~TrafficMonitor();
  TrafficMonitor(const TrafficMonitor&) = delete;
  TrafficMonitor& operator=(const TrafficMonitor&) = delete;

  void Append(std::string_view line) {
    if (window_) window_->Append(line);
  }
  // Shows the window over the outermost running window (the main window).
  void Show();
  TrafficWindow* Window() const { return window_; }

 private:
  QPointer<TrafficWindow> window_;
};

}  // namespace orna::ui::qt
