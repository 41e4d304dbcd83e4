#include "session/window_decoder.h"

#include "image/register_map.h"
#include "resources/status_indicators.h"

namespace orna {

void WindowStatusView::ShowPortStatus(int port, std::uint16_t word) {
  const PortIndicatorIds& ids = kPortIndicators[port - 1];
  const bool full = word & kStatusFullDuplex;
  int lamp = kBitmapLampBlack;
  const char* text = kTextNoLink;
  if (word & kStatusLink) {
    const bool fast = word & kStatus100Mbps;
    lamp = fast ? kBitmapLampGreen : kBitmapLampYellow;
    text = fast ? (full ? "100Mbps Full Duplex" : "100Mbps Half Duplex")
                : (full ? "10Mbps Full Duplex" : "10Mbps Half Duplex");
  }
  mainWindow_.SetBitmap(ids.lamp, lamp);
  mainWindow_.SetText(ids.statusText, text);
  // A fault stays marked until Clear Faults blanks the cells; a word
  // without the fault bit leaves the cell alone.
  if (word & kStatusFault) {
    mainWindow_.SetText(ids.faultCell, "");
    mainWindow_.SetBackground(ids.faultCell, ui::Colour::Red);
  }
}

void WindowStatusView::ShowTrunkStatus(std::uint16_t value) {
  for (std::size_t group = 0; group < kTrunkLamps.size(); ++group) {
    const bool active = value & (1U << group);
    mainWindow_.SetBitmap(kTrunkLamps[group], active ? kBitmapLampGreen : kBitmapLampBlack);
  }
}

void WindowStatusView::ShowRelayStatus(std::uint16_t value) {
  const bool active = value & 1U;
  mainWindow_.SetBitmap(kRelayLamp, active ? kBitmapLampYellow : kBitmapLampBlack);
  mainWindow_.SetText(kRelayText, active ? kTextRelayActive : kTextRelayInactive);
}

void WindowStatusView::ShowSettingsSaved() {
  ui::MessageBoxSpec box;
  box.text = kTextNvmSaved;
  box.caption = kCaptionNvmSaved;
  mainWindow_.MessageBox(box);
}

}  // namespace orna
