#pragma once
// The exporter's configuration file: the named lines it may open, how long
// to wait for a reply on each, and labels that name where a unit stands.
// Nothing else is ever opened: a probe names a line by its name here.

#include <map>
#include <string>

namespace orna::exporter {

inline constexpr int kDefaultTimeoutMs = 250;
inline constexpr int kDefaultRetries = 2;
inline constexpr int kMaxTimeoutMs = 60000;
inline constexpr int kMaxRetries = 10;

struct LineConfig {
  std::string name;
  std::string port;  // a device path, or a network line's address
  int timeoutMs = kDefaultTimeoutMs;
  int retries = kDefaultRetries;
  // Per unit: extra labels (cabinet, site) put on every metric of its probes.
  std::map<int, std::map<std::string, std::string>> unitLabels;

  bool operator==(const LineConfig&) const = default;
};

struct ExporterConfig {
  std::map<std::string, LineConfig> lines;  // by name
};

// Reads and checks `text` (the file's contents; `fileName` only names it in
// errors). False with one line, "FILE:LINE:COLUMN: what is wrong", in `error`.
bool ParseExporterConfig(const std::string& text, const std::string& fileName,
                         ExporterConfig& config, std::string& error);
// The same for the file at `path`.
bool LoadExporterConfig(const std::string& path, ExporterConfig& config, std::string& error);

// Label names the exporter sets itself, which a unit's labels may not take.
bool IsReservedLabel(const std::string& name);

}  // namespace orna::exporter
