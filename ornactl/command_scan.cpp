// scan: every switch on a multi-drop line, by asking each unit in turn. Unit
// 0 is never asked: every switch on the line would answer it at once.
#include <algorithm>
#include <cstdio>
#include <string>

#include "image/register_rules.h"
#include "ornactl/commands.h"
#include "ornactl/exit_codes.h"
#include "ornactl/json_writer.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// The window program takes a reply one 250 ms tick after it sent the
// request, so every switch it works with has answered completely by then.
// A silent unit is given exactly that long: a shorter wait could pass over
// a slower switch that works, a longer one only costs time.
constexpr int kReplyTickMs = 250;
constexpr int kIdentificationRequestBytes = 8;
constexpr int kIdentificationReplyBytes = 5 + 2 * 4 + 1;  // with the trailing byte

struct Found {
  int unit = 0;
  bool orna = false;
  int modelCode = 0;
  int firmwareCode = 0;
};

std::string Row(const std::string& unit, const std::string& model, const std::string& firmware) {
  // The model column is as wide as its widest cell, a device that is not
  // an ORNA switch included, so the firmware column stays in line.
  char text[128];
  std::snprintf(text, sizeof text, "%-6s%-31s%s\n", unit.c_str(), model.c_str(), firmware.c_str());
  return text;
}

std::string ModelCell(const Found& found) {
  if (!found.orna) return "(answers, not an ORNA switch)";
  const std::string_view name = settings::ModelName(found.modelCode);
  return (name.empty() ? std::string("unknown") : std::string(name)) + " (model code " +
         std::to_string(found.modelCode) + ")";
}

std::string FirmwareCell(const Found& found) {
  if (!found.orna) return "-";
  return std::string(FirmwareVersionText(found.firmwareCode)) + " (firmware code " +
         std::to_string(found.firmwareCode) + ")";
}

// Silence is the usual answer here, so it is not asked twice; a garbled
// reply (someone is there) is asked again up to --retries times.
void SetScanTiming(SwitchLine& line, const Invocation& invocation) {
  TransactionOptions& transaction = line.Transaction();
  transaction.retries = 0;
  if (!invocation.timeoutGiven) {
    transaction.replyAllowanceMs = std::max(
        0, kReplyTickMs - LineTimeMs(kIdentificationRequestBytes + kIdentificationReplyBytes,
                                     transaction.baudRate));
  }
}

Outcome AskUnit(SwitchLine& line, int unit, int retries, const StopRequest& stop) {
  line.SetUnit(unit);
  Outcome failed = line.Identify();
  for (int again = 0; failed && failed->exitCode == kExitNoAnswer && line.HeardBytes() &&
                      again < retries && !stop.Raised();
       ++again) {
    failed = line.Identify();
  }
  return failed;
}

void ScanJson(const CommandEnv& env, const SwitchLine& line, const std::vector<Found>& found,
              bool complete) {
  const Invocation& invocation = env.invocation;
  JsonWriter json;
  json.BeginObject().String("port", line.Where());
  json.Number("first_unit", invocation.firstUnit).Number("last_unit", invocation.lastUnit);
  json.Bool("complete", complete);
  json.BeginArray("units");
  for (const Found& entry : found) {
    json.BeginObject().Number("unit", entry.unit).Bool("orna", entry.orna);
    const std::string_view name = settings::ModelName(entry.modelCode);
    if (entry.orna && !name.empty()) {
      json.String("model", name);
    } else {
      json.Null("model");
    }
    json.OptionalNumber("model_code",
                        entry.orna ? std::optional<long long>(entry.modelCode) : std::nullopt);
    if (entry.orna) {
      json.String("firmware", FirmwareVersionText(entry.firmwareCode));
    } else {
      json.Null("firmware");
    }
    json.OptionalNumber("firmware_code",
                        entry.orna ? std::optional<long long>(entry.firmwareCode) : std::nullopt);
    json.EndObject();
  }
  json.EndArray().EndObject();
  env.context.out << json.Text();
}

}  // namespace

int RunScan(const CommandEnv& env) {
  StopRequest none;
  StopRequest& stop = env.context.stop != nullptr ? *env.context.stop : none;
  const StopRequest::Listening listening(&stop);
  const Invocation& invocation = env.invocation;

  auto line = env.MakeLine();
  if (Outcome failed = line->Open()) return env.Report(*failed);
  SetScanTiming(*line, invocation);

  std::vector<Found> found;
  for (int unit = invocation.firstUnit; unit <= invocation.lastUnit && !stop.Raised(); ++unit) {
    const Outcome failed = AskUnit(*line, unit, invocation.retries, stop);
    if (failed && failed->stopped) break;
    if (failed && line->DeviceGone()) return env.Report(*failed);
    Found entry{unit, !failed, line->Image().ModelCode, line->Image().FirmwareCode};
    if (failed && failed->exitCode == kExitNoAnswer) {
      // Bytes that never made a reply: two devices at one unit, or noise.
      if (line->HeardBytes())
        env.context.err << "ornactl: unit " << unit << ": " << failed->message << "\n";
      continue;
    }
    // Any other failure is an answer: something at this unit that is no
    // ORNA switch, or that refused the read.
    found.push_back(entry);
    if (!invocation.json) {
      // Each row as it is found: a scan of a long line takes a while.
      if (found.size() == 1) env.context.out << Row("UNIT", "MODEL", "FIRMWARE");
      env.context.out << Row(std::to_string(unit), ModelCell(entry), FirmwareCell(entry))
                      << std::flush;
    }
  }

  if (invocation.json) ScanJson(env, *line, found, !stop.Raised());
  if (stop.Raised()) return StoppedExitCode(stop);
  if (found.empty()) {
    return env.Report(Failure{
        kExitNoAnswer, "no unit from " + std::to_string(invocation.firstUnit) + " to " +
                           std::to_string(invocation.lastUnit) + " answered on " + line->Where()});
  }
  return kExitDone;
}

}  // namespace orna::ctl
