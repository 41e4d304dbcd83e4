#pragma once
// Reading and writing configuration files by full path. A write never
// leaves a damaged file: the record goes to a temporary file beside the
// target, which replaces the target only once all of it is on disk.

#include <filesystem>
#include <string>

#include "main_window/config_file.h"

namespace orna {

enum class ConfigFileStatus {
  Ok,
  OpenFailed,     // the file could not be opened for reading
  ReadFailed,     // opened, but reading it failed
  Corrupted,      // short, or without the magic text
  CreateFailed,   // the temporary file could not be created
  WriteFailed,    // writing, flushing or closing the temporary file failed
  ReplaceFailed,  // the temporary file could not take the target's place
};

struct ConfigFileReadResult {
  ConfigFileStatus status = ConfigFileStatus::Ok;
  ConfigFileRecord record;  // valid when status is Ok
  std::string reason;       // the system's words, when there are any
};

struct ConfigFileWriteResult {
  ConfigFileStatus status = ConfigFileStatus::Ok;
  std::string reason;
};

ConfigFileReadResult ReadConfigFile(const std::filesystem::path& path);
ConfigFileWriteResult WriteConfigFile(const std::filesystem::path& path,
                                      const ConfigFileBytes& bytes);

}  // namespace orna
