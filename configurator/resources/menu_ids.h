#pragma once
// Command ids of the main window's menu bar (menu 128).

namespace orna::resources {

inline constexpr int kMainMenu = 128;

// File
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileSaveAs = 57604;
inline constexpr int kCmdDownload = 32780;
// How the chosen local port drives its line; greyed for a network line.
inline constexpr int kCmdPortSettings = 32791;
inline constexpr int kCmdExit = 57665;

// Setup
inline constexpr int kCmdPortParameters = 32771;
inline constexpr int kCmdPortMonitoring = 32772;
inline constexpr int kCmdAdvancedFeatures = 32774;
inline constexpr int kCmdQosSettings = 32777;
inline constexpr int kCmdSaveToNonVolatile = 32773;
inline constexpr int kCmdFactoryDefaults = 32778;
inline constexpr int kCmdModbusAddress = 32781;

// A command straight on the menu bar, at position 2.
inline constexpr int kCmdSignalStrength = 32776;

// Help
inline constexpr int kCmdAbout = 57664;

// View: the Traffic window, never greyed.
inline constexpr int kCmdTraffic = 32790;

// Top-level positions, for greying whole menus.
inline constexpr int kMenuPosFile = 0;
inline constexpr int kMenuPosSetup = 1;
inline constexpr int kMenuPosSignalStrength = 2;
// View comes after the positions above, so they keep their numbers.
inline constexpr int kMenuPosView = 3;
inline constexpr int kMenuPosHelp = 4;

}  // namespace orna::resources
