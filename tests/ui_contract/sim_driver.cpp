// The virtual-time host under the contract.
#include "tests/support/ui_sim/sim_host.h"
#include "tests/ui_contract/host_driver.h"

namespace orna::ui::contract {
namespace {

class SimDriver final : public HostDriver {
 public:
  // A case that hangs runs into this and fails instead.
  SimDriver() { host_.SetTimeLimit(60'000); }

  Host& TheHost() override { return host_; }
  std::int64_t Now() override { return host_.Now(); }
  void Busy(int ms) override { host_.Spend(ms); }
  void HoldNextBox() override { host_.HoldBox(); }
  void HoldNextFileDialog() override { host_.HoldFileDialog(); }
  bool CloseBox(int button) override { return host_.CloseBox(button); }
  bool CloseFileDialog(std::optional<std::string> path) override {
    return host_.CloseFileDialog(std::move(path));
  }
  bool BusyCursorShown() override { return host_.BusyCursorShown(); }
  std::vector<std::string> Problems() override { return host_.Errors(); }

 private:
  sim::SimHost host_;
};

}  // namespace

std::unique_ptr<HostDriver> MakeSimDriver() { return std::make_unique<SimDriver>(); }

}  // namespace orna::ui::contract
