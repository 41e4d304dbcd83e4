#pragma once
// ornactl's exit codes; scripts rely on them, so they never change.

namespace orna::ctl {

inline constexpr int kExitDone = 0;
inline constexpr int kExitDisagrees =
    1;                                // refused, read-back mismatch, a difference, not our switch
inline constexpr int kExitUsage = 2;  // usage, or a file that cannot be read, written or trusted
inline constexpr int kExitPort = 3;   // the port cannot be opened
inline constexpr int kExitNoAnswer = 4;  // no (usable) answer on the line
// A change stopped by a signal between two requests: this plus the signal's
// number (130 for SIGINT, 143 for SIGTERM), as a shell reports it.
inline constexpr int kExitStoppedBySignal = 128;

}  // namespace orna::ctl
