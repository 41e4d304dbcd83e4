// A Qt generic plugin a test loads into the real orna-configurator
// (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=ornamenudriver) to do from inside
// what a person does at the screen, where the offscreen platform lets no
// one reach it from outside:
//   ORNA_MENU_DRIVER_COMMAND=N     triggers the menu command N once it is
//                                  enabled, once;
//   ORNA_MENU_DRIVER_YES_TO=TEXT   then answers Yes to the first box whose
//                                  caption is TEXT.
// It acts from a timer of the event loop, so also inside modal runs.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <optional>

namespace {

class MenuDriver : public QObject {
 public:
  MenuDriver() {
    bool ok = false;
    const int command = qEnvironmentVariableIntValue("ORNA_MENU_DRIVER_COMMAND", &ok);
    if (ok) command_ = command;
    yesTo_ = qEnvironmentVariable("ORNA_MENU_DRIVER_YES_TO");
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Step(); });
    timer->start(50);
  }

 private:
  void Step() {
    if (command_) {
      if (QAction* action = EnabledCommand(*command_)) {
        command_.reset();
        action->trigger();
      }
      return;
    }
    if (yesTo_.isEmpty()) return;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->windowTitle() != yesTo_) return;
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
      yesTo_.clear();
      yes->click();
    }
  }

  static QAction* EnabledCommand(int command) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* action : bar->findChildren<QAction*>()) {
          if (!action->isSeparator() && action->data().toInt() == command && action->isEnabled()) {
            return action;
          }
        }
      }
    }
    return nullptr;
  }

  std::optional<int> command_;
  QString yesTo_;
};

}  // namespace

class MenuDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "qt_menu_driver.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key == QLatin1String("ornamenudriver") ? new MenuDriver : nullptr;
  }
};

#include "qt_menu_driver.moc"
