// ports: the serial ports found on this machine, for -p.
#include "link/serial_ports.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "ornactl/text_table.h"

namespace orna::ctl {
namespace {

// An empty text is written as null: "not known" reads differently from "".
void StringOrNull(JsonWriter& json, std::string_view key, const std::string& value) {
  if (value.empty()) {
    json.Null(key);
  } else {
    json.String(key, value);
  }
}

}  // namespace

int RunPorts(const CommandEnv& env) {
  const std::vector<SerialPortInfo> ports = ListSerialPorts(env.context.deviceRoot);
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject();
    json.BeginArray("ports");
    for (const SerialPortInfo& port : ports) {
      json.BeginObject();
      json.String("path", port.path);
      json.String("device", port.device);
      json.String("tty", port.tty);
      StringOrNull(json, "vendor_id", port.vendorId);
      StringOrNull(json, "product_id", port.productId);
      StringOrNull(json, "manufacturer", port.manufacturer);
      StringOrNull(json, "product", port.product);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    env.context.out << json.Text();
    return kExitDone;
  }
  TextTable table;
  for (const SerialPortInfo& port : ports) {
    std::vector<std::string> cells = {
        port.path, port.device == port.path ? std::string() : port.device, port.Description()};
    // No trailing blanks on a line with nothing more to say.
    while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
    table.Row(std::move(cells));
  }
  env.context.out << table.Text();
  return kExitDone;
}

}  // namespace orna::ctl
