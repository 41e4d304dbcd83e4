#pragma once
// The hidden temporary files a save writes beside its target, and the
// removal of those a killed writer left behind.
//
// A temporary file is named ".NAME.onc-PID-MACHINE-XXXXXX": NAME is the
// target's own name (cut short where the whole would be too long for a
// folder entry), PID the writer's process, MACHINE sixteen hex digits that
// stand for this host, its current boot and its process-id namespace, and
// XXXXXX random letters. A later save of the same target removes such a file
// only when everything in it proves that its writer is gone: the exact
// pattern for that target, this machine's digits, a regular file (never a
// link) owned by this user in the target's folder, and a process id that no
// longer runs here.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orna {

// The digits that stand for this host, boot and process-id namespace; none
// when this system does not tell its boot apart (then nothing is removed).
std::optional<std::string> MachineTag();

// The temporary name a writer `pid` uses for the target named `targetName`
// (a name, not a path), with the random `letters` at its end.
std::string TemporaryNameFor(const std::string& targetName, pid_t pid, std::string_view letters);

// The letters a temporary name ends with and the alphabet they are drawn from.
inline constexpr std::size_t kTemporaryLetters = 6;
inline constexpr std::string_view kTemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Removes from `folder` the temporary files of `targetName` whose writer
// provably no longer runs. Failures are ignored: cleaning up never stands in
// the way of a save. The number removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& targetName);

}  // namespace orna
