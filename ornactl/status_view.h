#pragma once
// The live status of an identified switch: reading it and showing it, for
// people and as JSON. status shows it once; watch again and again.

#include <string>

#include "image/switch_image.h"
#include "ornactl/json_writer.h"
#include "ornactl/switch_line.h"

namespace orna::ctl {

// Reads the port status registers and registers 1129-1130.
Outcome ReadStatus(SwitchLine& line);

// "ORNA16 (model code 15)", or "unknown (model code N)".
std::string ModelText(int modelCode);
// model, model_code, firmware, firmware_code and unit, into an open object.
void ModelJson(JsonWriter& json, const SwitchImage& image);

// The heading line, the port table and the summary.
std::string StatusText(const SwitchImage& image, const std::string& where);
// The status keys after the model's, into an open object.
void StatusJson(JsonWriter& json, const SwitchImage& image);

}  // namespace orna::ctl
