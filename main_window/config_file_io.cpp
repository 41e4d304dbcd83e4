#include "main_window/config_file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "link/unique_fd.h"

namespace orna {
namespace {

std::string SystemReason() { return std::strerror(errno); }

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

// Creates a file beside `target` that no one else uses, named after it.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target;
    temporary.replace_filename("." + target.filename().string() + "." +
                              std::to_string(::getpid()) + "." + std::to_string(counter++) +
                              ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ConfigFileReadResult ReadConfigFile(const std::filesystem::path& path) {
  ConfigFileReadResult result;
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) {
    result.status = ConfigFileStatus::OpenFailed;
    result.reason = SystemReason();
    return result;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadUpTo(file.Get(), bytes, kConfigFileSize)) {
    result.status = ConfigFileStatus::ReadFailed;
    result.reason = SystemReason();
    return result;
  }
  const std::optional<ConfigFileRecord> record = Decode(bytes);
  if (!record) {
    result.status = ConfigFileStatus::Corrupted;
    return result;
  }
  result.record = *record;
  return result;
}

ConfigFileWriteResult WriteConfigFile(const std::filesystem::path& path,
                                      const ConfigFileBytes& bytes) {
  ConfigFileWriteResult result;
  std::filesystem::path temporary;
  const int fd = CreateTemporaryBeside(path, temporary);
  if (fd < 0) {
    result.status = ConfigFileStatus::CreateFailed;
    result.reason = SystemReason();
    return result;
  }
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    if (!written) errno = writeErrno;
    result.status = ConfigFileStatus::WriteFailed;
    result.reason = SystemReason();
    ::unlink(temporary.c_str());
    return result;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    result.status = ConfigFileStatus::ReplaceFailed;
    result.reason = SystemReason();
    ::unlink(temporary.c_str());
  }
  return result;
}

}  // namespace orna
