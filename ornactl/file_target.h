#pragma once
// A configuration file about to be written (backup, set FILE): what is
// checked before anything is read from the switch or changed, and the lock
// that keeps two ornactl from changing files in one folder at once.
//
// Links: the name's own symbolic links are followed (as the configurator
// does), hop by hop, but never a link in a world-writable sticky folder
// (/tmp) that belongs neither to this user nor to the folder's owner, the
// rule the kernel applies to the links it follows itself. The file that
// is finally written must be replaceable in one step: a regular file with
// no other hard link, in a folder this user may write.

#include <string>

#include "ornactl/switch_line.h"

namespace orna::ctl {

// The reason `path` may not be written, before anything is done.
Outcome CheckWritableTarget(const std::string& path);

// An exclusive advisory lock (flock) on the folder of `path`, held while a
// file there is read, changed and renamed into place, so that two writers
// cannot both read the old record and each lose the other's change. Waits
// a few seconds for another holder, then gives up.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  Outcome Lock(const std::string& path);

 private:
  int fd_ = -1;
};

}  // namespace orna::ctl
