#pragma once
// The scheduler's process-wide state: which request is outstanding, the
// transaction gate, the line-free and file-view flags, and the commands the
// main window has queued.

#include <cstdint>

#include "session/poll_state.h"

namespace orna {

// Timers of the main window, all periodic at 250 ms.
inline constexpr int kPollTimer = 101;
inline constexpr int kInitialReadTimer = 102;
inline constexpr int kIdentifyTimer = 104;
inline constexpr int kDownloadTimer = 105;
inline constexpr int kSchedulerPeriodMs = 250;
inline constexpr std::uint8_t kLineFreeForPollOnly = 2;
// The three blocks of the initial read, one bit each.
inline constexpr std::uint8_t kAllSettingsBlocks = 0x07;

struct SchedulerState {
  std::int32_t PollState = PollIdle;

  // The transaction gate: one request, its reply on a later tick.
  std::uint8_t RequestPending = 0;
  std::uint8_t ReplyDue = 0;
  std::uint8_t SendTick = 0;
  std::uint8_t ReadTick = 0;

  // 0 while a settings dialog owns the line; kLineFreeForPollOnly while a
  // closing dialog's box is open: the poll goes on, queued commands wait.
  std::uint8_t LineFree = 1;
  std::uint8_t FileViewMode = 0;  // 1 after a configuration file was opened
  std::uint8_t FileModelCode = 0;
  std::uint8_t FileFirmwareCode = 0;  // written back by Save As in file view

  std::uint8_t PendingAdvanced = 0;
  std::uint8_t PendingQos = 0;
  std::uint8_t PendingModbusAddress = 0;
  std::uint8_t PendingPortParams = 0;
  std::uint8_t PendingPortMonitor = 0;
  std::uint8_t PendingSignalStrength = 0;
  std::uint8_t PendingSaveNvm = 0;
  std::uint8_t PendingFactoryDefaults = 0;
  std::uint8_t PendingResetRelay = 0;
  std::uint8_t PendingMonitorSwitch = 0;
  std::uint8_t PendingClearFaults = 0;
  // Yes was given to the factory-defaults question, but the write was put
  // back in the queue because another answer set PollState before it went.
  std::uint8_t FactoryDefaultsConfirmed = 0;
  std::uint16_t SaveNvmValue = 0;
  std::uint16_t FactoryDefaultsValue = 0;

  // Poll transactions in a row that brought no valid reply.
  int MissedReplies = 0;
  // One bit for each block of the initial read whose reply came this
  // connection. Until all are in, the image holds defaults or another
  // switch's settings in their place: nothing shows, saves or writes them.
  std::uint8_t SettingsBlocksRead = 0;
  bool SettingsRead() const { return SettingsBlocksRead == kAllSettingsBlocks; }

  // Set while the poll holds a dialog's write: it is no poll, answered or
  // not.
  bool WriteHandedOver = false;

  // The poll takes over a write a closing screen leaves unconfirmed (a
  // settings dialog's change, Signal Strength's return to normal
  // operation): while the screen's warning is open, no poll goes out over
  // it, and its acknowledgement, if it still comes, is read as the answer
  // to that write, not discarded as stray.
  void HandWriteToPoll() {
    ResetGate();
    WriteHandedOver = true;
    RequestPending = 1;
  }

  void ResetGate() {
    WriteHandedOver = false;
    RequestPending = 0;
    ReplyDue = 0;
    SendTick = 1;
    ReadTick = 1;
  }
};

}  // namespace orna
