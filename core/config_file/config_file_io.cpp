#include "config_file/config_file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "config_file/temporary_files.h"
#include "link/unique_fd.h"

namespace orna {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows before it gives up.
constexpr int kMaxLinkHops = 40;

std::string SystemReason() { return std::strerror(errno); }

std::string NotRegularReason(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a named pipe"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                                                      : "of another kind";
  return std::string("not a regular file (") + kind + ")";
}

// Reads up to `size` bytes; fewer only at the end of the file.
bool ReadUpTo(int fd, std::vector<std::uint8_t>& out, std::size_t size) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Follows symbolic links from `path` to the name that is not one: the file
// a save must change. A dangling link ends at the missing file it names.
bool FollowLinks(const fs::path& path, fs::path& target) {
  target = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    std::vector<char> text(PATH_MAX);
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) == text.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const fs::path next(std::string(text.data(), static_cast<std::size_t>(n)));
    // A relative link is relative to the folder that holds it.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  errno = ELOOP;
  return false;
}

// Named for the target and this process (see temporary_files.h), so that a
// later save can tell a killed writer's leftover from a running one. Created
// with 0666 like any new file, so the umask (or the folder's default ACL)
// decides a new file's mode as it would for any other program.
UniqueFd CreateTemporaryFor(const fs::path& target, fs::path& temporary) {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kTemporaryAlphabet.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string letters;
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) letters += kTemporaryAlphabet[pick(random)];
    temporary =
        FolderOf(target) / TemporaryNameFor(target.filename().string(), ::getpid(), letters);
    UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Valid() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

// The new file takes the old one's owner where this user may give it, then
// its mode (a change of owner would clear set-id bits set before it).
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return false;
    // Not the owner, but perhaps still the group.
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename itself survive a crash.
bool SyncFolder(const fs::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder this user may write but not list cannot be opened to flush it.
  if (!dir.Valid()) return errno == EACCES;
  // Some file systems have nothing to flush for a folder and say so.
  return ::fsync(dir.Get()) == 0 || errno == EINVAL;
}

ConfigFileWriteResult Failure(ConfigFileStatus status) { return {status, SystemReason()}; }

// Writes a new file beside `target` and renames it over the target.
ConfigFileWriteResult ReplaceWhole(const fs::path& target, const struct stat* old,
                                   const ConfigFileBytes& bytes) {
  const fs::path folder = FolderOf(target);
  fs::path temporary;
  UniqueFd file = CreateTemporaryFor(target, temporary);
  if (!file.Valid()) return Failure(ConfigFileStatus::CreateFailed);

  ConfigFileStatus failed = ConfigFileStatus::Ok;
  if ((old != nullptr && !KeepOwnerAndMode(file.Get(), *old)) ||
      !WriteAll(file.Get(), bytes.data(), bytes.size()) || ::fsync(file.Get()) != 0 ||
      ::close(file.Release()) != 0) {
    failed = ConfigFileStatus::WriteFailed;
  } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
    failed = ConfigFileStatus::ReplaceFailed;
  }
  if (failed != ConfigFileStatus::Ok) {
    ConfigFileWriteResult result = Failure(failed);
    ::unlink(temporary.c_str());
    return result;
  }
  if (!SyncFolder(folder)) return Failure(ConfigFileStatus::SyncFailed);
  return {};
}

// Empties the existing file and writes the record into it: its inode, and
// with it every hard link, owner and mode, stays.
ConfigFileWriteResult RewriteInPlace(const fs::path& target, const ConfigFileBytes& bytes) {
  // Not waiting, and not through a link, in case the file was swapped
  // since it was looked at.
  UniqueFd file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid()) return Failure(ConfigFileStatus::CreateFailed);
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) return Failure(ConfigFileStatus::CreateFailed);
  if (!S_ISREG(st.st_mode)) return {ConfigFileStatus::NotRegularFile, NotRegularReason(st.st_mode)};
  if (::ftruncate(file.Get(), 0) != 0 || !WriteAll(file.Get(), bytes.data(), bytes.size()) ||
      ::fsync(file.Get()) != 0 || ::close(file.Release()) != 0) {
    return Failure(ConfigFileStatus::WriteFailed);
  }
  return {};
}

}  // namespace

ConfigFileReadResult ReadConfigFile(const fs::path& path) {
  ConfigFileReadResult result;
  auto fail = [&result](ConfigFileStatus status, std::string reason) {
    result.status = status;
    result.reason = std::move(reason);
    return result;
  };
  // Looked at before it is opened: opening a pipe waits for a writer and
  // opening a serial device raises its control lines.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(ConfigFileStatus::OpenFailed, SystemReason());
  if (!S_ISREG(st.st_mode)) {
    return fail(ConfigFileStatus::NotRegularFile, NotRegularReason(st.st_mode));
  }
  // Opened without waiting and looked at again, in case it was swapped.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return fail(ConfigFileStatus::OpenFailed, SystemReason());
  if (::fstat(file.Get(), &st) != 0) return fail(ConfigFileStatus::OpenFailed, SystemReason());
  if (!S_ISREG(st.st_mode)) {
    return fail(ConfigFileStatus::NotRegularFile, NotRegularReason(st.st_mode));
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadUpTo(file.Get(), bytes, kConfigFileSize)) {
    return fail(ConfigFileStatus::ReadFailed, SystemReason());
  }
  const std::optional<ConfigFileRecord> record = Decode(bytes);
  if (!record) return fail(ConfigFileStatus::Corrupted, WhyNotAConfigFile(bytes));
  result.record = *record;
  return result;
}

ConfigFileWriteResult WriteConfigFile(const fs::path& path, const ConfigFileBytes& bytes) {
  fs::path target;
  if (!FollowLinks(path, target)) return Failure(ConfigFileStatus::CreateFailed);

  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failure(ConfigFileStatus::CreateFailed);
    RemoveStaleTemporaries(FolderOf(target), target.filename().string());
    return ReplaceWhole(target, nullptr, bytes);
  }
  if (!S_ISREG(st.st_mode)) return {ConfigFileStatus::NotRegularFile, NotRegularReason(st.st_mode)};
  // Renaming over a file needs only the folder's permission; the file's own
  // says whether this user may change it.
  if (::access(target.c_str(), W_OK) != 0) return Failure(ConfigFileStatus::NotWritable);
  RemoveStaleTemporaries(FolderOf(target), target.filename().string());
  if (st.st_nlink > 1 || ::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
    return RewriteInPlace(target, bytes);
  }
  return ReplaceWhole(target, &st, bytes);
}

}  // namespace orna
