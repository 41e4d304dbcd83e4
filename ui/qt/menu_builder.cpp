/*
 * Turns a tree of menu item templates into a Qt menu bar and an index of its actions. Top-level
 * items are walked here and nested ones recursively, and both kinds of command item go through one
 * helper that records the action and connects it to the callback.
 */
#include "ui/qt/menu_builder.h"

#include <QMenu>

#include "ui/qt/qt_text.h"

namespace orna::ui::qt {
namespace {

struct Builder {
  BuiltMenu& menu;
  const std::function<void(int)>& onCommand;

  QAction* AddCommand(QAction* action, int command) const {
    action->setData(command);
    // A command used by several items keeps only the last action here, though each of them still
    // triggers the callback.
    menu.commands[command] = action;
    // The lambda holds its own copy of the callback, since the builder and the reference in it are
    // gone before a user can click.
    QObject::connect(action, &QAction::triggered, [command, callback = onCommand] { callback(command); });
    return action;
  }

  void Fill(QMenu* popup, const std::vector<MenuItemTemplate>& items) const {
    for (const MenuItemTemplate& item : items) {
      // Children are tested first, so an item with a submenu never registers its own command, and
      // one without text still becomes a submenu.
      if (!item.items.empty()) {
        Fill(popup->addMenu(ToQString(item.text)), item.items);
      } else if (item.text.empty()) {
        popup->addSeparator();
      } else {
        AddCommand(popup->addAction(ToQString(item.text)), item.command);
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
      menu.positions.push_back(
          builder.AddCommand(menu.bar->addAction(ToQString(item.text)), item.command));
    } else {
      QMenu* popup = menu.bar->addMenu(ToQString(item.text));
      builder.Fill(popup, item.items);
      // Each top-level item adds one entry, submenu or not, so an index here matches the index in
      // items.
      menu.positions.push_back(popup->menuAction());
    }
  }
  return menu;
}

}  // namespace orna::ui::qt
