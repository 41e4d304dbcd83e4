#pragma once
// Dialog templates as data: what a window holds when it opens. Both window
// implementations build from these, so a test sees the same initial state
// (greyed controls, list entries) as a person does.

#include <string_view>
#include <vector>

namespace orna::ui {

enum class ControlKind {
  Label,         // static text
  CentredLabel,  // static text, centred (status texts, fault cells)
  GroupBox,
  PushButton,
  DefaultButton,
  CheckBox,
  RadioButton,  // each one a group of its own: the logic sets both of a pair
  DropList,     // drop-down list
  Edit,
  Picture,  // shows a bitmap resource
  Icon,     // shows the program icon
  Bar,      // coloured static without text (signal bars)
};

struct Rect {
  int x, y, width, height;  // dialog units
};

struct ControlTemplate {
  int id;  // -1 for controls the logic never addresses
  ControlKind kind;
  std::string_view text;
  Rect rect;
  bool disabled = false;
  bool hidden = false;
  std::vector<std::string_view> items = {};  // list entries
  int bitmap = 0;                            // initial bitmap of a picture
  std::string_view tip = "";                 // what the control's colours mean
  bool digitsOnly = false;                   // an edit that takes only the digits 0-9
};

struct MenuItemTemplate {
  std::string_view text;  // empty for a separator
  int command = 0;        // 0 for a popup
  std::vector<MenuItemTemplate> items = {};
  // Key that runs the command while the item and its menu are enabled,
  // e.g. "Ctrl+Shift+S"; empty for none.
  std::string_view shortcut = "";
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  int width, height;  // dialog units
  std::string_view fontName;
  int fontPoints;
  std::vector<ControlTemplate> controls;
  std::vector<MenuItemTemplate> menu = {};  // the menu bar, if any
};

// Looks up a template of the program by its resource id; nullptr if none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace orna::ui
