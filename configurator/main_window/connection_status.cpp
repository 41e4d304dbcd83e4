#include "main_window/connection_status.h"

#include <array>

#include "image/register_rules.h"
#include "image/switch_models.h"
#include "main_window/main_dialog.h"

namespace orna {
namespace {

std::string ModelName(const SwitchImage& image) {
  const SwitchModel* model = FindSwitchModel(image.ModelCode);
  return model ? std::string(model->name) : "model " + std::to_string(image.ModelCode);
}

}  // namespace

std::string ConnectingStatus(const std::string& device) {
  return "Connecting to " + device + "...";
}

std::string ConnectedStatus(const std::string& device, const SwitchImage& image) {
  return ModelName(image) + " on " + device + ", firmware " +
         std::string(FirmwareVersionText(image.FirmwareCode)) + ", unit " +
         std::to_string(image.SlaveAddress);
}

std::string NotRespondingStatus(const std::string& device, const SwitchImage& image,
                                std::time_t since) {
  std::tm local{};
  localtime_r(&since, &local);
  std::array<char, 16> clock{};
  std::strftime(clock.data(), clock.size(), "%H:%M:%S", &local);
  return ConnectedStatus(device, image) + " - not responding since " + clock.data();
}

std::string AdapterRemovedStatus(const std::string& device) {
  return "The adapter " + device +
         " was removed. Waiting for it to come back to reconnect (Disconnect stops waiting).";
}

std::string ConnectedTitle(const std::string& device, const SwitchImage& image) {
  return std::string(kMainTitle) + " - " + ModelName(image) + " on " + device;
}

}  // namespace orna
