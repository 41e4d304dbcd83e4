#pragma once
// Builds a dialog's menu bar from its template.

#include <QAction>
#include <QMenuBar>
#include <functional>
#include <map>
#include <vector>

#include "ui/dialog_template.h"

namespace orna::ui::qt {

struct BuiltMenu {
  QMenuBar* bar = nullptr;
  std::vector<QAction*> positions;   // each top-level entry, by position
  std::map<int, QAction*> commands;  // every command item
};

// Each command's action carries its command id as data() and calls
// onCommand when triggered.
BuiltMenu BuildMenuBar(const std::vector<MenuItemTemplate>& items, QWidget* parent,
                       const std::function<void(int)>& onCommand);

}  // namespace orna::ui::qt
