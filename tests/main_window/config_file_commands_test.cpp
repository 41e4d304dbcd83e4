#include "main_window/config_file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "session/window_decoder.h"
#include "tests/link/pty_pair.h"
#include "tests/support/bounded_child.h"
#include "tests/support/config_file_temp_dir.h"
#include "tests/support/memory_line/memory_serial_backend.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna {
namespace {

using namespace resources;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr int kSixteenPortOnly[] = {kGroup13To16,    kPortLabel13,   kPortLabel14,
                                    kPortLabel15,    kPortLabel16,   kFaultLabel13To16,
                                    kTrunkLabels[2], kTrunkLabels[3]};
const std::string kStartTitle = "ORNA Configurator";

ConfigFileRecord FileRecord(std::uint8_t model) {
  ConfigFileRecord r;
  r.ModelCode = model;
  r.FirmwareCode = 19;
  for (int port = 0; port < kPortCount; ++port) {
    r.PortConfig[port] = static_cast<std::uint16_t>(0x0200 + port);
  }
  r.PortMonitorLow = 0x9024;
  r.PortMonitorHigh = 0x0021;
  r.QosConfig = 0x47;
  r.AdvancedConfig = 0x61;
  r.RelayControl = 0x0005;
  r.RelayActivationTime = 120;
  r.SlaveAddress = 44;
  return r;
}

class ConfigFileCommandsTest : public ::testing::Test {
 protected:
  ConfigFileCommandsTest() {
    main.SetTitle(kStartTitle);
    ctx.image.ModelCode = 15;
    ctx.image.FirmwareCode = 17;
  }
  void TearDown() override {
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front();
    EXPECT_TRUE(main.UnexpectedBoxes().empty()) << main.UnexpectedBoxes().front().text;
  }

  std::string WriteFile(const std::string& name, const ConfigFileRecord& record) {
    const std::string path = dir.File(name);
    WriteBytes(path, Encode(record));
    return path;
  }
  void OpenFile(const std::string& path) {
    host.AnswerFileDialog(path);
    commands.Open();
  }
  void SaveTo(const std::string& path) {
    host.AnswerFileDialog(path);
    commands.SaveAs();
  }
  ConfigFileRecord Saved(const std::string& path) {
    const auto record = Decode(ReadBytes(path));
    EXPECT_TRUE(record.has_value()) << path;
    return record.value_or(ConfigFileRecord{});
  }
  // Expects exactly one error box with that text since the last call.
  void ExpectErrorBox(const std::string& text) {
    ASSERT_EQ(main.Boxes().size(), boxesSeen + 1) << "expected: " << text;
    const ui::MessageBoxSpec& box = main.Boxes().back();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, ui::Icon::Error);
    EXPECT_EQ(box.buttons, ui::Buttons::Ok);
    ++boxesSeen;
  }

  // Runs `act` in a bounded child, as an ordinary user when asked (so
  // permission bits bind under root too), and tells what the window showed:
  // each box as "caption|icon|text|detail", then the file-view mode, the
  // title and whether the image changed.
  std::string ShownInChild(bool asOrdinaryUser, const std::function<void()>& act) {
    const testing::ChildOutcome outcome = testing::RunInChild(
        [&] {
          main.ExpectBox(ui::IDOK);
          const SwitchImage before = ctx.image;
          act();
          std::string shown;
          for (const ui::MessageBoxSpec& box : main.Boxes()) {
            shown += box.caption + "|" + (box.icon == ui::Icon::Error ? "error" : "other") + "|" +
                     box.text + "|" + box.detail + "\n";
          }
          shown += "view " + std::to_string(ctx.sched.FileViewMode) + ", " + main.Title() +
                   (ctx.image == before ? ", image kept" : ", image changed");
          if (!main.UnexpectedBoxes().empty()) shown += ", unexpected boxes";
          return shown;
        },
        asOrdinaryUser);
    EXPECT_FALSE(outcome.hung) << "the command blocked";
    EXPECT_FALSE(outcome.notDropped) << "could not run as an ordinary user";
    EXPECT_TRUE(outcome.finished);
    return outcome.output;
  }

  TempDir dir;
  ui::sim::SimHost host;
  MemorySerialBackend backend;
  AppContext ctx{backend, PortMap(), host};
  ui::sim::RecordingWindow main;
  ConfigFileCommands commands{ctx, main};
  std::size_t boxesSeen = 0;
};

TEST_F(ConfigFileCommandsTest, OpenAsksForAnOncFileAndShowsTheFile) {
  const std::string path = WriteFile("plant 7.onc", FileRecord(15));
  main.EnableMenuPosition(kMenuPosSetup, false);
  main.EnableMenuCommand(kCmdDownload, false);
  OpenFile(path);

  ASSERT_EQ(host.FileDialogs().size(), 1U);
  EXPECT_EQ(host.FileDialogs()[0].defaultExtension, "onc");
  EXPECT_EQ(host.FileDialogs()[0].filter,
            "ORNA Configuration Files(*.onc)|*.onc|All Files (*.*)|*.*||");
  EXPECT_EQ(main.Title(), "ORNA Configurator -- plant 7.onc");
  EXPECT_TRUE(main.MenuPositionEnabled(kMenuPosSetup));
  EXPECT_TRUE(main.MenuCommandEnabled(kCmdDownload));
  EXPECT_FALSE(main.MenuCommandEnabled(kCmdSaveToNonVolatile));
  EXPECT_FALSE(main.MenuCommandEnabled(kCmdFactoryDefaults));
  EXPECT_GE(main.MenuRedraws(), 1);
  EXPECT_EQ(ctx.sched.FileViewMode, 1);
  EXPECT_EQ(ctx.sched.FileModelCode, 15);
  EXPECT_EQ(ctx.image.PortConfig, FileRecord(15).PortConfig);
  EXPECT_EQ(ctx.image.SlaveAddress, 44);
  EXPECT_EQ(ctx.image.ModelCode, 15);
  EXPECT_EQ(ctx.image.FirmwareCode, 17);
  EXPECT_TRUE(main.Boxes().empty());
}

TEST_F(ConfigFileCommandsTest, OpenCancelledChangesNothing) {
  const SwitchImage before = ctx.image;
  host.AnswerFileDialog(std::nullopt);
  commands.Open();
  EXPECT_EQ(ctx.image, before);
  EXPECT_EQ(ctx.sched.FileViewMode, 0);
  EXPECT_EQ(main.Title(), kStartTitle);
  EXPECT_TRUE(main.Boxes().empty());
}

TEST_F(ConfigFileCommandsTest, OpenPathNeedsNoDialog) {
  commands.OpenPath(WriteFile("cmdline.onc", FileRecord(6)));
  EXPECT_TRUE(host.FileDialogs().empty());
  EXPECT_EQ(main.Title(), "ORNA Configurator -- cmdline.onc");
  EXPECT_EQ(ctx.sched.FileModelCode, 6);
}

TEST_F(ConfigFileCommandsTest, SixteenPortControlsFollowTheFilesModel) {
  struct Case {
    std::uint8_t model;
    bool startEnabled;
    bool enabled;
  };
  // clang-format off
  const Case cases[] = {
      {15, false, true}, {5, true, false}, {6, true, false}, {7, true, false},
      // No model this program knows: the file is refused, the controls left.
      {9, false, false},
      {0, true, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (int id : kSixteenPortOnly) main.Enable(id, c.startEnabled);
    const bool known = c.model == 15 || c.model == 5 || c.model == 6 || c.model == 7;
    if (!known) main.ExpectBox(ui::IDOK);
    commands.OpenPath(WriteFile("m.onc", FileRecord(c.model)));
    if (!known) {
      ExpectErrorBox(kFileCorruptedText);
    }
    for (int id : kSixteenPortOnly) {
      EXPECT_EQ(main.IsEnabled(id), c.enabled) << "model " << int(c.model) << " control " << id;
    }
  }
}

TEST_F(ConfigFileCommandsTest, TwelvePortFilePort11WithBits1And2MakingOneGetsChoice0) {
  ConfigFileRecord r = FileRecord(5);
  r.PortConfig[10] = 0x000A;  // bit 0 clear, bits 2,1 = 0 1, flow control
  commands.OpenPath(WriteFile("twelve.onc", r));
  EXPECT_EQ(ctx.image.PortSpeedDuplex[10], 0);
  EXPECT_EQ(ctx.image.PortFlowControl[10], 1);
}

TEST_F(ConfigFileCommandsTest, RefusedFilesLeaveEverythingAsItWas) {
  const ConfigFileBytes good = Encode(FileRecord(15));
  std::vector<std::uint8_t> noZero(good.begin(), good.end());
  noZero[16] = 'X';
  WriteBytes(dir.File("nozero.onc"), noZero);
  WriteBytes(dir.File("short.onc"), std::vector<std::uint8_t>(good.begin(), good.begin() + 60));
  WriteBytes(dir.File("text.onc"), std::string("not a configuration file at all, just some text"));
  std::filesystem::create_directory(dir.Path() / "folder.onc");
  WriteFile("model99.onc", FileRecord(99));
  struct Case {
    std::string name;
    std::string text;
    std::string reason;  // after "<path>: "; empty: not checked
  };
  const std::string notConfig =
      "not a configuration file: it does not begin with \"ORNA Config File\"";
  // clang-format off
  const Case cases[] = {
      {"nozero.onc", kFileCorruptedText, notConfig},
      {"short.onc", kFileCorruptedText, "too short for a configuration file: 60 bytes of 74"},
      {"text.onc", kFileCorruptedText, "too short for a configuration file: 47 bytes of 74"},
      {"model99.onc", kFileCorruptedText, "an unknown model (code 99)"},
      {"missing.onc", kFileOpenFailedText, ""},
      {"folder.onc", kFileOpenFailedText, ""},
  };
  // clang-format on
  const SwitchImage before = ctx.image;
  for (const Case& c : cases) {
    main.ExpectBox(ui::IDOK);
    OpenFile(dir.File(c.name));
    ExpectErrorBox(c.text);
    if (!c.reason.empty()) {
      EXPECT_EQ(main.Boxes().back().detail, dir.File(c.name) + ": " + c.reason);
    }
    EXPECT_EQ(ctx.image, before) << c.name;
    EXPECT_EQ(ctx.sched.FileViewMode, 0) << c.name;
    EXPECT_EQ(main.Title(), kStartTitle) << c.name;
  }
  EXPECT_EQ(main.Boxes()[0].text, "Configuration File Corrupted");
}

TEST_F(ConfigFileCommandsTest, SaveAsWritesTheImageAndChangesNothing) {
  ctx.image.PortConfig[2] = 0x000E;
  ctx.image.PortMonitorChoice[15] = 2;
  ctx.image.RelayControl = 0x001C;
  ctx.image.SlaveAddress = 3;
  ctx.sched.FileViewMode = 1;
  main.SetTitle("ORNA Configurator -- other.onc");
  const SwitchImage before = ctx.image;
  const std::string path = dir.File("saved.onc");
  SaveTo(path);

  ASSERT_EQ(host.FileDialogs().size(), 1U);
  EXPECT_EQ(host.FileDialogs()[0].defaultExtension, "onc");
  EXPECT_EQ(host.FileDialogs()[0].filter, "ORNA Configuration Files(*.onc)|*.onc||");
  EXPECT_EQ(ReadBytes(path).size(), kConfigFileSize);
  const ConfigFileRecord saved = Saved(path);
  EXPECT_EQ(saved.PortConfig[2], 0x000E);
  EXPECT_EQ(saved.PortMonitorHigh, 0x8000);
  EXPECT_EQ(saved.RelayControl, 0x0004);
  EXPECT_EQ(saved.SlaveAddress, 3);
  EXPECT_EQ(saved.reserved, ConfigFileReserved{});
  EXPECT_EQ(ctx.image, before);
  EXPECT_EQ(ctx.sched.FileViewMode, 1);
  EXPECT_EQ(main.Title(), "ORNA Configurator -- other.onc");
  EXPECT_TRUE(main.Boxes().empty());
}

TEST_F(ConfigFileCommandsTest, SaveAsCancelledWritesNothing) {
  host.AnswerFileDialog(std::nullopt);
  commands.SaveAs();
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_TRUE(main.Boxes().empty());
}

TEST_F(ConfigFileCommandsTest, SaveAsOnlyTakesTheOncExtension) {
  const char* refused[] = {"a.ONC", "b.Onc", "c.txt", "d", "e.onc.bak", "f.onc."};
  for (const char* name : refused) {
    main.ExpectBox(ui::IDOK);
    SaveTo(dir.File(name));
    ExpectErrorBox(kFileWrongExtensionText);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(ConfigFileCommandsTest, SaveAsOverwritesWithoutAsking) {
  const std::string path = dir.File("site.onc");
  WriteBytes(path, std::vector<std::uint8_t>(200, 0x11));
  SaveTo(path);
  const ConfigFileBytes expected = Encode(FromImage(ctx.image, {}));
  EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_TRUE(main.Boxes().empty());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"site.onc"});
}

TEST_F(ConfigFileCommandsTest, ARoundTripRestoresTheSettingsButNotTheFirmware) {
  const ConfigFileRecord original = FileRecord(15);
  commands.OpenPath(WriteFile("original.onc", original));
  const std::string copy = dir.File("copy.onc");
  SaveTo(copy);

  // A fresh program opens the copy.
  ui::sim::SimHost otherHost;
  MemorySerialBackend otherBackend;
  AppContext other{otherBackend, PortMap(), otherHost};
  ui::sim::RecordingWindow otherMain;
  ConfigFileCommands(other, otherMain).OpenPath(copy);

  EXPECT_EQ(other.image.PortConfig, original.PortConfig);
  EXPECT_EQ(other.image.RelayControl, original.RelayControl);
  EXPECT_EQ(other.image.RelayActivationTime, original.RelayActivationTime);
  EXPECT_EQ(other.image.PortMonitorPacked,
            (std::array<std::uint16_t, 2>{original.PortMonitorLow, original.PortMonitorHigh}));
  EXPECT_EQ(other.image.QosConfig, original.QosConfig);
  EXPECT_EQ(other.image.AdvancedConfig, original.AdvancedConfig);
  EXPECT_EQ(other.image.SlaveAddress, original.SlaveAddress);
  EXPECT_EQ(other.image.FirmwareCode, 0);
  EXPECT_TRUE(otherMain.Boxes().empty());
}

TEST_F(ConfigFileCommandsTest, SaveAsInFileViewKeepsTheFilesModelAfterAnotherSwitch) {
  // The last switch identified was a 16-port one with firmware 17; a
  // 12-port file re-saved must stay a 12-port file, or 12-port switches
  // would refuse it.
  commands.OpenPath(WriteFile("twelve.onc", FileRecord(5)));
  const std::string path = dir.File("again.onc");
  SaveTo(path);
  const ConfigFileRecord saved = Saved(path);
  EXPECT_EQ(saved.ModelCode, 5);
  EXPECT_EQ(saved.FirmwareCode, FileRecord(5).FirmwareCode);
  EXPECT_EQ(saved.PortConfig, FileRecord(5).PortConfig);
}

TEST_F(ConfigFileCommandsTest, ReservedBytesOfAReadFileAreWrittenBack) {
  ConfigFileRecord r = FileRecord(15);
  r.reserved = {{0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4}, 0x77, 0x99};
  commands.OpenPath(WriteFile("reserved.onc", r));
  const std::string path = dir.File("copy.onc");
  SaveTo(path);
  EXPECT_EQ(Saved(path).reserved, r.reserved);
}

TEST_F(ConfigFileCommandsTest, SaveAsAfterAConnectionHoldsTheSwitchsMonitorChoices) {
  // The initial read decodes registers 134 and 135; the packed copy stays 0.
  WindowDecoder decoder(ctx.image, main);
  decoder.DecodeRegister(134, 0x9024);
  decoder.DecodeRegister(135, 0x0009);
  ASSERT_EQ(ctx.image.PortMonitorPacked, (std::array<std::uint16_t, 2>{0, 0}));
  const std::string path = dir.File("after-connect.onc");
  SaveTo(path);
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), kConfigFileSize);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 60, bytes.begin() + 64),
            (std::vector<std::uint8_t>{0x24, 0x90, 0x09, 0x00}));
}

TEST_F(ConfigFileCommandsTest, AFailedSaveSaysSoAndLeavesTheOldFile) {
  const std::string existing = dir.File("site.onc");
  const std::vector<std::uint8_t> old(74, 0x5A);
  WriteBytes(existing, old);
  std::filesystem::create_directory(dir.Path() / "folder.onc");
  const std::string targets[] = {dir.File("missing/site.onc"), dir.File("folder.onc")};
  for (const std::string& target : targets) {
    main.ExpectBox(ui::IDOK);
    SaveTo(target);
    ExpectErrorBox(kFileSaveFailedText);
    EXPECT_NE(main.Boxes().back().detail.find(target), std::string::npos);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.onc", "site.onc"}));

  // A directory this user may not write to: no new file can be made there.
  std::filesystem::permissions(
      dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(dir.Path().c_str(), W_OK) != 0) {
    main.ExpectBox(ui::IDOK);
    SaveTo(dir.File("new.onc"));
    ExpectErrorBox(kFileSaveFailedText);
  }
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes(existing), old);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.onc", "site.onc"}));
}

TEST_F(ConfigFileCommandsTest, OpenRefusesPipesAndTerminalsWithoutWaiting) {
  ASSERT_EQ(::mkfifo(dir.File("pipe.onc").c_str(), 0600), 0);
  const testing::PseudoTerminal terminal;
  struct Case {
    std::string path;
    bool byDialog;  // File > Open under "All Files", else the command line
    std::string kind;
  };
  const Case cases[] = {
      {dir.File("pipe.onc"), true, "a named pipe"},
      {dir.File("pipe.onc"), false, "a named pipe"},
      {terminal.SlavePath(), true, "a device"},
      {terminal.SlavePath(), false, "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string shown = ShownInChild(false, [&] {
      if (c.byDialog) {
        OpenFile(c.path);
      } else {
        commands.OpenPath(c.path);
      }
    });
    EXPECT_EQ(shown, "Error|error|The configuration file could not be opened.|" + c.path +
                         ": not a regular file (" + c.kind + ")\n" + "view 0, " + kStartTitle +
                         ", image kept");
  }
}

TEST_F(ConfigFileCommandsTest, SaveAsRefusalsSayWhyAndLeaveTheTargetAlone) {
  const std::vector<std::uint8_t> old(74, 0x5A);
  WriteBytes(dir.File("read-only.onc"), old);
  std::filesystem::permissions(dir.File("read-only.onc"), std::filesystem::perms::owner_read);
  ASSERT_EQ(::mkfifo(dir.File("pipe.onc").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.Path() / "device.onc");
  testing::GiveToOrdinaryUser(dir.Path());
  for (const std::string& name : dir.Entries()) testing::GiveToOrdinaryUser(dir.File(name));

  struct Case {
    std::string name;
    bool asOrdinaryUser;  // else as whoever runs the tests, root too
    std::string reason;
  };
  const std::string readOnly =
      "the file is read-only; make it writable first, or save under "
      "another name";
  const Case cases[] = {
      {"read-only.onc", true, readOnly},
      {"read-only.onc", false, readOnly},
      {"pipe.onc", true, "not a regular file (a named pipe)"},
      {"device.onc", true, "not a regular file (a device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.asOrdinaryUser ? " as an ordinary user" : " as this user"));
    const std::string path = dir.File(c.name);
    const std::string shown = ShownInChild(c.asOrdinaryUser, [&] { SaveTo(path); });
    EXPECT_EQ(shown, "Error|error|The settings could not be saved to the configuration file.|" +
                         path + ": " + c.reason + "\nview 0, " + kStartTitle + ", image kept");
  }
  EXPECT_EQ(ReadBytes(dir.File("read-only.onc")), old);
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.onc")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("device.onc")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"device.onc", "pipe.onc", "read-only.onc"}));
}

TEST_F(ConfigFileCommandsTest, SaveAsThroughALinkOrIntoAReadOnlyFolderKeepsWhatIsThere) {
  // A link to a file in a folder this user may not write: the link stays,
  // the file it names takes the record in place and keeps its mode.
  const std::filesystem::path folder = dir.Path() / "shared";
  std::filesystem::create_directory(folder);
  WriteBytes((folder / "site.onc").string(), std::vector<std::uint8_t>(74, 0x5A));
  std::filesystem::permissions(folder / "site.onc", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("shared/site.onc", dir.Path() / "link.onc");
  testing::GiveToOrdinaryUser(dir.Path());
  testing::GiveToOrdinaryUser(folder);
  testing::GiveToOrdinaryUser(folder / "site.onc");
  testing::GiveToOrdinaryUser(dir.Path() / "link.onc");
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  const std::string shown = ShownInChild(true, [&] { SaveTo(dir.File("link.onc")); });
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

  EXPECT_EQ(shown, "view 0, " + kStartTitle + ", image kept");
  const ConfigFileBytes expected = Encode(FromImage(ctx.image, {}));
  EXPECT_EQ(ReadBytes((folder / "site.onc").string()),
            std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_EQ(std::filesystem::status(folder / "site.onc").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.onc"));
  std::vector<std::string> inFolder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    inFolder.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(inFolder, std::vector<std::string>{"site.onc"});
}

}  // namespace
}  // namespace orna
