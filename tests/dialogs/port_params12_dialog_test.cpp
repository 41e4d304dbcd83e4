// What only the 12-port dialog does: the fixed ports 11 and 12, the absent
// ports 13 to 16, and the downward-numbered rows of ports 5 to 8.

#include <gtest/gtest.h>

#include <algorithm>

#include "image/register_rules.h"
#include "tests/dialogs/port_params_fixture.h"

namespace orna::testing {
namespace {

using namespace resources;
using ui::sim::SimWindow;

class TwelvePortDialog : public PortParamsFixture {
 protected:
  TwelvePortDialog() : PortParamsFixture(kTwelvePort) {}
};

TEST_F(TwelvePortDialog, FixedPortsAreWrittenFullDuplexAndAbsentPortsAreLeftAlone) {
  PortWords before{};
  before.fill(0x0001);
  before[10] = 0x0102;  // port 11: 100 Mbps half duplex, no flow control
  before[11] = 0x0002;
  for (std::size_t i = 12; i < 16; ++i) before[i] = static_cast<std::uint16_t>(0x0A05 + i);
  Load(before);
  host.AnswerBox(ui::IDYES);

  const int result = RunDialog([&](SimWindow& w) {
    for (int port = 11; port <= 16; ++port) {
      const PortRowIds row = Row(port);
      EXPECT_EQ(w.Selection(row.list), -1) << port;
      EXPECT_FALSE(w.IsEnabled(row.list)) << port;
      EXPECT_FALSE(w.IsEnabled(row.flowBox)) << port;
      EXPECT_FALSE(w.IsChecked(row.flowBox)) << port;
    }
    for (const int label : kPortParams12AbsentLabels) EXPECT_FALSE(w.IsEnabled(label));
    w.Click(ui::IDOK);
  });

  EXPECT_EQ(result, ui::IDOK);
  ASSERT_EQ(Writes().size(), 1u);
  const std::vector<std::uint16_t> written = WrittenWords(Writes()[0]);
  ASSERT_EQ(written.size(), 12u);
  EXPECT_EQ(written[10], 0x010E);
  EXPECT_EQ(written[11], 0x000E);
  EXPECT_EQ(SwitchRegister(11), 0x010E);
  EXPECT_EQ(SwitchRegister(12), 0x000E);
  for (int reg = 13; reg <= 16; ++reg) {
    EXPECT_EQ(SwitchRegister(reg), before[static_cast<std::size_t>(reg - 1)]) << reg;
  }
  EXPECT_EQ(ctx.image.PortConfig[10], 0x010E);
  EXPECT_EQ(ctx.image.PortConfig[11], 0x000E);
  ExpectNoErrors();
}

// The template's lists: five entries for ports 1..10 and 13..16, the two
// fixed speeds for 11 and 12.
TEST_F(TwelvePortDialog, TemplateHoldsTheTwoEntryListsOfTheFixedPorts) {
  const ui::DialogTemplate* layout = ui::FindDialogTemplate(kPortParams12Dialog);
  ASSERT_NE(layout, nullptr);
  for (int port = 1; port <= 16; ++port) {
    const int list = Row(port).list;
    const auto found = std::find_if(layout->controls.begin(), layout->controls.end(),
                                    [&](const ui::ControlTemplate& c) { return c.id == list; });
    ASSERT_NE(found, layout->controls.end()) << port;
    const bool fixed = port == 11 || port == 12;
    const std::vector<std::string_view> entries =
        fixed ? std::vector<std::string_view>(kFixedPortSpeedTexts.begin(),
                                              kFixedPortSpeedTexts.end())
              : std::vector<std::string_view>(kSpeedDuplexTexts.begin(), kSpeedDuplexTexts.end());
    EXPECT_EQ(found->items, entries) << port;
    EXPECT_EQ(found->disabled, port > 10) << port;
  }
}

// Ports 5 to 8 number downwards: the ids a person uses, not the table.
struct OddRow {
  int port;
  int list;
  int box;
};

TEST_F(TwelvePortDialog, DownwardRowsReachTheirOwnPorts) {
  constexpr OddRow kRows[] = {{5, 1287, 1286}, {6, 1285, 1284}, {7, 1283, 1282}, {8, 1281, 1280}};
  PortWords before{};
  before.fill(0x0001);
  Load(before);
  host.AnswerBox(ui::IDYES);
  RunDialog([&](SimWindow& w) {
    for (const OddRow& row : kRows) {
      w.Click(row.box);                  // flow control on
      w.Select(row.list, row.port - 4);  // port 5 → choice 1 ... port 8 → choice 4
    }
    w.Click(ui::IDOK);
  });
  for (const OddRow& row : kRows) {
    EXPECT_EQ(SwitchRegister(row.port), SpeedDuplexBits(row.port - 4) | 0x8) << row.port;
  }
  for (const int untouched : {1, 2, 3, 4, 9, 10}) EXPECT_EQ(SwitchRegister(untouched), 0x0001);
  ExpectNoErrors();
}

}  // namespace
}  // namespace orna::testing
