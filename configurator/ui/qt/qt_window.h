#pragma once
// A template dialog shown with Qt widgets, driving a Dialog's logic.

#include <QTimer>
#include <map>
#include <memory>

#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/qt/menu_builder.h"
#include "ui/qt/modal_dialog.h"
#include "ui/window.h"

namespace orna::ui::qt {

class QtWindow final : public Window {
 public:
  // Builds the window and connects its controls to the dialog's handlers.
  // It is not shown until Exec().
  QtWindow(const DialogTemplate& dialogTemplate, Dialog& dialog, QWidget* parent = nullptr);
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  // Runs the window's modal loop until EndDialog; returns its result.
  int Exec();
  bool Ended() const { return ended_; }

  // For tests and the host: the widgets behind the window.
  QWidget* Widget(int id) const;
  QDialog* DialogWidget() const { return widget_.get(); }
  // The area the template's controls are placed in, below any menu bar.
  QWidget* ClientArea() const { return client_; }
  QMenuBar* MenuBar() const { return menu_.bar; }

  void SetText(int id, std::string_view text) override;
  std::string Text(int id) const override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool IsChecked(int id) const override;
  void SetSelection(int id, int index) override;
  int Selection(int id) const override;
  void SetListItems(int id, const std::vector<std::string>& items) override;
  std::vector<std::string> ListItems(int id) const override;
  void SetListTips(int id, const std::vector<std::string>& tips) override;
  std::vector<std::string> ListTips(int id) const override;
  void SetBitmap(int id, int bitmapResource) override;
  void SetBackground(int id, Colour colour) override;

  void SetTitle(std::string_view title) override;
  void EnableMenuPosition(int position, bool enabled) override;
  void EnableMenuCommand(int command, bool enabled) override;
  void RedrawMenuBar() override;
  int MessageBox(const MessageBoxSpec& box) override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void EndDialog(int result) override;

  void BeginWaitCursor() override;
  void RestoreWaitCursor() override;
  void EndWaitCursor() override;

 private:
  void Build(const DialogTemplate& dialogTemplate);
  void Connect(const ControlTemplate& control, QWidget* widget);
  // Clicks of buttons, check boxes and radio buttons, and menu commands.
  void RouteCommand(int id);
  void DeliverTick(int id, unsigned start);
  // Finds a control the logic addresses; warns when it does not exist.
  QWidget* Control(int id, const char* operation) const;

  Dialog& dialog_;
  std::unique_ptr<ModalDialog> widget_;
  QWidget* client_ = nullptr;
  BuiltMenu menu_;
  std::map<int, QWidget*> controls_;
  // A QTimer is never re-entered while its slot runs, so its slot only
  // posts the tick; a nested loop inside the handler delivers the next one.
  // At most one tick of each timer waits to be delivered, and none from
  // before the timer was last set or killed.
  struct Timer {
    std::unique_ptr<QTimer> clock;
    bool tickQueued = false;
    unsigned start = 0;  // counts SetTimer and KillTimer
  };
  std::map<int, Timer> timers_;
  bool waitCursor_ = false;
  bool ended_ = false;
  int endResult_ = IDCANCEL;
};

}  // namespace orna::ui::qt
