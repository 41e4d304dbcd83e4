#pragma once
// The window program's decoder: the image decoder with the main window's
// lamps, texts, fault cells and the save acknowledgement painted from what
// it decodes.

#include <cstdint>

#include "image/register_decoder.h"
#include "ui/window.h"

namespace orna {

inline constexpr const char* kTextNvmSaved = "Settings downloaded to the switch.";
inline constexpr const char* kCaptionNvmSaved = "Non-Volatile Memory Update";

class WindowStatusView : public StatusView {
 public:
  explicit WindowStatusView(ui::Window& mainWindow) : mainWindow_(mainWindow) {}

  void ShowPortStatus(int port, std::uint16_t word) override;
  void ShowTrunkStatus(std::uint16_t value) override;
  void ShowRelayStatus(std::uint16_t value) override;
  void ShowSettingsSaved() override;

 private:
  ui::Window& mainWindow_;
};

class WindowDecoder : public RegisterDecoder {
 public:
  WindowDecoder(SwitchImage& image, ui::Window& mainWindow)
      : RegisterDecoder(image, &view_), view_(mainWindow) {}

 private:
  WindowStatusView view_;
};

}  // namespace orna
