#include "ornactl/file_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "ornactl/exit_codes.h"

namespace orna::ctl {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;
constexpr int kLockWaitMs = 5000;
constexpr int kLockPollMs = 20;

fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The link at `link` may be followed: not planted by a stranger in a
// shared sticky folder.
Outcome CheckLink(const fs::path& link, const struct stat& linkStat, const std::string& path) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return std::nullopt;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid)
    return std::nullopt;
  return Failure{kExitUsage, "will not follow the link " + link.string() + " (for " + path +
                                 "): it belongs to another user (uid " +
                                 std::to_string(linkStat.st_uid) +
                                 ") in a shared folder; give a path of your own; nothing written"};
}

}  // namespace

Outcome CheckWritableTarget(const std::string& path) {
  fs::path target = path;
  struct stat st {};
  for (int hop = 0;; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        return Failure{kExitUsage,
                       "cannot write " + path + ": " + std::strerror(errno) + "; nothing written"};
      }
      // A new file: its folder must take it.
      if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
        return Failure{kExitUsage,
                       "cannot write " + path + ": " + std::strerror(errno) + "; nothing written"};
      }
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (Outcome refused = CheckLink(target, st, path)) return refused;
    std::vector<char> text(PATH_MAX);
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) == text.size() || hop >= kMaxLinkHops) {
      return Failure{kExitUsage, "cannot follow the link " + target.string() + "; nothing written"};
    }
    const fs::path next(std::string(text.data(), static_cast<std::size_t>(n)));
    target = next.is_absolute() ? next : FolderOf(target) / next;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "of another kind";
    return Failure{kExitUsage,
                   "cannot write " + path + ": not a regular file (" + kind + "); nothing written"};
  }
  if (st.st_nlink > 1) {
    return Failure{kExitUsage, "cannot replace " + path + " in one step: it has " +
                                   std::to_string(st.st_nlink - 1) +
                                   " other hard link(s); nothing written"};
  }
  if (::access(target.c_str(), W_OK) != 0) {
    return Failure{kExitUsage, "cannot write " + path + ": permission denied; nothing written"};
  }
  if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
    return Failure{kExitUsage, "cannot replace " + path +
                                   " in one step: its folder is not writable; nothing written"};
  }
  return std::nullopt;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

Outcome FolderLock::Lock(const std::string& path) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(path, error);
  if (error) target = path;
  const fs::path folder = FolderOf(target);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return std::nullopt;  // the write itself tells why
  for (int waited = 0;; waited += kLockPollMs) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
    if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
    if (waited >= kLockWaitMs) {
      return Failure{kExitUsage, "another ornactl is writing a file in " + folder.string() +
                                     " (it holds the folder's lock); nothing written, try again"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
  }
}

}  // namespace orna::ctl
