#include "tests/support/ui_sim/recording_window.h"

namespace orna::ui::sim {

const ControlState& RecordingWindow::Control(int id) const {
  static const ControlState kUntouched;
  const auto it = controls_.find(id);
  return it == controls_.end() ? kUntouched : it->second;
}

bool RecordingWindow::MenuPositionEnabled(int position) const {
  const auto it = menuPositions_.find(position);
  return it == menuPositions_.end() || it->second;
}

bool RecordingWindow::MenuCommandEnabled(int command) const {
  const auto it = menuCommands_.find(command);
  return it == menuCommands_.end() || it->second;
}

int RecordingWindow::MessageBox(const MessageBoxSpec& box) {
  boxes_.push_back(box);
  if (answers_.empty()) {
    unexpected_.push_back(box);
    return IDCANCEL;
  }
  BoxAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer(box);
}

}  // namespace orna::ui::sim
