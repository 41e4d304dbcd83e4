/*
 * Maps a model code to its port count, 0 when unknown, and range-checks a firmware code, with both
 * bounds, 16 and 19, accepted.
 */
#include "simulator/identification.h"

#include <algorithm>
#include <iterator>

namespace orna::switchsim {

int PortCountForModelCode(int modelCode) {
  if (modelCode == kModelCode16Port) return 16;
  if (std::find(std::begin(kModelCodes12Port), std::end(kModelCodes12Port), modelCode) !=
      std::end(kModelCodes12Port)) {
    return 12;
  }
  return 0;
}

bool IsValidFirmwareCode(int firmwareCode) {
  return firmwareCode >= kFirstFirmwareCode && firmwareCode <= kLastFirmwareCode;
}

}  // namespace orna::switchsim
