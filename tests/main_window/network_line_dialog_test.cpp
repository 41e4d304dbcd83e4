// The network line dialog's fields: what makes a line, and what is refused
// with a sentence that says what to type.
#include "main_window/network_line_dialog.h"

#include <gtest/gtest.h>

#include "resources/network_line_dialog_ids.h"
#include "tests/support/ui_sim/sim_host.h"

namespace orna {
namespace {

TEST(NetworkLineDialog, FieldsMakeALineOrSayWhatIsWrong) {
  const struct {
    NetworkLineFields fields;
    const char* address;  // nullptr: refused
    int waitMs;
    const char* error;  // a part of the refusal
  } cases[] = {
      {{"plc-cabinet", "4001", 0, ""}, "tcp://plc-cabinet:4001", 0, nullptr},
      {{" 10.0.0.7 ", " 2217 ", 1, "750"}, "rfc2217://10.0.0.7:2217", 750, nullptr},
      {{"fe80::1%eth0", "4001", 0, "0"}, "tcp://[fe80::1%eth0]:4001", 0, nullptr},
      {{"[::1]", "65535", 0, "10000"}, "tcp://[::1]:65535", 10000, nullptr},
      {{"", "4001", 0, ""}, nullptr, 0, "Enter the host name"},
      {{"   ", "4001", 0, ""}, nullptr, 0, "Enter the host name"},
      {{"host", "", 0, ""}, nullptr, 0, "no port"},
      {{"host", "0", 0, ""}, nullptr, 0, "from 1 to 65535"},
      {{"host", "65536", 0, ""}, nullptr, 0, "from 1 to 65535"},
      {{"host", "40x1", 0, ""}, nullptr, 0, "from 1 to 65535"},
      {{"host/x", "4001", 0, ""}, nullptr, 0, "HOST:PORT only"},
      {{"a b", "4001", 0, ""}, nullptr, 0, "is not a host name"},
      {{"tcp://host", "4001", 0, ""}, nullptr, 0, "Not a network line"},
      {{"host", "4001", 0, "10001"}, nullptr, 0, "from 0 to 10000"},
      {{"host", "4001", 0, "-1"}, nullptr, 0, "from 0 to 10000"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<RememberedLine> line = NetworkLineFromFields(c.fields, error);
    const std::string name = c.fields.host + " " + c.fields.port;
    if (c.address != nullptr) {
      ASSERT_TRUE(line.has_value()) << name << ": " << error;
      EXPECT_EQ(line->address, c.address) << name;
      EXPECT_EQ(line->replyWaitMs, c.waitMs) << name;
    } else {
      EXPECT_FALSE(line.has_value()) << name << " -> " << (line ? line->address : "");
      EXPECT_NE(error.find(c.error), std::string::npos) << name << ": " << error;
    }
  }
}

// OK with a wrong field stays open and says why; fixed, it ends with the line.
TEST(NetworkLineDialog, StaysOpenUntilTheLineIsValid) {
  ui::sim::SimHost host;
  CNetworkLineDlg dialog(300);
  std::string waitShown;
  host.OnOpen(resources::kNetworkLineDialog, [&](ui::sim::SimWindow& w) {
    waitShown = w.Text(resources::kNetworkReplyWaitEdit);
    w.Type(resources::kNetworkHostEdit, "server");
    w.Type(resources::kNetworkPortEdit, "70000");
    w.Click(ui::IDOK);
    w.Type(resources::kNetworkPortEdit, "7000");
    w.Click(ui::IDOK);
  });
  host.AnswerBox(ui::IDOK);
  EXPECT_EQ(host.RunModal(dialog), ui::IDOK);
  EXPECT_EQ(waitShown, "300");
  ASSERT_EQ(host.Boxes().size(), 1U);
  EXPECT_EQ(host.Boxes()[0].caption, "Network Line");
  EXPECT_NE(host.Boxes()[0].text.find("70000"), std::string::npos) << host.Boxes()[0].text;
  EXPECT_EQ(dialog.Line(), (RememberedLine{"tcp://server:7000", 300}));
}

}  // namespace
}  // namespace orna
