#include "main_window/config_file_commands.h"

#include <filesystem>

#include "config_file/config_file_io.h"
#include "image/switch_models.h"
#include "main_window/main_dialog.h"
#include "main_window/scheduler.h"
#include "resources/menu_ids.h"

namespace orna {

using namespace resources;
namespace {

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// What follows the last dot of the file name; a name without a dot has none.
std::string Extension(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

constexpr const char* kReadOnlyTargetReason =
    "the file is read-only; make it writable first, or save under another name";

std::string Detail(const std::string& path, const std::string& reason) {
  return reason.empty() ? path : path + ": " + reason;
}

}  // namespace

void ConfigFileCommands::Open() {
  const auto path = ctx_.host.OpenFileDialog({kConfigFileExtension, kOpenFileFilter});
  if (path) OpenPath(*path);
}

void ConfigFileCommands::OpenPath(const std::string& path) {
  const ConfigFileReadResult read = ReadConfigFile(path);
  switch (read.status) {
    case ConfigFileStatus::Ok: break;
    case ConfigFileStatus::Corrupted:
      return ShowError(kFileCorruptedText, Detail(path, read.reason));
    case ConfigFileStatus::ReadFailed:
      return ShowError(kFileReadFailedText, Detail(path, read.reason));
    // Missing, not permitted, or not a regular file (a pipe or terminal
    // named on the command line or picked under "All Files").
    default: return ShowError(kFileOpenFailedText, Detail(path, read.reason));
  }
  // A model this program does not know has no dialogs to show it with.
  if (FindSwitchModel(read.record.ModelCode) == nullptr) {
    return ShowError(
        kFileCorruptedText,
        Detail(path, "an unknown model (code " + std::to_string(read.record.ModelCode) + ")"));
  }
  reserved_ = read.record.reserved;
  ApplyToImage(read.record, ctx_.image);
  ctx_.sched.FileModelCode = read.record.ModelCode;
  ctx_.sched.FileFirmwareCode = read.record.FirmwareCode;
  ctx_.sched.FileViewMode = 1;
  ShowFileView(path);
}

void ConfigFileCommands::ShowFileView(const std::string& path) {
  wnd_.EnableMenuPosition(kMenuPosSetup, true);
  wnd_.EnableMenuCommand(kCmdDownload, true);
  // Those two act on a switch's memory, which a file has not.
  wnd_.EnableMenuCommand(kCmdSaveToNonVolatile, false);
  wnd_.EnableMenuCommand(kCmdFactoryDefaults, false);
  wnd_.RedrawMenuBar();
  wnd_.SetTitle(std::string(kMainTitle) + " -- " + FileName(path));
  ShowModelControls(wnd_, ctx_.sched.FileModelCode);
  // A file has no faults or live status; what is shown was the last switch's.
  ClearFaultCells(wnd_);
  ShowIndicatorsLive(wnd_, false);
}

void ConfigFileCommands::SaveAs() {
  const auto path = ctx_.host.SaveFileDialog({kConfigFileExtension, kSaveFileFilter});
  if (!path) return;
  if (Extension(FileName(*path)) != kConfigFileExtension) {
    return ShowError(kFileWrongExtensionText, *path);
  }
  // A file no one may write was made read-only on purpose: it is refused,
  // even for a user (root) whom the system would let replace it.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(*path, error);
  using std::filesystem::perms;
  if (!error && std::filesystem::exists(status) &&
      (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) ==
          perms::none) {
    return ShowError(kFileSaveFailedText, Detail(*path, kReadOnlyTargetReason));
  }
  ConfigFileRecord record = FromImage(ctx_.image, reserved_);
  // A file open in view keeps its own model, whatever switch was last here.
  if (ctx_.sched.FileViewMode == 1) {
    record.ModelCode = ctx_.sched.FileModelCode;
    record.FirmwareCode = ctx_.sched.FileFirmwareCode;
  }
  const ConfigFileWriteResult written = WriteConfigFile(*path, Encode(record));
  // The reason says why: a read-only file, not a regular file, a full disk.
  if (written.status != ConfigFileStatus::Ok) {
    return ShowError(kFileSaveFailedText, Detail(*path, written.reason));
  }
}

void ConfigFileCommands::ShowError(const std::string& text, const std::string& detail) {
  ui::MessageBoxSpec box;
  box.text = text;
  box.caption = kFileErrorCaption;
  box.icon = ui::Icon::Error;
  box.detail = detail;
  wnd_.MessageBox(box);
}

}  // namespace orna
