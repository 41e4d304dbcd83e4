#pragma once
// The main window's timer handler: it owns the serial line while connected
// and performs one request/reply transaction at a time. Four sequences,
// each on its own 250 ms timer: identification, initial read, download and
// the steady poll with the commands the main window queued.

#include <cstdint>
#include <optional>
#include <string>

#include "session/app_context.h"
#include "ui/window.h"

namespace orna {

inline constexpr const char* kSwitchErrorText =
    "Could not confirm that the attached device is an ORNA switch";
inline constexpr const char* kSwitchErrorCaption = "Switch Error";
inline constexpr const char* kModelMismatchText =
    "Cannot download settings to the switch. The configuration \nfile is not for this switch "
    "version.";
inline constexpr const char* kModelMismatchCaption = "Config File Error";
inline constexpr const char* kOfflineModeQuestion =
    "To calculate signal strength, the switch will be put in Offline Mode and\nwill no longer "
    "transfer Ethernet messages. Upon exiting the signal strength\nscreen, the switch will resume "
    "normal operation. Continue?";
inline constexpr const char* kOfflineModeCaption = "Change Operating Mode";
inline constexpr const char* kFactoryDefaultsQuestion =
    "You will lose the current settings. Continue with\nthe factory defaults?";
inline constexpr const char* kFactoryDefaultsCaption = "Factory default";
inline constexpr const char* kDownloadIncompleteText =
    "The switch did not confirm all of the download. Not confirmed:";
inline constexpr const char* kDownloadIncompleteCaption = "Download Incomplete";
inline constexpr const char* kNotRespondingMessage = "The switch is not responding";
// Poll transactions in a row without an answer before the main window says so.
inline constexpr int kMissedRepliesBeforeWarning = 3;
// The same moments in a frame trace.
inline constexpr const char* kNotRespondingNote = "window: \"The switch is not responding\"";
inline constexpr const char* kAnsweringAgainNote = "window: the switch answers again";

// Enables the controls only the 16-port model uses for model code 15, greys
// them for the 12-port model, and leaves them for any other code.
void ShowModelControls(ui::Window& mainWindow, int modelCode);
// Blanks the sixteen fault cells and takes their red away.
void ClearFaultCells(ui::Window& mainWindow);
// The monitoring radio buttons and Reset Relay act on settings read from
// the switch: greyed until they are known.
void ShowSettingsControls(ui::Window& mainWindow, bool known);
// Greys the port lamps and texts, the trunk lamps and the relay indicator
// while what they show is not live (no answer, disconnected, a file in
// view), keeping their last values; `live` brings them back.
void ShowIndicatorsLive(ui::Window& mainWindow, bool live);
// Why the identification failed, for the "Switch Error" box: the device
// tried and what came back.
// `answeredLate`: nothing came in time, but something came a tick later.
std::string IdentificationFailure(const std::string& device, int replyCode,
                                  const ReplySummary& reply, const SwitchImage& image,
                                  bool answeredLate = false);

class PollScheduler {
 public:
  PollScheduler(AppContext& context, ui::Window& mainWindow) : ctx_(context), wnd_(mainWindow) {}

  // After the port opened for Connect or Download: reset the state and
  // start the identification timer.
  void StartConnection();
  void OnTimer(int timerId);
  // Stops every sequence (Disconnect, and the window going away).
  void StopTimers();

  // Reset Relay button and the monitoring radio buttons from RelayControl.
  void ShowRelaySettings();
  // Trunk-group labels from AdvancedConfig; `enableSet` also enables the
  // labels whose group is formed.
  void ShowTrunkLabels(bool enableSet);

 private:
  // Each returns whether a request went out.
  bool SendIdentification();
  bool SendBlock(int timerId);
  bool SendPoll();
  bool SendRelayControl();

  void AfterIdentification(int replyCode);
  // True when the sequence completed (the tick then ends at once).
  bool AfterBlock(int timerId, int replyCode);
  // The initial read's reply: false when its block was not read (it goes
  // out again). The download's: notes a block the switch did not confirm.
  bool NoteBlockRead(int replyCode);
  void NoteBlockWritten(int replyCode);
  // Sends what this tick's timer sends and starts the gate over.
  void SendOnTick(int timerId);
  // On a line that needs longer than a tick for a reply: whether this reply
  // tick waits one tick more, the reply not being all there yet.
  bool WaitLongerForReply();
  // Whether the outstanding request's reply is read on this tick.
  bool IsReplyTick();
  // The ticks a reply may take beyond its own tick on the line in use.
  int ExtraReplyTicks() const;
  // Reads it and acts on it. True when the tick ends there, its counters
  // left as they are.
  bool ReadReply(int timerId, std::uint64_t thisTick);
  // True when the poll went on in re-entered ticks under a box a dialog
  // left open as it closed: the gate is theirs and the tick ends at once.
  bool AfterPoll(int replyCode);
  // While a closing dialog's box is open, the write it handed over keeps
  // the line until its reply is whole: no poll goes out over it, and the
  // indicators are greyed as stale. True when this tick is held so.
  bool HoldForHandedWrite();
  void RefuseConnection(int replyCode, bool answeredLate);
  void EndDownload();
  void NoteReply(int replyCode);
  // The device of the port in use.
  std::string Device() const;
  // After a question box of the poll was answered: finishes what the polls
  // re-entered meanwhile left outstanding and re-queues a write they queued
  // that `newState` (when given) would overwrite.
  void SettleAfterQuestion(std::optional<std::int32_t> newState);

  AppContext& ctx_;
  ui::Window& wnd_;
  bool requestSent_ = false;
  // Counts the ticks handled, to see that ticks ran inside a box.
  std::uint64_t ticks_ = 0;
  // The identification got nothing on its reply tick; the next tick looks
  // whether an answer came late.
  bool awaitingLateAnswer_ = false;
  // Ticks the outstanding request's reply may still be waited for.
  int extraTicksLeft_ = 0;
  // This reply tick reads a write a dialog handed over, not a poll.
  bool handedWrite_ = false;
  // The indicators were greyed while a handed-over write held the line;
  // the next answered poll brings them back.
  bool staleWhileHeld_ = false;
  // Download blocks whose write the switch did not acknowledge.
  std::string unconfirmedBlocks_;
};

}  // namespace orna
