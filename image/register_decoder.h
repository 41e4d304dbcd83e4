#pragma once
// Turns what the switch says into image fields and into the main window's
// lamps and texts; completes the writes whose echo the program must see.

#include <cstdint>

#include "image/switch_image.h"
#include "link/modbus.h"
#include "ui/window.h"

namespace orna {

inline constexpr const char* kTextNvmSaved = "Settings downloaded to the switch.";
inline constexpr const char* kCaptionNvmSaved = "Non-Volatile Memory Update";

class RegisterDecoder : public ReplySink {
 public:
  RegisterDecoder(SwitchImage& image, ui::Window& mainWindow)
      : image_(image), mainWindow_(mainWindow) {}

  void DecodeRegister(int reg, std::uint16_t value) override;
  void OnWriteAcknowledged(int reg, std::uint16_t value) override;

 private:
  void DecodePortConfig(int port, std::uint16_t value);
  void ShowPortStatus(int port, std::uint16_t word);
  void ShowTrunkStatus(std::uint16_t value);
  void ShowRelayStatus(std::uint16_t value);
  void JudgeIdentification(int reg, std::uint16_t value);

  SwitchImage& image_;
  ui::Window& mainWindow_;
};

}  // namespace orna
