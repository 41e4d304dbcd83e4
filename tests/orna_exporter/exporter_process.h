#pragma once
// orna_exporter as a child process on a loopback port it picks, with a
// small HTTP client to talk to it. Its log goes to a file the test reads.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {

struct HttpResult {
  int status = 0;  // 0: no answer at all
  std::string body;
  double seconds = 0;  // from the connect to the end of the reply
};

// One request on a fresh connection; the whole reply, bounded by
// `timeoutSeconds` (a hang fails the test instead of hanging it).
HttpResult HttpRequest(int port, const std::string& method, const std::string& target,
                       const std::vector<std::string>& headers = {}, int timeoutSeconds = 20);

// The value of the one sample `name{labels}` in an exposition text; the
// labels are matched as written, e.g. `port="3"`. Nothing when absent.
std::optional<double> SampleValue(const std::string& text, const std::string& name,
                                  const std::string& labels = "");

class ExporterProcess {
 public:
  // Writes `config` to a file in `dir` and starts the exporter on it.
  ExporterProcess(const TempDir& dir, const std::string& config,
                  std::vector<std::string> extraArgs = {});
  ~ExporterProcess();
  ExporterProcess(const ExporterProcess&) = delete;
  ExporterProcess& operator=(const ExporterProcess&) = delete;

  bool Started() const { return port_ > 0; }
  int Port() const { return port_; }
  const std::string& ConfigPath() const { return configPath_; }
  std::string Log() const;

  HttpResult Probe(const std::string& target, const std::string& unit,
                   std::optional<double> scrapeTimeout = std::nullopt) const;
  HttpResult Get(const std::string& path) const { return HttpRequest(port_, "GET", path); }

  void WriteConfig(const std::string& config) const;
  void Signal(int signal) const;
  // Waits (bounded) until the log holds `text` `times` times.
  bool WaitForLog(const std::string& text, int times = 1, int seconds = 10) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string configPath_;
  std::string logPath_;
};

}  // namespace orna::testing
