#include "ui/qt/modal_runs.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace orna::ui::qt {
namespace {

struct Run {
  ModalRun* owner;
  QPointer<QDialog> dialog;
  std::function<void()> end;
};

struct State {
  std::vector<Run> runs;
  bool stopping = false;
};

State& Runs() {
  static State state;
  return state;
}

bool IsOurs(const QWidget* widget) {
  const std::vector<Run>& runs = Runs().runs;
  return std::any_of(runs.begin(), runs.end(),
                     [widget](const Run& run) { return run.dialog == widget; });
}

// Modal windows above ours that Qt runs itself; each one's loop returns
// once it is hidden.
void EndForeignModals() {
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || IsOurs(top)) return;
    if (auto* dialog = qobject_cast<QDialog*>(top)) {
      dialog->done(QDialog::Rejected);
    } else {
      top->hide();
    }
    if (QApplication::activeModalWidget() == top) return;  // would not go
  }
}

}  // namespace

ModalRun::ModalRun(QDialog* dialog, std::function<void()> end) {
  Runs().runs.push_back({this, dialog, std::move(end)});
}

ModalRun::~ModalRun() {
  std::vector<Run>& runs = Runs().runs;
  runs.erase(std::remove_if(runs.begin(), runs.end(),
                            [this](const Run& run) { return run.owner == this; }),
             runs.end());
}

bool Stopping() { return Runs().stopping; }
void ResetStopping() { Runs().stopping = false; }

void EndAllModalRuns() {
  Runs().stopping = true;
  EndForeignModals();
  // A run leaves the list only when its loop returns, after this; still,
  // look each one up again in case ending one ended another.
  std::vector<ModalRun*> owners;
  for (const Run& run : Runs().runs) owners.push_back(run.owner);
  for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner) {
    std::vector<Run>& runs = Runs().runs;
    const auto it =
        std::find_if(runs.begin(), runs.end(), [&](const Run& run) { return run.owner == *owner; });
    if (it != runs.end() && it->end) {
      const std::function<void()> end = it->end;
      end();
    }
  }
}

}  // namespace orna::ui::qt
