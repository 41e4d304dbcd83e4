// identify and status: what the switch is, and how it is doing now.
#include <string>

#include "image/register_rules.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/status_view.h"
#include "ornactl/text_table.h"

namespace orna::ctl {

// Reports what a switch is and how it is doing, as JSON or as plain text. Both commands connect
// first and then print from the line's image, which the connection and, for status, a further read
// must have filled. A failure in either step ends the command before any output is written.
int RunIdentify(const CommandEnv& env) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, false)) return env.Report(*failed);
  const SwitchImage& image = line->Image();
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject();
    ModelJson(json, image);
    json.String("port", line->Where());
    json.EndObject();
    env.context.out << json.Text();
    return kExitDone;
  }
  TextTable table;
  table.Row({"model", ModelText(image.ModelCode)});
  table.Row({"firmware", std::string(FirmwareVersionText(image.FirmwareCode)) + " (firmware code " +
                             std::to_string(image.FirmwareCode) + ")"});
  table.Row({"unit", std::to_string(image.SlaveAddress)});
  table.Row({"port", line->Where()});
  env.context.out << table.Text();
  return kExitDone;
}

// ReadStatus has to come before the output, since StatusJson and StatusText get nothing but the
// image and, for the text, the port.
int RunStatus(const CommandEnv& env) {
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  if (Outcome failed = ReadStatus(*line)) return env.Report(*failed);
  const SwitchImage& image = line->Image();
  // Both forms draw on the same image, so they describe the same reading.
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject();
    ModelJson(json, image);
    json.String("port", line->Where());
    StatusJson(json, image);
    json.EndObject();
    env.context.out << json.Text();
  } else {
    env.context.out << StatusText(image, line->Where());
  }
  return kExitDone;
}

}  // namespace orna::ctl
