#pragma once
// orna_exporter's command line.

#include <string>
#include <vector>

namespace orna::exporter {

inline constexpr const char* kDefaultConfigFile = "/etc/orna_exporter/orna_exporter.yml";
// Free in Prometheus's list of default exporter ports when chosen.
inline constexpr const char* kDefaultListenAddress = ":9734";

struct ExporterOptions {
  std::string configFile = kDefaultConfigFile;
  std::string listenAddress = kDefaultListenAddress;
  double timeoutOffsetSeconds = 0.5;
  bool checkConfig = false;
  bool version = false;
  bool help = false;
};

// False with a one-line reason in `error` for an unknown option or a bad value.
bool ParseExporterOptions(const std::vector<std::string>& args, ExporterOptions& options,
                          std::string& error);
std::string ExporterUsage();

}  // namespace orna::exporter
