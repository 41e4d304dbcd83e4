#pragma once
// Both "Port Parameters" dialogs on the simulated switch: the switch and the
// image start from the same register words, decoded as a connection would.

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "dialogs/port_params12_dialog.h"
#include "dialogs/port_params_dialog.h"
#include "resources/port_params12_dialog_ids.h"
#include "resources/port_params_dialog_ids.h"
#include "tests/dialogs/dialog_fixture.h"

namespace orna::testing {

struct PortModel {
  const char* name;
  int modelCode;
  int templateId;
  std::span<const resources::PortRowIds> rows;  // all sixteen ports
  int activePorts;
  int registersWritten;
  std::unique_ptr<ui::Dialog> (*make)(AppContext&);
};

inline const PortModel kSixteenPort{"SixteenPort",
                                    15,
                                    resources::kPortParamsDialog,
                                    resources::kPortParamsRows,
                                    16,
                                    16,
                                    [](AppContext& c) -> std::unique_ptr<ui::Dialog> {
                                      return std::make_unique<CPortParamsDlg>(c);
                                    }};
inline const PortModel kTwelvePort{"TwelvePort",
                                   7,
                                   resources::kPortParams12Dialog,
                                   resources::kPortParams12Rows,
                                   10,
                                   12,
                                   [](AppContext& c) -> std::unique_ptr<ui::Dialog> {
                                     return std::make_unique<CPortParams12Dlg>(c);
                                   }};

inline void PrintTo(const PortModel* model, std::ostream* os) { *os << model->name; }

using PortWords = std::array<std::uint16_t, kPortCount>;

class PortParamsFixture : public DialogFixture {
 protected:
  explicit PortParamsFixture(const PortModel& model)
      : DialogFixture({.modelCode = model.modelCode}), model_(model) {}

  void Load(const PortWords& words) {
    ASSERT_EQ(device.Write(1, words), switchsim::ModbusException::None);
    for (int reg = 1; reg <= kPortCount; ++reg) {
      decoder.DecodeRegister(reg, words[static_cast<std::size_t>(reg - 1)]);
    }
  }

  int RunDialog(ui::sim::SimHost::WindowAction script) {
    auto dialog = model_.make(ctx);
    return Run(*dialog, std::move(script));
  }

  resources::PortRowIds Row(int port) const {
    return model_.rows[static_cast<std::size_t>(port - 1)];
  }

  PortWords SwitchWords() const {
    PortWords words{};
    for (int reg = 1; reg <= kPortCount; ++reg)
      words[static_cast<std::size_t>(reg - 1)] = SwitchRegister(reg);
    return words;
  }

  // The register values of a function-16 request (first register 1).
  static std::vector<std::uint16_t> WrittenWords(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint16_t> words;
    EXPECT_EQ(frame.at(1), 16);
    EXPECT_EQ((frame.at(2) << 8) | frame.at(3), 0) << "starts at register 1";
    const int count = (frame.at(4) << 8) | frame.at(5);
    EXPECT_EQ(frame.at(6), 2 * count);
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(7 + 2 * i);
      words.push_back(static_cast<std::uint16_t>((frame.at(at) << 8) | frame.at(at + 1)));
    }
    return words;
  }

  void ExpectNoErrors() const { EXPECT_TRUE(host.Errors().empty()) << host.Errors().front(); }

  const PortModel& model_;
};

}  // namespace orna::testing
