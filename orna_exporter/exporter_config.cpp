/*
 * Turns the YAML text of the configuration into an ExporterConfig, or into one error line that
 * points at the faulty place. LoadExporterConfig reads the file and hands its contents to
 * ParseExporterConfig, which runs Parse and, below it, ParseLine and ParseUnits. These stop at the
 * first fault by throwing ConfigError, caught in ParseExporterConfig next to yaml-cpp's own
 * exceptions. The result grows in a local object and is moved out after all checks have passed, so
 * a failed call leaves the caller's configuration as it was.
 */
#include "orna_exporter/exporter_config.h"

#include <yaml-cpp/yaml.h>

#include <array>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>

#include "link/whole_number.h"

namespace orna::exporter {
namespace {

// clang-format off
constexpr std::array<std::string_view, 11> kReservedLabels = {
    "line", "unit", "port", "group", "reason", "model", "firmware", "mode", "version",
    "job", "instance"};
// clang-format on

// Thrown inside the parser with the place in the file it is about.
struct ConfigError {
  // Counted from zero, as yaml-cpp does; Where adds the one.
  YAML::Mark mark;
  std::string message;
};

// Parts of a message, joined without the temporaries of a chain of '+'.
std::string Text(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// The place comes from the node: callers pass the key when a name is wrong and the value when its
// contents are.
[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
  throw ConfigError{node.Mark(), message};
}

// Fixed ASCII ranges, so the locale has no say. A digit passes when `first` is false.
bool IsNameCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && c >= '0' && c <= '9');
}

// A line name travels in a URL and a label: letters, digits, '_', '-', '.'.
bool IsLineName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!IsNameCharacter(c, false) && c != '-' && c != '.') return false;
  }
  return true;
}

// Prometheus's rule for label names, with the "__" prefix it keeps for itself ruled out. "rack_2"
// passes, "2nd" fails on its first character, "__site" on its prefix.
bool IsLabelName(const std::string& name) {
  if (name.empty() || name.rfind("__", 0) == 0) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!IsNameCharacter(name[i], i == 0)) return false;
  }
  return true;
}

// A key with nothing after it is a null node to yaml-cpp, not a scalar, and is refused here too. A
// quoted empty string gets through; callers that need text must check for it.
std::string Scalar(const YAML::Node& node, const std::string& what) {
  if (!node.IsScalar()) Fail(node, what + ": expected a single value");
  return node.Scalar();
}

// The same bounds go into the check and the message, so the two cannot drift apart: retries of 11
// on cabinet-a gives "lines.cabinet-a.retries: expected a whole number in 0..10, not '11'".
int WholeNumber(const YAML::Node& node, const std::string& what, int low, int high) {
  const std::string text = Scalar(node, what);
  const std::optional<int> value = ParseWholeNumber<int>(text, low, high);
  if (!value) {
    Fail(node, what + ": expected a whole number in " + std::to_string(low) + ".." +
                   std::to_string(high) + ", not '" + text + "'");
  }
  return *value;
}

void ParseUnits(const YAML::Node& units, const std::string& where, LineConfig& line) {
  if (!units.IsMap()) Fail(units, where + ": expected a map of unit numbers to labels");
  for (const auto& entry : units) {
    const int unit = WholeNumber(entry.first, where + " unit", kFirstUnit, kLastUnit);
    const std::string unitWhere = where + "." + std::to_string(unit);
    // yaml-cpp hands out both entries of a doubled key. Without this test the second would be
    // merged into the labels of the first.
    if (line.unitLabels.count(unit) != 0) Fail(entry.first, unitWhere + ": named twice");
    const YAML::Node& labels = entry.second;
    if (!labels.IsMap()) Fail(labels, unitWhere + ": expected a map of label names to values");
    // The entry is made before its labels are read, so a unit with an empty map is remembered as
    // well and its repeat is found.
    auto& out = line.unitLabels[unit];
    for (const auto& label : labels) {
      const std::string name = Scalar(label.first, unitWhere + " label name");
      if (!IsLabelName(name)) {
        Fail(label.first, Text({unitWhere, ": '", name,
                                "' is not a label name (letters, digits and '_', not first a "
                                "digit, not starting with '__')"}));
      }
      // A sample may carry a label name once, so a unit's label must not repeat one that is
      // already set.
      if (IsReservedLabel(name)) {
        Fail(label.first,
             Text({unitWhere, ": the label '", name, "' is set by the exporter itself"}));
      }
      out[name] = Scalar(label.second, Text({unitWhere, ".", name}));
    }
  }
}

// Keys may come in any order. Those left out keep the defaults of LineConfig, except the port,
// which has none.
LineConfig ParseLine(const std::string& name, const YAML::Node& node) {
  const std::string where = "lines." + name;
  if (!node.IsMap()) Fail(node, where + ": expected a map with at least 'port'");
  LineConfig line;
  line.name = name;
  for (const auto& entry : node) {
    const std::string key = Scalar(entry.first, where + " key");
    const YAML::Node& value = entry.second;
    if (key == "port") {
      line.port = Scalar(value, where + ".port");
      if (line.port.empty()) Fail(value, where + ".port: must name a device or a network line");
    } else if (key == "timeout_ms") {
      line.timeoutMs = WholeNumber(value, where + ".timeout_ms", 1, kMaxTimeoutMs);
    } else if (key == "retries") {
      line.retries = WholeNumber(value, where + ".retries", 0, kMaxRetries);
    } else if (key == "units") {
      ParseUnits(value, where + ".units", line);
    } else {
      // An unknown key is an error and not skipped: a misspelt "timeout" would otherwise leave 250
      // ms in force without a word.
      Fail(entry.first,
           Text({where, ": unknown key '", key, "' (known: port, timeout_ms, retries, units)"}));
    }
  }
  // An empty value was refused in the loop, so an empty port here means that the key never came.
  if (line.port.empty()) Fail(node, where + ": 'port' is missing");
  return line;
}

void Parse(const YAML::Node& root, ExporterConfig& config) {
  if (!root.IsMap()) Fail(root, "expected a map with the key 'lines'");
  for (const auto& entry : root) {
    const std::string key = Scalar(entry.first, "top-level key");
    if (key != "lines") Fail(entry.first, "unknown key '" + key + "' (known: lines)");
  }
  const YAML::Node lines = root["lines"];
  if (!lines.IsMap() || lines.size() == 0) {
    Fail(lines,
         "'lines' must name at least one line, e.g. 'lines: {cabinet-a: {port: "
         "/dev/ttyUSB0}}'");
  }
  std::map<std::string, std::string> ports;  // port -> line, to find one used twice
  for (const auto& entry : lines) {
    const std::string name = Scalar(entry.first, "line name");
    if (!IsLineName(name)) {
      Fail(entry.first, "'" + name + "' is not a line name (letters, digits, '_', '-', '.')");
    }
    // Tested before ParseLine, as the emplace at the end of the loop would drop the second line
    // silently.
    if (config.lines.count(name) != 0) Fail(entry.first, "the line '" + name + "' is named twice");
    LineConfig line = ParseLine(name, entry.second);
    // Each line has its own queue, so two lines on one port would not wait for each other. When
    // the port is taken, emplace changes nothing and `it` points to the earlier line, which the
    // message names.
    const auto [it, added] = ports.emplace(line.port, name);
    if (!added) {
      Fail(entry.second, "lines." + name + ": the port " + line.port + " is already the line '" +
                             it->second + "' (one line per port: its probes take turns)");
    }
    config.lines.emplace(name, std::move(line));
  }
}

// "FILE:LINE:COLUMN: ", or "FILE: " for a place the parser does not know.
std::string Where(const std::string& fileName, const YAML::Mark& mark) {
  if (mark.is_null() || mark.line < 0) return fileName + ": ";
  return fileName + ":" + std::to_string(mark.line + 1) + ":" + std::to_string(mark.column + 1) +
         ": ";
}

}  // namespace

// An exact comparison, case included: "line" is reserved, "Line" is not.
bool IsReservedLabel(const std::string& name) {
  for (std::string_view reserved : kReservedLabels) {
    if (name == reserved) return true;
  }
  return false;
}

bool ParseExporterConfig(const std::string& text, const std::string& fileName,
                         ExporterConfig& config, std::string& error) {
  ExporterConfig parsed;
  try {
    Parse(YAML::Load(text), parsed);
  } catch (const ConfigError& failure) {
    error = Where(fileName, failure.mark) + failure.message;
    return false;
  } catch (const YAML::Exception& failure) {
    // `msg` is the bare text; what() would give the position a second time.
    error = Where(fileName, failure.mark) + failure.msg;
    return false;
  }
  config = std::move(parsed);
  return true;
}

bool LoadExporterConfig(const std::string& path, ExporterConfig& config, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be read; check the path given to --config.file";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = path + ": reading it failed";
    return false;
  }
  return ParseExporterConfig(text.str(), path, config, error);
}

}  // namespace orna::exporter
