#pragma once
// What the exporter answers, apart from HTTP itself: probes of configured
// lines, its own metrics, reloads of the configuration, the landing page.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "orna_exporter/exporter_config.h"
#include "orna_exporter/exporter_line.h"
#include "orna_exporter/metric_families.h"

namespace orna::exporter {

inline constexpr double kDefaultScrapeTimeoutSeconds = 10;
inline constexpr double kDefaultTimeoutOffsetSeconds = 0.5;

struct HttpReply {
  int status = 200;
  std::string contentType = "text/plain; version=0.0.4; charset=utf-8";
  std::string body;
};

struct ServiceOptions {
  std::string configPath;
  double timeoutOffsetSeconds = kDefaultTimeoutOffsetSeconds;
  std::string version;
  // Where log lines go (standard error in the daemon).
  std::function<void(const std::string&)> log;
};

class ExporterService {
 public:
  ExporterService(ServiceOptions options, const ExporterConfig& config);

  // GET /probe?target=LINE&unit=N. `scrapeTimeout` is the value of the
  // X-Prometheus-Scrape-Timeout-Seconds header, if sent. A target that is
  // not a configured line, or a unit outside 1..247, is refused with 400
  // and nothing is opened.
  HttpReply Probe(const std::optional<std::string>& target, const std::optional<std::string>& unit,
                  const std::optional<std::string>& scrapeTimeout);

  // Reads the configuration file again. A file that does not parse is
  // refused with the reason and the running configuration kept; probes in
  // flight finish on the line they started on.
  bool Reload(std::string& error);

  HttpReply LandingPage() const;
  // The exporter's own metrics, for /metrics.
  MetricFamilies OwnMetrics() const;

  void Log(const std::string& level, const std::string& message) const;

 private:
  std::shared_ptr<ExporterLine> FindLine(const std::string& name) const;
  void Install(const ExporterConfig& config);  // with mutex_ held

  ServiceOptions options_;
  mutable std::mutex mutex_;
  ExporterConfig config_;
  std::map<std::string, std::shared_ptr<ExporterLine>> lines_;
  bool lastReloadOk_ = true;
  double lastReloadSuccess_ = 0;  // Unix time
  long long reloads_ = 0;
  long long failedReloads_ = 0;
};

}  // namespace orna::exporter
