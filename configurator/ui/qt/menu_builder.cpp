#include "ui/qt/menu_builder.h"

#include <QKeySequence>
#include <QMenu>

#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

struct Builder {
  BuiltMenu& menu;
  const std::function<void(int)>& onCommand;

  // A shortcut is Qt's: it fires only while its item is enabled and the
  // menu holding it too, as the logic greys whole menus by position.
  QAction* AddCommand(QAction* action, const MenuItemTemplate& item) const {
    const int command = item.command;
    action->setData(command);
    if (!item.shortcut.empty()) {
      action->setShortcut(QKeySequence(ToQString(item.shortcut), QKeySequence::PortableText));
    }
    menu.commands[command] = action;
    QObject::connect(action, &QAction::triggered,
                     [command, callback = onCommand] { callback(command); });
    return action;
  }

  void Fill(QMenu* popup, const std::vector<MenuItemTemplate>& items) const {
    for (const MenuItemTemplate& item : items) {
      if (!item.items.empty()) {
        Fill(popup->addMenu(ToQString(item.text)), item.items);
      } else if (item.text.empty()) {
        popup->addSeparator();
      } else {
        AddCommand(popup->addAction(ToQString(item.text)), item);
      }
    }
  }
};

}  // namespace

BuiltMenu BuildMenuBar(const std::vector<MenuItemTemplate>& items, QWidget* parent,
                       const std::function<void(int)>& onCommand) {
  BuiltMenu menu;
  menu.bar = new QMenuBar(parent);
  // Keep the bar inside the window on every platform: the layout below it
  // is measured from it.
  menu.bar->setNativeMenuBar(false);
  const Builder builder{menu, onCommand};
  for (const MenuItemTemplate& item : items) {
    if (item.items.empty()) {
      menu.positions.push_back(builder.AddCommand(menu.bar->addAction(ToQString(item.text)), item));
    } else {
      QMenu* popup = menu.bar->addMenu(ToQString(item.text));
      builder.Fill(popup, item.items);
      menu.positions.push_back(popup->menuAction());
    }
  }
  return menu;
}

}  // namespace orna::ui::qt
