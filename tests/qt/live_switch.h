#pragma once
// The real main window on the Qt host, talking over a real pseudo-terminal
// to the simulated switch served on a thread, with what the switch received
// recorded; and a script of steps run from the window's event loops, also
// inside its message boxes, with a bound so a stuck story fails instead of
// hanging.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/posix_serial_backend.h"
#include "main_window/main_dialog.h"
#include "simulator/line_server.h"
#include "simulator/rtu_slave.h"
#include "simulator/terminal.h"
#include "ui/qt/qt_host.h"

namespace orna::test {

// One request as the switch received it; registers are 1-based.
struct SeenRequest {
  int function;
  int firstRegister;
  int count;  // registers read or written; the value for a single write
  int unit = -1;
};

class LiveSwitch {
  // First, so that COM1 leads to the pseudo-terminal before the program's
  // context copies the port map.
  switchsim::PseudoTerminal pty_;
  std::string openError_;
  bool opened_ = switchsim::OpenPseudoTerminal(pty_, openError_);
  PortMap ports_ = [this] {
    PortMap ports;
    ports.SetDevicePath(0, pty_.slavePath);
    return ports;
  }();

 public:
  LiveSwitch() { EXPECT_TRUE(opened_) << openError_; }
  ~LiveSwitch() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    switchsim::ClosePseudoTerminal(pty_);
  }
  LiveSwitch(const LiveSwitch&) = delete;
  LiveSwitch& operator=(const LiveSwitch&) = delete;

  // The switch answers from now on; without this, the line stays silent.
  // With a line rate its replies take their time on the line, and a
  // request sent while one goes out collides with it.
  void Serve(int lineRate = 0) {
    if (!opened_) return;
    switchsim::LineServerOptions options;
    options.lineRate = lineRate;
    options.onRequest = [this](const switchsim::RequestRecord& record) {
      if (!record.crcOk || record.frame.size() < 6) return;
      const auto word = [&](std::size_t at) {
        return record.frame[at] << 8 | record.frame[at + 1];
      };
      const std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({record.frame[1], word(2) + 1, word(4), record.frame[0]});
    };
    server_ = std::make_unique<switchsim::LineServer>(slave, pty_.master, std::move(options));
    serving_ = std::thread([this] { server_->Serve(stop_, serveError_); });
  }

  // Requests that ran into a reply on the line.
  long long Collisions() const { return server_ ? server_->Collisions() : 0; }

  std::vector<SeenRequest> Requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Requests from index `from` on that read `count` registers from `first`.
  int Reads(std::size_t from, int first, int count = -1) const {
    const std::vector<SeenRequest> all = Requests();
    int n = 0;
    for (std::size_t i = from; i < all.size(); ++i) {
      const SeenRequest& r = all[i];
      if (r.function == 3 && r.firstRegister == first && (count < 0 || r.count == count)) ++n;
    }
    return n;
  }

  switchsim::SimulatedSwitch device;
  switchsim::RtuSlave slave{device};
  ui::qt::QtHost host;
  PosixSerialBackend backend;
  AppContext ctx{backend, ports_, host};
  CMainDlg mainWindow{ctx};

 private:
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::unique_ptr<switchsim::LineServer> server_;
  std::thread serving_;
  std::atomic<bool> stop_{false};
  std::string serveError_;
};

// One step of a story: once `ready` holds, `act` runs.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act = [] {};
};

// Runs the main window through the steps in turn, polling every 20 ms, and
// ends it after the last one. The step it got stuck at, or "" when all ran.
inline std::string RunStory(LiveSwitch& live, std::vector<Step> steps,
                            std::chrono::seconds limit = std::chrono::seconds(20)) {
  std::size_t next = 0;
  std::string stuck;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ui::qt::QtHost::Current() == nullptr || next == steps.size()) return;
    if (steps[next].ready()) {
      Step& step = steps[next++];
      step.act();
      if (next == steps.size()) live.host.EndAll();
    } else if (std::chrono::steady_clock::now() > deadline) {
      stuck = steps[next].what;
      next = steps.size();
      live.host.EndAll();
    }
  });
  poll.start(20);
  live.host.RunModal(live.mainWindow);
  return stuck;
}

// The message box in front, if it says `text`.
inline QMessageBox* BoxSaying(const char* text) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box != nullptr && box->text() == QString::fromUtf8(text) ? box : nullptr;
}

inline void ClickInMainWindow(int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(ui::qt::QtHost::Current()->Widget(id))) {
    button->click();
  }
}

inline QAction* MenuCommand(int command) {
  for (QAction* action : ui::qt::QtHost::Current()->MenuBar()->findChildren<QAction*>()) {
    if (!action->isSeparator() && action->data().toInt() == command) return action;
  }
  return nullptr;
}

}  // namespace orna::test
