#pragma once
// ornactl's exit codes; scripts rely on them, so they never change.

namespace orna::ctl {

inline constexpr int kExitDone = 0;
inline constexpr int kExitDisagrees = 1;  // refused, read-back mismatch, a difference, not our switch
inline constexpr int kExitUsage = 2;      // usage, or a file that cannot be read, written or trusted
inline constexpr int kExitPort = 3;       // the port cannot be opened
inline constexpr int kExitNoAnswer = 4;   // no (usable) answer on the line

}  // namespace orna::ctl
