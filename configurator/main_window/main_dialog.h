#pragma once
// The main window: the COM port selector and Connect button, the live port
// panel, the relay controls and the menu. Its timer handler is the
// scheduler; its commands queue work for it.

#include <functional>
#include <optional>
#include <string>

#include "main_window/config_file_commands.h"
#include "main_window/last_port.h"
#include "main_window/port_selector.h"
#include "main_window/scheduler.h"
#include "session/app_context.h"
#include "session/window_decoder.h"
#include "ui/dialog.h"

namespace orna {

// Fires once right after the window opens, for what the command line asked.
inline constexpr int kStartupTimer = 110;
// Lists the serial ports again while disconnected, to follow adapters
// plugged in or pulled out.
inline constexpr int kPortListTimer = 111;
inline constexpr int kPortListPeriodMs = 2000;
// While the adapter that was pulled out is away: tries to open it again.
inline constexpr int kReconnectTimer = 112;
inline constexpr int kReconnectPeriodMs = 1000;
// The unit list's first entry: identification asks whoever answers.
inline constexpr const char* kIdentifyAtZeroEntry = "identify at 0 (default)";
inline constexpr const char* kMainTitle = "ORNA Configurator";
inline constexpr const char* kAdapterRemovedNote = "window: the adapter was removed";
inline constexpr const char* kAdapterBackNote = "window: the adapter is back, identifying again";
inline constexpr const char* kOpenPortErrorText = "Error opening COMPORT...";
inline constexpr const char* kOpenPortErrorCaption = "Error";
// What to do when the chosen port cannot drive the RS-485 direction.
inline constexpr const char* kNoDirectionControlAdvice =
    "Turn off \"RS-485 direction control (RTS)\" under File > Port Settings\u2026 for this "
    "port (and start without --rs485), or choose the port of an adapter that can.";
inline constexpr const char* kDownloadPortErrorText =
    "Error opening the COM port.\nSettings could not be downloaded.";
inline constexpr const char* kDownloadPortErrorCaption = "COM Port Error";

class CMainDlg : public ui::Dialog {
 public:
  explicit CMainDlg(AppContext& context);

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelChange(int id) override;
  void OnDropDown(int id) override;
  void OnTimer(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;

  // Connect / Disconnect (button 1000).
  void OnConnect();
  // Connects as soon as the window is open, as if Connect had been clicked.
  void ConnectAtStart() { connectAtStart_ = true; }
  // Opens a configuration file as soon as the window is open.
  void OpenAtStart(std::string path) { openAtStart_ = std::move(path); }
  // What View > Traffic shows: the window layer's traffic view. It only
  // watches the line, so it is offered in every state.
  void SetTrafficViewer(std::function<void()> show) { showTraffic_ = std::move(show); }
  // Offers the serial ports `lister` finds after COM1..COM4, listed again
  // when the selector is opened and every two seconds while disconnected.
  void ListPortsWith(PortSelector::Lister lister) { lister_ = std::move(lister); }
  // Saves the device of every port opened in `file`, for the next run,
  // with the unit chosen for each port and the network lines used; the
  // window starts with what `file` holds of them.
  void RememberLastPortIn(std::string file) { lastPortFile_ = std::move(file); }
  // Starts with `device` chosen instead of COM1 (the port of the last run).
  void StartOnPort(std::string device) { startPort_ = std::move(device); }
  // How the selector tells whether a device exists (tests); the file
  // system when unset.
  void CheckPresenceWith(PortSelector::Presence presence) { presence_ = std::move(presence); }
  // The reply wait of every network line, whatever the line's own setting
  // says (--reply-wait).
  void SetReplyWait(int milliseconds) { replyWaitOption_ = milliseconds; }
  // RS-485 direction control on every port, whatever is remembered for
  // it (--rs485).
  void SetRs485(const Rs485Options& options) { rs485Option_ = options; }

 private:
  using Handler = void (CMainDlg::*)();
  struct CommandEntry {
    int id;
    Handler handler;
  };
  static const CommandEntry kMessageMap[];

  // Opens the selected COM port; on failure shows the box with the reason.
  bool OpenPort(const char* failureText, const char* failureCaption);
  void Connect();
  void Disconnect();
  // The open device went away: closes it and waits for it to come back.
  void AdapterRemoved();
  void TryReconnect();
  void TimerTick(int id);
  void Quit();
  void OnAbout();
  // The Setup menu's commands and the relay controls.
  void OnPortParameters();
  void OnPortMonitoring();
  void OnAdvancedFeatures();
  void OnQosSettings();
  void OnModbusAddress();
  void OnSaveNvm();
  void OnFactoryDefaults();
  void OnSignalStrength();
  void OnDownload();
  void OnClearFaults();
  void OnResetRelay();
  void OnMonitoringEnabled();
  void OnMonitoringDisabled();
  void OnFileOpen();
  void OnFileSaveAs();
  void OnTraffic();
  void OnPortSettings();
  bool InFileView() const;
  // The port list timer runs exactly while the port is closed.
  void WatchPorts(bool on);
  // The port selector's entry at `index` was chosen.
  void PortChosen(int index);
  // Asks for a network line and chooses it; back to `previous` on Cancel.
  void AddNetworkLine(int previous);
  // The unit field shows the unit remembered for the chosen port.
  void ShowUnitOfPort();
  void UnitChosen();
  // The device of the chosen port.
  std::string ChosenDevice() const;
  void SaveMemory();

  AppContext& ctx_;
  std::optional<WindowDecoder> decoder_;
  std::optional<PollScheduler> scheduler_;
  std::optional<ConfigFileCommands> files_;
  std::optional<PortSelector> selector_;
  PortSelector::Lister lister_;
  std::string lastPortFile_;
  PortMemory memory_;
  PortSelector::Presence presence_;
  std::optional<int> replyWaitOption_;
  std::optional<Rs485Options> rs485Option_;
  std::string startPort_;
  bool watchingPorts_ = false;
  bool connectAtStart_ = false;
  bool waitingForAdapter_ = false;
  std::string openAtStart_;
  std::function<void()> showTraffic_;
};

}  // namespace orna
