// The Qt host under the contract, on the offscreen platform with real
// time: short periods, and a watchdog so that a broken case fails instead
// of hanging.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <thread>

#include "tests/ui_contract/host_driver.h"
#include "ui/qt/qt_host.h"

namespace orna::ui::contract {
namespace {

constexpr int kWatchdogMs = 15'000;

QMessageBox::StandardButton ToStandardButton(int button) {
  switch (button) {
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

class QtDriver final : public HostDriver {
 public:
  QtDriver() {
    clock_.start();
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      problems_.push_back("watchdog: the case did not finish; every run ended");
      host_.EndAll();
    });
    watchdog_.start(kWatchdogMs);
  }
  ~QtDriver() override {
    // Nothing the case left behind may outlive it.
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  }

  Host& TheHost() override { return host_; }
  std::int64_t Now() override { return clock_.elapsed(); }
  void Busy(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Qt's boxes and file dialogs wait for a person anyway.
  void HoldNextBox() override {}
  void HoldNextFileDialog() override {}

  bool CloseBox(int button) override {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return false;
    QAbstractButton* answer = box->button(ToStandardButton(button));
    if (answer == nullptr) return false;
    answer->click();
    return true;
  }

  bool CloseFileDialog(std::optional<std::string> path) override {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return false;
    if (!path) {
      dialog->reject();
      return true;
    }
    // Typed into the name field, as a person does.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) return false;
    name->setText(QString::fromStdString(*path));
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    return true;
  }

  bool BusyCursorShown() override {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
  }

  std::vector<std::string> Problems() override { return problems_; }

 private:
  qt::QtHost host_;
  QElapsedTimer clock_;
  QTimer watchdog_;
  std::vector<std::string> problems_;
};

}  // namespace

std::unique_ptr<HostDriver> MakeQtDriver() { return std::make_unique<QtDriver>(); }

}  // namespace orna::ui::contract
