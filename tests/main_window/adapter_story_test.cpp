// The adapter pulled out while connected: told apart from a silent switch,
// named in the status line, closed, and opened again by itself once the
// same device is back, with the switch identified and read again. While
// it is away nothing is sent and the device is looked for once a second.
#include <gtest/gtest.h>

#include "resources/menu_ids.h"
#include "tests/main_window/story.h"

namespace orna::testing {
namespace {

using namespace resources;

const std::string kDevice = PortMap().DevicePath(0);

struct AdapterStory : Story {
  AdapterStory() {
    ctx.deviceLost = [this] { return backend.Vanished(); };
  }
  void PullAt(std::int64_t t) {
    host.At(t, [this] {
      backend.Vanish();
      backend.RemoveDevice(kDevice);
    });
  }
  void PlugBackAt(std::int64_t t) {
    host.At(t, [this] { backend.AddDevice(kDevice); });
  }
  int RequestsBetween(std::int64_t from, std::int64_t to) const {
    int n = 0;
    for (const auto& [time, frame] : Requests()) n += time >= from && time < to;
    return n;
  }
};

TEST(AdapterStory, ARemovedAdapterIsNamedAndReopenedWhenItIsBack) {
  AdapterStory story;
  story.ConnectAt(0);
  story.PullAt(3100);
  story.PlugBackAt(6100);
  std::string whileAway, notResponding, title;
  bool portOpen = true;
  story.At(5000, [&](ui::sim::SimWindow& w) {
    whileAway = w.Text(kConnectionStatusText);
    notResponding = w.Text(kNotRespondingText);
    portOpen = story.ctx.port.IsOpen();
    title = w.Title();
  });
  story.RunUntil(10'000);

  EXPECT_EQ(whileAway, "The adapter " + kDevice +
                           " was removed. Waiting for it to come back to reconnect (Disconnect "
                           "stops waiting).");
  EXPECT_EQ(notResponding, "") << "blamed on the switch";
  EXPECT_FALSE(portOpen);
  EXPECT_EQ(title, "ORNA Configurator");
  // Nothing goes out while it is away.
  EXPECT_EQ(story.RequestsBetween(3700, 6100), 0);
  // Back within a second of its return, identified again first.
  bool identifiedAgain = false;
  for (const auto& [time, frame] : story.Requests()) {
    if (time >= 6100 && time < 7500 && frame == ReadRequest(0, 1131, 4)) identifiedAgain = true;
  }
  EXPECT_TRUE(identifiedAgain);
  EXPECT_TRUE(story.ctx.port.IsOpen() || story.Main().Ended());
  EXPECT_EQ(story.Main().Text(kConnectionStatusText).rfind("ORNA16 on " + kDevice, 0), 0U)
      << story.Main().Text(kConnectionStatusText);
  EXPECT_EQ(story.Main().Title(), "ORNA Configurator - ORNA16 on " + kDevice);
  EXPECT_TRUE(story.Main().MenuPositionEnabled(kMenuPosSetup));
  EXPECT_TRUE(story.host.Boxes().empty());
  EXPECT_TRUE(story.host.Errors().empty()) << story.host.Errors().front();
}

TEST(AdapterStory, ASilentSwitchIsNotTakenForARemovedAdapter) {
  AdapterStory story;
  story.ConnectAt(0);
  story.host.At(3100, [&story] { story.line.SetUnplugged(true); });
  bool open = false;
  story.At(5900, [&](ui::sim::SimWindow&) { open = story.ctx.port.IsOpen(); });
  story.RunUntil(6000);
  EXPECT_TRUE(open);
  EXPECT_EQ(story.Main().Text(kNotRespondingText), "The switch is not responding");
  EXPECT_NE(story.Main().Text(kConnectionStatusText).find("not responding since"),
            std::string::npos)
      << story.Main().Text(kConnectionStatusText);
}

TEST(AdapterStory, DisconnectStopsTheWaiting) {
  AdapterStory story;
  story.ConnectAt(0);
  story.PullAt(3100);
  story.ConnectAt(4500);  // the button still says Disconnect
  story.PlugBackAt(5000);
  std::string button;
  story.At(4400, [&](ui::sim::SimWindow& w) { button = w.Text(kConnectButton); });
  story.RunUntil(8000);
  EXPECT_EQ(button, "Disconnect");
  EXPECT_FALSE(story.ctx.port.IsOpen());
  EXPECT_EQ(story.RequestsBetween(4500, 8000), 0);
  EXPECT_EQ(story.Main().Text(kConnectionStatusText), "Not connected");
  EXPECT_EQ(story.Main().Text(kConnectButton), "Connect");
}

}  // namespace
}  // namespace orna::testing
