#include "image/switch_models.h"

#include <algorithm>

namespace orna {

bool SwitchModel::IsFixedPort(int port) const {
  return std::find(fixedPorts.begin(), fixedPorts.end(), port) != fixedPorts.end();
}

bool SwitchModel::Has(int code) const {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

const SwitchModel* FindSwitchModel(int modelCode) {
  for (const SwitchModel* model : kSwitchModels) {
    if (model->Has(modelCode)) return model;
  }
  return nullptr;
}

bool IsFixedPortOfAnyModel(int port) {
  return std::any_of(kSwitchModels.begin(), kSwitchModels.end(),
                     [port](const SwitchModel* model) { return model->IsFixedPort(port); });
}

}  // namespace orna
