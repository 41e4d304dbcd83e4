#pragma once
// Reading and writing configuration files by full path.
//
// Only regular files are read or written: a pipe, terminal, device or
// folder is refused before it is opened, since opening or reading one can
// wait forever (or, for a serial device, raise its control lines).
//
// A write follows symbolic links to the file they name, so the link stays a
// link, and refuses a file this user may not write. Normally the record goes
// to a temporary file beside the target, which takes the target's place (with
// its mode and, where permitted, its owner) only once all of it is on disk;
// a failure then leaves the old file as it was. Each save first removes the
// temporary files of the same target that a killed writer left behind
// (temporary_files.h says which it can prove dead). A file with other hard links,
// or in a folder this user may not write, is rewritten in place instead
// (emptied, written, flushed): renaming would cut the other links or is not
// possible there. A failure in place leaves a short file, which reading then
// refuses as corrupted.

#include <filesystem>
#include <string>

#include "config_file/config_file.h"

namespace orna {

enum class ConfigFileStatus {
  Ok,
  OpenFailed,      // the file could not be opened
  NotRegularFile,  // a folder, pipe, terminal or other device: left alone
  ReadFailed,      // opened, but reading it failed
  Corrupted,       // short, or without the magic text
  NotWritable,     // the file exists and this user may not write it
  CreateFailed,    // the file (or the temporary file) could not be created or opened
  WriteFailed,     // writing, flushing or closing the file failed
  ReplaceFailed,   // the temporary file could not take the target's place
  SyncFailed,      // replaced, but the folder's entry could not be flushed to disk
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
