#include "simulator/sim_options.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

#include "link/whole_number.h"

namespace orna::switchsim {

namespace {

constexpr int kDemoFastPorts = 4;
constexpr int kDemoSlowPort = 5;

struct NumberOption {
  std::string_view name;
  int low;
  int high;
  std::function<void(SimOptions&, int)> store;
};

const std::vector<NumberOption>& NumberOptions() {
  // clang-format off
  static const std::vector<NumberOption> table = {
      {"--model-code", 0, 255, [](SimOptions& o, int v) { o.identity.modelCode = v; }},
      {"--firmware", 0, 255, [](SimOptions& o, int v) { o.identity.firmwareCode = v; }},
      {"--address", kFirstUnit, kLastUnit, [](SimOptions& o, int v) { o.identity.address = static_cast<std::uint8_t>(v); }},
      {"--drop-every", 1, 1000000, [](SimOptions& o, int v) { o.faults.dropEvery = v; }},
      {"--corrupt-every", 1, 1000000, [](SimOptions& o, int v) { o.faults.corruptEvery = v; }},
      {"--truncate-every", 1, 1000000, [](SimOptions& o, int v) { o.faults.truncateEvery = v; }},
      {"--truncate-bytes", 1, 255, [](SimOptions& o, int v) { o.faults.truncateBytes = v; }},
      {"--delay-ms", 0, 60000, [](SimOptions& o, int v) { o.faults.delayMs = v; }},
      {"--split-ms", 0, 60000, [](SimOptions& o, int v) { o.faults.splitMs = v; }},
      {"--latency-ms", 0, 60000, [](SimOptions& o, int v) { o.slave.baseLatencyMs = v; }},
      {"--turnaround-ms", 0, 60000, [](SimOptions& o, int v) { o.slave.baseLatencyMs = v; }},
      {"--line-rate", 50, 4000000, [](SimOptions& o, int v) { o.lineRate = v; }},
  };
  // clang-format on
  return table;
}

// "1,5,200" or ranges such as "1-4,9".
bool ParseUnitList(std::string_view value, std::vector<int>& units, std::string& error) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    const std::size_t dash = item.find('-');
    const std::string_view low = item.substr(0, dash);
    const std::string_view high = dash == std::string_view::npos ? item : item.substr(dash + 1);
    int first = 0;
    int last = 0;
    if (!ParseWholeNumber(low, kFirstUnit, kLastUnit, first) ||
        !ParseWholeNumber(high, kFirstUnit, kLastUnit, last) || first > last) {
      error =
          "--units expects units 1..247 separated by commas, ranges as A-B, e.g. 1,5,200 or 1-4";
      return false;
    }
    for (int unit = first; unit <= last; ++unit) units.push_back(unit);
  }
  return true;
}

// 16 or 12 as --model takes them, or a model code.
bool ParseModelWord(std::string_view word, int& modelCode) {
  int number = 0;
  if (!ParseWholeNumber(word, 0, 255, number)) return false;
  if (number == 16) number = kModelCode16Port;
  if (number == 12) number = kModelCodes12Port[0];
  if (PortCountForModelCode(number) == 0) return false;
  modelCode = number;
  return true;
}

bool ParseUnitModel(std::string_view value, SimOptions& options, std::string& error) {
  const std::size_t equals = value.find('=');
  int unit = 0;
  int modelCode = 0;
  if (equals == std::string_view::npos ||
      !ParseWholeNumber(value.substr(0, equals), kFirstUnit, kLastUnit, unit) ||
      !ParseModelWord(value.substr(equals + 1), modelCode)) {
    error =
        "--unit-model expects UNIT=MODEL with MODEL 16, 12 or a model code 5, 6, 7, 15, e.g. 5=12";
    return false;
  }
  options.unitModelCodes[unit] = modelCode;
  return true;
}

bool ParsePortOption(std::string_view value, SimOptions& options, std::string& error) {
  std::size_t colon = value.find(':');
  int port = 0;
  if (colon == std::string_view::npos ||
      !ParseWholeNumber(value.substr(0, colon), 1, kMaxPorts, port)) {
    error = "--port expects P:WORDS with P in 1..16, e.g. 3:up,100,full,code=2";
    return false;
  }
  PortScenario scenario;
  if (!ParsePortScenario(value.substr(colon + 1), scenario, error)) {
    error = "--port " + std::string(value) + ": " + error;
    return false;
  }
  options.ports.emplace_back(port, scenario);
  return true;
}

bool ParseFaultSchedule(std::string_view value, SimOptions& options, std::string& error) {
  for (;;) {
    const std::size_t comma = value.find(',');
    ScheduledFault span;
    if (!ParseScheduledFault(value.substr(0, comma), span, error)) {
      error.insert(0, "--fault-schedule: ");
      return false;
    }
    options.faultSchedule.push_back(span);
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

bool ParseFlapOption(std::string_view value, SimOptions& options, std::string& error) {
  const std::size_t colon = value.find(':');
  SimOptions::Flap flap;
  if (colon == std::string_view::npos ||
      !ParseWholeNumber(value.substr(0, colon), 1, kMaxPorts, flap.port) ||
      !ParseWholeNumber(value.substr(colon + 1), 1, 1000000, flap.every)) {
    error =
        "--flap expects P:N with P in 1..16 and N in 1..1000000, not '" + std::string(value) + "'";
    return false;
  }
  options.flaps.push_back(flap);
  return true;
}

// What the options say between them, settled once every one is read.
struct ParseState {
  std::optional<int> modelCode;  // --model-code, which overrides --model
  int model = 16;                // --model
  bool addressGiven = false;     // --address, which --units rules out
};

const NumberOption* FindNumberOption(std::string_view name) {
  const std::vector<NumberOption>& table = NumberOptions();
  const auto it = std::find_if(table.begin(), table.end(),
                               [name](const NumberOption& o) { return o.name == name; });
  return it == table.end() ? nullptr : &*it;
}

bool ApplyNumberOption(const NumberOption& option, std::string_view value, SimOptions& options,
                       ParseState& state, std::string& error) {
  int parsed = 0;
  if (!ParseWholeNumber(value, option.low, option.high, parsed)) {
    error = std::string(option.name) + " expects a number in " + std::to_string(option.low) + ".." +
            std::to_string(option.high) + ", not '" + std::string(value) + "'";
    return false;
  }
  if (option.name == "--model-code") state.modelCode = parsed;
  if (option.name == "--address") state.addressGiven = true;
  option.store(options, parsed);
  return true;
}

bool ParseModelOption(std::string_view value, SimOptions& /*options*/, ParseState& state,
                      std::string& error) {
  if (value != "16" && value != "12") {
    error = "--model expects 16 or 12, not '" + std::string(value) + "'";
    return false;
  }
  state.model = value == "16" ? 16 : 12;
  return true;
}

bool ParseUnitsOption(std::string_view value, SimOptions& options, std::string& error) {
  return ParseUnitList(value, options.units, error);
}

bool ParseSilentUnit(std::string_view value, SimOptions& options, std::string& error) {
  int unit = 0;
  if (!ParseWholeNumber(value, kFirstUnit, kLastUnit, unit)) {
    error = "--silent-unit expects a unit in 1..247, not '" + std::string(value) + "'";
    return false;
  }
  options.silentUnits.push_back(unit);
  return true;
}

// The options with a value that is not a plain number.
using ValueParser = bool (*)(std::string_view value, SimOptions& options, ParseState& state,
                             std::string& error);

struct ValuedOption {
  std::string_view name;
  ValueParser parse;
};

template <std::string SimOptions::*field>
bool StoreText(std::string_view value, SimOptions& options, ParseState& /*state*/,
               std::string& /*error*/) {
  options.*field = value;
  return true;
}

bool ParseListen(std::string_view value, SimOptions& options, std::string& error) {
  options.listen = ParseLineAddress(value, error, PortZero::MeansAnyFreePort);
  if (options.listen && !options.listen->IsNetwork()) {
    error = "--listen takes tcp://HOST:PORT or rfc2217://HOST:PORT";
    options.listen.reset();
  }
  return options.listen.has_value();
}

// A parser that needs none of the parse state, in the table's shape.
template <bool (*parse)(std::string_view, SimOptions&, std::string&)>
bool OnOptions(std::string_view value, SimOptions& options, ParseState& /*state*/,
               std::string& error) {
  return parse(value, options, error);
}

constexpr ValuedOption kValuedOptions[] = {
    {"--device", StoreText<&SimOptions::device>},
    {"--path-file", StoreText<&SimOptions::pathFile>},
    {"--listen", OnOptions<ParseListen>},
    {"--request-log", StoreText<&SimOptions::requestLog>},
    {"--model", ParseModelOption},
    {"--port", OnOptions<ParsePortOption>},
    {"--fault-schedule", OnOptions<ParseFaultSchedule>},
    {"--flap", OnOptions<ParseFlapOption>},
    {"--units", OnOptions<ParseUnitsOption>},
    {"--unit-model", OnOptions<ParseUnitModel>},
    {"--silent-unit", OnOptions<ParseSilentUnit>},
};

const ValuedOption* FindValuedOption(std::string_view name) {
  const auto it = std::find_if(std::begin(kValuedOptions), std::end(kValuedOptions),
                               [name](const ValuedOption& o) { return o.name == name; });
  return it == std::end(kValuedOptions) ? nullptr : &*it;
}

// The option at args[i], with its value if it takes one (i then moves onto
// the value).
ParseOutcome ParseOneOption(const std::vector<std::string>& args, std::size_t& i,
                            SimOptions& options, ParseState& state, std::string& error) {
  const std::string_view arg = args[i];
  if (arg == "--help" || arg == "-h") return ParseOutcome::Help;
  if (arg == "--no-trailing-byte") {
    options.slave.trailingByte = false;
    return ParseOutcome::Run;
  }
  if (arg == "--trace") {
    options.trace = true;
    return ParseOutcome::Run;
  }
  if (arg == "--full-duplex") {
    options.halfDuplex = false;
    return ParseOutcome::Run;
  }
  // Every other option takes a value.
  const NumberOption* number = FindNumberOption(arg);
  const ValuedOption* valued = FindValuedOption(arg);
  if (number == nullptr && valued == nullptr) {
    error = "unknown option '" + std::string(arg) + "'";
    return ParseOutcome::Error;
  }
  if (i + 1 >= args.size()) {
    error = std::string(arg) + " needs a value";
    return ParseOutcome::Error;
  }
  const std::string_view value = args[++i];
  const bool parsed = number != nullptr ? ApplyNumberOption(*number, value, options, state, error)
                                        : valued->parse(value, options, state, error);
  return parsed ? ParseOutcome::Run : ParseOutcome::Error;
}

// The one switch's model from --model and --model-code, and its firmware.
bool SettleModel(const ParseState& state, SimOptions& options, std::string& error) {
  options.identity.modelCode =
      state.modelCode.value_or(state.model == 16 ? kModelCode16Port : kModelCodes12Port[0]);
  if (PortCountForModelCode(options.identity.modelCode) == 0) {
    error = "--model-code must be 5, 6, 7 (12 ports) or 15 (16 ports)";
    return false;
  }
  if (!IsValidFirmwareCode(options.identity.firmwareCode)) {
    error = "--firmware must be 16..19";
    return false;
  }
  return true;
}

// --units in order, each unit once, and not together with --address.
bool CheckUnits(const ParseState& state, SimOptions& options, std::string& error) {
  if (state.addressGiven && !options.units.empty()) {
    error = "--address names the one switch's unit; with --units give every unit there";
    return false;
  }
  std::sort(options.units.begin(), options.units.end());
  if (std::adjacent_find(options.units.begin(), options.units.end()) != options.units.end()) {
    error = "--units names a unit twice";
    return false;
  }
  return true;
}

// Every --unit-model names a switch that is on the line.
bool CheckUnitModels(const SimOptions& options, const std::vector<UnitSpec>& units,
                     std::string& error) {
  for (const auto& entry : options.unitModelCodes) {
    const int unit = entry.first;
    if (std::none_of(units.begin(), units.end(),
                     [unit](const UnitSpec& u) { return u.identity.address == unit; })) {
      error = "--unit-model " + std::to_string(unit) + ": no switch at that unit (see --units)";
      return false;
    }
  }
  return true;
}

// Every --port is a port of each switch on the line, the smallest one included.
bool CheckPorts(const SimOptions& options, const std::vector<UnitSpec>& units, std::string& error) {
  int portCount = PortCountForModelCode(options.identity.modelCode);
  for (const UnitSpec& unit : units) {
    portCount = std::min(portCount, PortCountForModelCode(unit.identity.modelCode));
  }
  for (const auto& entry : options.ports) {
    if (entry.first > portCount) {
      error = "--port " + std::to_string(entry.first) + ": this model has " +
              std::to_string(portCount) + " ports";
      return false;
    }
  }
  return true;
}

}  // namespace

void ApplyFlaps(const SimOptions& options, long long requestCount, SimulatedSwitch& device) {
  for (const SimOptions::Flap& flap : options.flaps) {
    if (flap.port > device.PortCount() || requestCount % flap.every != 0) continue;
    PortScenario scenario = device.PortScenarioOf(flap.port);
    scenario.link = !scenario.link;
    device.SetPortScenario(flap.port, scenario);
  }
}

std::vector<PortScenario> DefaultPortScenarios(int portCount) {
  std::vector<PortScenario> scenarios(static_cast<std::size_t>(portCount));
  for (int port = 1; port <= portCount; ++port) {
    PortScenario& s = scenarios[static_cast<std::size_t>(port - 1)];
    if (port <= kDemoFastPorts) s = {true, true, true, 2, false};
    if (port == kDemoSlowPort) s = {true, false, false, 1, false};
  }
  return scenarios;
}

void ApplyPortScenarios(const SimOptions& options, SimulatedSwitch& device) {
  std::vector<PortScenario> scenarios = DefaultPortScenarios(device.PortCount());
  for (const auto& [port, scenario] : options.ports)
    scenarios[static_cast<std::size_t>(port - 1)] = scenario;
  for (int port = 1; port <= device.PortCount(); ++port) {
    device.SetPortScenario(port, scenarios[static_cast<std::size_t>(port - 1)]);
  }
}

ParseOutcome ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                             std::string& error) {
  ParseState state;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const ParseOutcome outcome = ParseOneOption(args, i, options, state, error);
    if (outcome != ParseOutcome::Run) return outcome;
  }
  if (options.listen && !options.device.empty()) {
    error = "--listen and --device name two lines; give one";
    return ParseOutcome::Error;
  }
  if (!SettleModel(state, options, error) || !CheckUnits(state, options, error)) {
    return ParseOutcome::Error;
  }
  const std::vector<UnitSpec> units = LineUnits(options);
  if (!CheckUnitModels(options, units, error) || !CheckPorts(options, units, error)) {
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

std::string SimUsage() {
  return R"(Usage: orna-switch-sim [options]
Simulates an ORNA switch answering Modbus RTU requests on a serial line.
By default it creates a pseudo-terminal and prints its device path as
  orna-switch-sim: serving /dev/pts/N
then serves until interrupted (SIGINT/SIGTERM).

Line:
  --device PATH        serve an existing serial device (raw 9600 8N1)
  --listen ADDRESS     serve a network line instead: tcp://HOST:PORT (raw bytes)
                       or rfc2217://HOST:PORT (Telnet with COM-port control),
                       one client at a time; port 0 picks a free port
  --path-file FILE     also write the served device path (or address) into FILE
  --no-trailing-byte   end replies at the CRC (for standard Modbus masters)
  --latency-ms N       time before a reply starts (default 5)
  --turnaround-ms N    the same: the switch's own delay before it replies
  --line-rate BAUD     behave like a line at BAUD (e.g. 9600): a request counts
                       as arrived after its time on the line, and reply bytes
                       go out one by one, 10 bits each (default: as fast as
                       the pty takes them)
  --full-duplex        hear a request even while answering (by default a
                       request sent while the reply is on the line collides
                       with it: the request is ignored, the reply damaged)
  --trace              print requests (->) and replies (<-) in hex on stderr
Switch:
  --model 16|12        16 ports (model code 15, default) or 12 (model code 5)
  --model-code N       5, 6, 7 or 15; overrides --model
  --firmware N         16..19 (1.0 .. 1.3), default 19
  --address N          slave address 1..247, default 1
  --units LIST         several switches on one line, one per unit: e.g.
                       1,5,200 or 1-4,9 (may be repeated; not with --address)
  --unit-model U=M     the switch at unit U is model M: 16, 12 or a model
                       code (5, 6, 7, 15); the others follow --model
  --silent-unit U      a switch at unit U that hears but never answers (may be
                       repeated); added to the line if --units lacks it
  --port P:WORDS        what port P shows; WORDS are comma-separated:
                       up|down, 10|100, half|full, code=K (0..15), fault
                       default: ports 1-4 up,100,full,code=2;
                       port 5 up,10,half,code=1; all others down
Faults (counted over replies sent):
  --drop-every N       send no reply to every Nth request
  --corrupt-every N    corrupt the CRC of every Nth reply
  --truncate-every N   cut the last bytes off every Nth reply
  --truncate-bytes K   how many bytes are cut (default 1)
  --delay-ms N         hold every reply back N ms more
  --split-ms N         send every reply in two halves N ms apart
  --fault-schedule LIST  faults for chosen replies, counted from 1: a comma-
                       separated list of A-B:WORDS (or A:WORDS), WORDS joined
                       by '+' from drop, corrupt, truncate[=K], delay=MS,
                       split=MS, noise=N (N bytes of line noise just before
                       the reply), miscount (a read reply's byte count
                       off by two, its CRC made good); e.g.
                       20-24:drop,30-31:delay=350
                       (repeatable; added to the faults above)
  --flap P:N           port P's link goes down, and up again, every N requests
  --request-log FILE   one line per request into FILE: milliseconds since
                       start, its number, the request, the reply as built
                       and what was done to it
  --help               this text
  --version            the version, alone
)";
}

std::vector<UnitSpec> LineUnits(const SimOptions& options) {
  std::vector<int> units = options.units;
  if (units.empty()) units.push_back(options.identity.address);
  for (int unit : options.silentUnits) {
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
  }
  std::sort(units.begin(), units.end());
  std::vector<UnitSpec> specs;
  for (int unit : units) {
    UnitSpec spec;
    spec.identity = options.identity;
    spec.identity.address = static_cast<std::uint8_t>(unit);
    if (const auto it = options.unitModelCodes.find(unit); it != options.unitModelCodes.end()) {
      spec.identity.modelCode = it->second;
    }
    spec.silent = std::find(options.silentUnits.begin(), options.silentUnits.end(), unit) !=
                  options.silentUnits.end();
    specs.push_back(spec);
  }
  return specs;
}

std::unique_ptr<MultiDropLine> BuildLine(const SimOptions& options) {
  auto line = std::make_unique<MultiDropLine>(LineUnits(options), options.slave);
  for (int i = 0; i < line->UnitCount(); ++i) {
    ApplyPortScenarios(options, line->Switch(i));
    line->Slave(i).Faults().SetPeriodic(options.faults);
    for (const ScheduledFault& span : options.faultSchedule)
      line->Slave(i).Faults().AddScheduled(span);
  }
  return line;
}

}  // namespace orna::switchsim
