#pragma once
// Turns what the switch says into image fields, and completes the writes
// whose echo the program must see. It needs no window: what is shown of the
// live status goes to a StatusView, when there is one.

#include <cstdint>

#include "image/status_view.h"
#include "image/switch_image.h"
#include "link/modbus.h"

namespace orna {

class RegisterDecoder : public ReplySink {
 public:
  explicit RegisterDecoder(SwitchImage& image, StatusView* view = nullptr)
      : image_(image), view_(view) {}

  void DecodeRegister(int reg, std::uint16_t value) override;
  void OnWriteAcknowledged(int reg, std::uint16_t value) override;

 private:
  void DecodePortConfig(int port, std::uint16_t value);
  void JudgeIdentification(int reg, std::uint16_t value);

  SwitchImage& image_;
  StatusView* view_;
};

}  // namespace orna
