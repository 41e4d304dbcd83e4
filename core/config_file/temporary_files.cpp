#include "config_file/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <vector>

namespace orna {
namespace {

constexpr std::string_view kMarker = ".onc-";
constexpr std::size_t kTagDigits = 16;
// The longest process id written, and the longest folder entry.
constexpr std::size_t kPidDigits = 10;
constexpr std::size_t kNameMax = 255;
// Room for the target's name once the rest of the temporary name is in.
constexpr std::size_t kTargetRoom =
    kNameMax - 1 - kMarker.size() - kPidDigits - 1 - kTagDigits - 1 - kTemporaryLetters;

std::string Prefix(const std::string& targetName) {
  return "." + targetName.substr(0, kTargetRoom) + std::string(kMarker);
}

std::string FirstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string LinkText(const char* link) {
  std::vector<char> text(256);
  const ssize_t n = ::readlink(link, text.data(), text.size());
  if (n <= 0 || static_cast<std::size_t>(n) == text.size()) return {};
  return std::string(text.data(), static_cast<std::size_t>(n));
}

std::string HostName() {
  std::vector<char> name(HOST_NAME_MAX + 1, '\0');
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string Hex64(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kTagDigits, '0');
  for (std::size_t i = kTagDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 0xf];
  return text;
}

// FNV-1a: short, stable across builds, and enough to tell machines apart.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The process id in `name` when it is a temporary name of this target on
// this machine.
std::optional<pid_t> WriterOf(std::string_view name, const std::string& prefix,
                              const std::string& tag) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > kPidDigits || name[0] == '0')
    return std::nullopt;
  long long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0 || pid > INT_MAX)
    return std::nullopt;
  name.remove_prefix(dash + 1);
  if (name.size() != kTagDigits + 1 + kTemporaryLetters || name.substr(0, kTagDigits) != tag ||
      name[kTagDigits] != '-')
    return std::nullopt;
  const std::string_view letters = name.substr(kTagDigits + 1);
  if (!std::all_of(letters.begin(), letters.end(),
                   [](char c) { return kTemporaryAlphabet.find(c) != std::string_view::npos; }))
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

// True only when the process is known not to exist here; a process of
// another user answers EPERM and so counts as running.
bool ProvablyGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::optional<std::string> MachineTag() {
  const std::string boot = FirstLine("/proc/sys/kernel/random/boot_id");
  // A process id means something only within its namespace.
  const std::string pids = LinkText("/proc/self/ns/pid");
  if (boot.empty() || pids.empty()) return std::nullopt;
  return Hex64(Fnv1a(boot + '\n' + HostName() + '\n' + pids));
}

std::string TemporaryNameFor(const std::string& targetName, pid_t pid, std::string_view letters) {
  return Prefix(targetName) + std::to_string(pid) + "-" +
         MachineTag().value_or(std::string(kTagDigits, '0')) + "-" + std::string(letters);
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& targetName) {
  const std::optional<std::string> tag = MachineTag();
  if (!tag) return 0;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  const std::string prefix = Prefix(targetName);
  const uid_t me = ::geteuid();
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<pid_t> writer = WriterOf(entry->d_name, prefix, *tag);
    if (!writer) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != me || !ProvablyGone(*writer))
      continue;
    if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace orna
