/*
 * Builds the replies to the exporter's HTTP requests and holds the running configuration. Probe
 * checks the parameters, finds the line, sets a deadline and turns the outcome into metrics text;
 * Reload reads the file and swaps the result in through Install; LandingPage and OwnMetrics tell
 * about the exporter itself. mutex_ guards the lines, the configuration and the reload figures,
 * and is not held during a probe or while the file is read. Lines are shared pointers, so a
 * running probe keeps its line alive when a reload drops it.
 */
#include "orna_exporter/exporter_service.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "link/whole_number.h"
#include "orna_exporter/probe_metrics.h"

namespace orna::exporter {
namespace {

// Wall-clock time, for the timestamp metric; durations and deadlines are taken from Clock instead.
double UnixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Keeps a log entry on one line: quotes and backslashes are escaped, and a newline becomes a
// space.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' ? ' ' : c;
  }
  return out + "\"";
}

HttpReply BadRequest(const std::string& message) {
  return {400, "text/plain; charset=utf-8", message + "\n"};
}

// The scrape's own budget: the header's seconds less the offset (not less
// when that would leave nothing), else Prometheus's default timeout.
double ProbeBudgetSeconds(const std::optional<std::string>& header, double offset) {
  double timeout = kDefaultScrapeTimeoutSeconds;
  if (header) {
    char* end = nullptr;
    const double sent = std::strtod(header->c_str(), &end);
    // A header that is not a plain positive number, such as "10s" or "-1", is passed over in
    // favour of the default, not refused.
    if (end != header->c_str() && *end == '\0' && std::isfinite(sent) && sent > 0) timeout = sent;
  }
  // With an offset of 0.5, a header of 10 gives 9.5 seconds; one of 0.3 stays 0.3.
  return timeout > offset ? timeout - offset : timeout;
}

}  // namespace

ExporterService::ExporterService(ServiceOptions options, const ExporterConfig& config)
    : options_(std::move(options)) {
  std::lock_guard lock(mutex_);
  Install(config);
  // The configuration loaded at startup counts as the first success, so the timestamp metric does
  // not begin at zero.
  lastReloadSuccess_ = UnixNow();
}

void ExporterService::Log(const std::string& level, const std::string& message) const {
  // Without a log function the message is dropped.
  if (options_.log) options_.log("level=" + level + " msg=" + Quoted(message));
}

// The caller must hold mutex_. A line whose name and port are both unchanged keeps its
// ExporterLine, and with it the open port, queue, identities and counters; a new timeout just goes
// through Update. A changed port gets a new ExporterLine with counters from zero. Lines no longer
// named are left out of the new map.
void ExporterService::Install(const ExporterConfig& config) {
  std::map<std::string, std::shared_ptr<ExporterLine>> lines;
  for (const auto& [name, line] : config.lines) {
    const auto old = lines_.find(name);
    if (old != lines_.end() && old->second->Config().port == line.port) {
      old->second->Update(line);
      lines.emplace(name, old->second);
    } else {
      lines.emplace(name, std::make_shared<ExporterLine>(line));
    }
  }
  lines_ = std::move(lines);
  config_ = config;
}

// Hands out a share in the line, which stays valid after the lock is gone and across a reload.
std::shared_ptr<ExporterLine> ExporterService::FindLine(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = lines_.find(name);
  return it == lines_.end() ? nullptr : it->second;
}

HttpReply ExporterService::Probe(const std::optional<std::string>& target,
                                 const std::optional<std::string>& unitText,
                                 const std::optional<std::string>& scrapeTimeout) {
  // Taken first, so that waiting in the line's queue uses up the scrape's budget too.
  const auto start = Clock::now();
  if (!target || target->empty()) {
    return BadRequest("'target' parameter is missing: /probe?target=LINE&unit=N");
  }
  const std::shared_ptr<ExporterLine> line = FindLine(*target);
  if (!line) {
    Log("warn", "refused a probe of '" + *target + "': not a line of the configuration");
    return BadRequest("unknown target '" + *target +
                      "': name a line of the configuration file (it is never opened otherwise)");
  }
  const std::optional<int> unit =
      unitText ? ParseWholeNumber<int>(*unitText, kFirstUnit, kLastUnit) : std::nullopt;
  // A missing unit and an invalid one both end here; the missing one is shown as ''.
  if (!unit) {
    return BadRequest("'unit' must be a Modbus unit 1..247, not '" + unitText.value_or("") + "'");
  }
  const double budget = ProbeBudgetSeconds(scrapeTimeout, options_.timeoutOffsetSeconds);
  // The cast turns fractional seconds into the clock's own ticks; without it the sum would have a
  // different time_point type from the one the line expects.
  const auto deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
  const LineProbe probe = line->Probe(*unit, deadline);
  const double duration = std::chrono::duration<double>(Clock::now() - start).count();
  // A failed probe is logged but still answered with 200 below, because Prometheus discards the
  // body of an error reply, and with it the metrics about the failure.
  if (!probe.outcome.up) {
    Log("warn", "probe of unit " + std::to_string(*unit) + " on line " + *target + " failed (" +
                    probe.outcome.reason + "): " + probe.outcome.detail);
  }
  Labels labels;
  // Fetched after the probe, so labels that a reload gave this line in the meantime are already
  // used.
  const LineConfig config = line->Config();
  if (const auto it = config.unitLabels.find(*unit); it != config.unitLabels.end()) {
    for (const auto& [name, value] : it->second) labels.emplace_back(name, value);
  }
  return {200, "text/plain; version=0.0.4; charset=utf-8",
          ProbeMetricsText(probe, duration, labels)};
}

bool ExporterService::Reload(std::string& error) {
  ExporterConfig config;
  // Loaded into a local object before the lock is taken, so probes can look up their lines while
  // the file is read. If it fails, the running lines and the time of the last success stay as they
  // are.
  const bool ok = LoadExporterConfig(options_.configPath, config, error);
  std::lock_guard lock(mutex_);
  ++reloads_;
  lastReloadOk_ = ok;
  if (!ok) {
    ++failedReloads_;
    return false;
  }
  Install(config);
  lastReloadSuccess_ = UnixNow();
  return true;
}

HttpReply ExporterService::LandingPage() const {
  // Goes into an attribute and into text, hence "&amp;". The line name is put in without escaping,
  // which relies on IsLineName allowing nothing beyond letters, digits, '_', '-' and '.'.
  std::string example = "/probe?target=LINE&amp;unit=1";
  {
    std::lock_guard lock(mutex_);
    if (!config_.lines.empty()) {
      example = "/probe?target=" + config_.lines.begin()->first + "&amp;unit=1";
    }
  }
  const std::string body =
      "<!DOCTYPE html>\n<html><head><title>ORNA Exporter</title></head><body>\n"
      "<h1>ORNA Exporter</h1>\n<p>Version " +
      options_.version +
      ". Prometheus probes ORNA switches through this exporter, one unit of a configured line "
      "at a time; it reads registers and never writes one.</p>\n<ul>\n"
      "<li><a href=\"/metrics\">/metrics</a>: the exporter's own metrics</li>\n"
      "<li><a href=\"" +
      example + "\">" + example +
      "</a>: an example probe</li>\n</ul>\n"
      "<p>POST /-/reload reads the configuration file again.</p>\n</body></html>\n";
  return {200, "text/html; charset=utf-8", body};
}

MetricFamilies ExporterService::OwnMetrics() const {
  std::map<std::string, std::shared_ptr<ExporterLine>> lines;
  MetricFamilies out;
  {
    std::lock_guard lock(mutex_);
    // Copies the pointers, so that the counters can be fetched below without holding up probes or
    // reloads.
    lines = lines_;
    out.Gauge("orna_exporter_config_last_reload_successful",
              "Whether the last configuration reload succeeded.")
        .Sample(lastReloadOk_ ? 1 : 0);
    out.Gauge("orna_exporter_config_last_reload_success_timestamp_seconds",
              "When the configuration was last loaded, in Unix time.")
        .Sample(lastReloadSuccess_);
  }
  out.Gauge("orna_exporter_build_info", "The exporter's version; always 1.")
      .Sample(1, {{"version", options_.version}});
  std::map<std::string, LineCounters> counters;
  // Each line is asked once, so its samples in the three families below come from the same
  // reading. The families need a loop each because the text format keeps all samples of one metric
  // together.
  for (const auto& [name, line] : lines) counters.emplace(name, line->Counters());
  out.Counter("orna_exporter_line_transactions_total",
              "Transactions (one request and its reply, or none) on the line, by result.");
  for (const auto& [name, line] : counters) {
    // Results that have not occurred are written as zero, so each series exists from the start.
    // The cast relies on ReadResult running from 0 without gaps.
    for (int result = 0; result < kReadResultCount; ++result) {
      const auto which = static_cast<ReadResult>(result);
      if (which == ReadResult::OutOfTime) continue;  // not a transaction
      out.Sample(static_cast<double>(line.transactions[static_cast<std::size_t>(result)]),
                 {{"line", name}, {"result", ReadResultName(which)}});
    }
  }
  out.Counter("orna_exporter_line_busy_seconds_total",
              "Time the line was held by probes, in seconds.");
  for (const auto& [name, line] : counters) out.Sample(line.busySeconds, {{"line", name}});
  out.Gauge("orna_exporter_line_queue_length", "Probes waiting for their turn on the line.");
  for (const auto& [name, line] : counters) out.Sample(line.waiting, {{"line", name}});
  return out;
}

}  // namespace orna::exporter
