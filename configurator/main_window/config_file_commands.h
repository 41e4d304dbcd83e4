#pragma once
// The File menu's Open and Save As: configuration files between the disk
// and the switch image. Both are offered only while disconnected.

#include <string>

#include "config_file/config_file.h"
#include "session/app_context.h"
#include "ui/window.h"

namespace orna {

inline constexpr const char* kConfigFileExtension = "onc";
inline constexpr const char* kOpenFileFilter =
    "ORNA Configuration Files(*.onc)|*.onc|All Files (*.*)|*.*||";
inline constexpr const char* kSaveFileFilter = "ORNA Configuration Files(*.onc)|*.onc||";

inline constexpr const char* kFileErrorCaption = "Error";
inline constexpr const char* kFileCorruptedText = "Configuration File Corrupted";
inline constexpr const char* kFileOpenFailedText = "The configuration file could not be opened.";
inline constexpr const char* kFileReadFailedText = "The configuration file could not be read.";
inline constexpr const char* kFileWrongExtensionText =
    "The settings were not saved.\nA configuration file's name must end in \".onc\".";
inline constexpr const char* kFileSaveFailedText =
    "The settings could not be saved to the configuration file.";

class ConfigFileCommands {
 public:
  ConfigFileCommands(AppContext& ctx, ui::Window& mainWindow) : ctx_(ctx), wnd_(mainWindow) {}

  // File > Open (57601): asks for a file, then as OpenPath.
  void Open();
  // Reads the file into the image and shows it in file-view mode; also used
  // for a file named on the command line.
  void OpenPath(const std::string& path);
  // File > Save As (57604): writes the image to a file.
  void SaveAs();

 private:
  void ShowError(const std::string& text, const std::string& detail = {});
  void ShowFileView(const std::string& path);

  AppContext& ctx_;
  ui::Window& wnd_;
  // The unused bytes of the file last read or written, written back as
  // they were.
  ConfigFileReserved reserved_;
};

}  // namespace orna
