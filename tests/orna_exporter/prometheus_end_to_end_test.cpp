// A real Prometheus server scrapes the exporter with the shipped example
// configuration and rules; the exporter probes two simulated lines, one of
// them with several switches. The values Prometheus stored are held to
// the simulators' scenario, and a simulator stopped and started again
// shows as orna_up 0 and back.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/orna_exporter/exporter_process.h"
#include "tests/support/child_programs/child_programs.h"
#include "tests/support/config_file_temp_dir.h"

namespace orna::testing {
namespace {

using Clock = std::chrono::steady_clock;

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string UrlEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// `name` as found on PATH, as a shell would run it.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << "the example no longer holds: " << from;
  text.replace(at, from.size(), to);
}

// Prometheus on a loopback port, with its storage in the test's folder.
class PrometheusServer {
 public:
  PrometheusServer(const TempDir& dir, const std::string& config) : port_(FreeLoopbackPort()) {
    const std::string configPath = dir.File("prometheus.yml");
    std::ofstream(configPath) << config;
    std::filesystem::create_directories(dir.File("tsdb"));
    program_.emplace(
        FindOnPath("prometheus"),
        std::vector<std::string>{
            "--config.file=" + configPath, "--storage.tsdb.path=" + dir.File("tsdb"),
            "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=warn"});
  }
  ~PrometheusServer() {
    program_->Signal(SIGTERM);
    program_->Finish(20);
  }

  // The value of the single sample `query` gives now; nothing while none.
  std::optional<double> Query(const std::string& query) const {
    const HttpResult result = HttpRequest(port_, "GET", "/api/v1/query?query=" + UrlEncoded(query));
    std::smatch match;
    static const std::regex value(R"re("value":\[[^,]+,"([^"]+)"\])re");
    if (result.status != 200 || !std::regex_search(result.body, match, value)) return std::nullopt;
    return std::stod(match[1]);
  }

  // What Prometheus logged so far, for a failure's message.
  std::string Log() const {
    program_->WaitFor("\x01", 1, true, 1);
    return program_->Err() + program_->Out();
  }

  // Waits (bounded) until `query` gives `expected`.
  bool AwaitValue(const std::string& query, double expected, int seconds = 30) const {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (Query(query) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

 private:
  int port_;
  mutable std::optional<RunningProgram> program_;
};

TEST(PrometheusEndToEnd, ScrapesTheSwitchesAndSeesOneGoAndComeBack) {
  TempDir dir;
  const std::vector<std::string> singleArgs = {"--port", "3:up,100,full,fault", "--port",
                                               "6:up,10,half"};
  std::optional<SimulatorProcess> single;
  single.emplace(singleArgs);
  SimulatorProcess multi({"--units", "1-3", "--unit-model", "2=12", "--port", "2:down"});
  ASSERT_TRUE(single->Started()) << single->Error();
  ASSERT_TRUE(multi.Started()) << multi.Error();
  // The single switch's line is named by a link, as /dev/serial/by-id
  // names an adapter: a new simulator behind it is the adapter plugged in
  // again.
  const std::string singleLink = dir.File("single-line");
  std::filesystem::create_symlink(single->DevicePath(), singleLink);

  ExporterProcess exporter(dir,
                           "lines:\n"
                           "  cabinet-a:\n    port: " +
                               singleLink +
                               "\n"
                               "    timeout_ms: 200\n    retries: 1\n"
                               "  cabinet-b:\n    port: " +
                               multi.DevicePath() +
                               "\n"
                               "    timeout_ms: 200\n    retries: 1\n"
                               "    units:\n      2: {site: north}\n");
  ASSERT_TRUE(exporter.Started()) << exporter.Log();

  std::string config =
      ReadWhole(std::string(ORNA_SOURCE_DIR) + "/packaging/prometheus/prometheus.yml");
  Replace(config, "scrape_interval: 15s", "scrape_interval: 1s");
  Replace(config, "scrape_timeout: 10s", "scrape_timeout: 1s");
  Replace(config, "evaluation_interval: 15s", "evaluation_interval: 1s");
  Replace(config, "/etc/prometheus/orna_exporter_rules.yml",
          std::string(ORNA_SOURCE_DIR) + "/packaging/prometheus/orna_exporter_rules.yml");
  Replace(config, "[cabinet-a:7, cabinet-a:8, cabinet-b:1]",
          "[cabinet-a:1, cabinet-b:1, cabinet-b:2, cabinet-b:3]");
  const std::string address = "127.0.0.1:" + std::to_string(exporter.Port());
  Replace(config, "replacement: localhost:9734", "replacement: " + address);
  Replace(config, "targets: [localhost:9734]", "targets: ['" + address + "']");
  PrometheusServer prometheus(dir, config);

  const std::string a1 = R"(instance="cabinet-a:1")";
  ASSERT_TRUE(prometheus.AwaitValue("orna_up{" + a1 + "}", 1))
      << exporter.Log() << prometheus.Log();
  for (const char* unit : {"1", "2", "3"}) {
    EXPECT_TRUE(
        prometheus.AwaitValue(std::string(R"(orna_up{instance="cabinet-b:)") + unit + "\"}", 1));
  }
  // The scenario: port 3 up at 100 Mbit/s full duplex and faulted, port 6
  // up at 10 Mbit/s half duplex, port 8 down; the latched fault trips the
  // relay (monitoring is on by default).
  EXPECT_EQ(prometheus.Query("orna_port_link_up{" + a1 + R"(,port="3"})"), 1);
  EXPECT_EQ(prometheus.Query("orna_port_fault{" + a1 + R"(,port="3"})"), 1);
  EXPECT_EQ(prometheus.Query("orna_port_speed_bytes_per_second{" + a1 + R"(,port="3"})"), 12.5e6);
  EXPECT_EQ(prometheus.Query("orna_port_speed_bytes_per_second{" + a1 + R"(,port="6"})"), 1.25e6);
  EXPECT_EQ(prometheus.Query("orna_port_full_duplex{" + a1 + R"(,port="6"})"), 0);
  EXPECT_EQ(prometheus.Query("orna_port_link_up{" + a1 + R"(,port="8"})"), 0);
  EXPECT_EQ(prometheus.Query("orna_relay_active{" + a1 + "}"), 1);
  EXPECT_EQ(prometheus.Query(R"(orna_port_fault{instance="cabinet-b:1",port="3"})"), 0);
  EXPECT_EQ(prometheus.Query(R"(orna_relay_active{instance="cabinet-b:1"})"), 0);
  // The multi-drop line: a 12-port unit with its site label, port 2 down.
  EXPECT_EQ(prometheus.Query(R"(count(orna_port_link_up{instance="cabinet-b:2"}))"), 12);
  EXPECT_EQ(prometheus.Query(R"(count(orna_port_link_up{instance="cabinet-b:1"}))"), 16);
  EXPECT_EQ(prometheus.Query(R"(orna_port_link_up{instance="cabinet-b:2",port="2",site="north"})"),
            0);
  EXPECT_EQ(prometheus.Query(R"(orna_switch_info{instance="cabinet-b:2",model="ORNA12"})"), 1);
  // The shipped rules fire on the real series.
  EXPECT_TRUE(prometheus.AwaitValue(
      R"(ALERTS{alertname="OrnaPortFault",alertstate="firing",instance="cabinet-a:1",port="3"})",
      1));
  // The exporter's own metrics, scraped by the second job.
  EXPECT_TRUE(prometheus.AwaitValue(
      R"(orna_exporter_line_transactions_total{line="cabinet-b",result="answered"} > bool 0)", 1));

  // The switch goes away, and comes back behind the same name.
  single->Stop();
  EXPECT_TRUE(prometheus.AwaitValue("orna_up{" + a1 + "}", 0)) << exporter.Log();
  EXPECT_EQ(prometheus.Query(R"(orna_up{instance="cabinet-b:1"})"), 1);
  // An ORNA12 in its place this time: identified afresh, twelve ports.
  std::vector<std::string> twelveArgs = singleArgs;
  twelveArgs.insert(twelveArgs.end(), {"--model", "12"});
  single.emplace(twelveArgs);
  ASSERT_TRUE(single->Started()) << single->Error();
  std::filesystem::remove(singleLink);
  std::filesystem::create_symlink(single->DevicePath(), singleLink);
  EXPECT_TRUE(prometheus.AwaitValue("orna_up{" + a1 + "}", 1)) << exporter.Log();
  EXPECT_TRUE(prometheus.AwaitValue("orna_switch_info{" + a1 + R"(,model="ORNA12"})", 1));
  EXPECT_TRUE(prometheus.AwaitValue("count(orna_port_link_up{" + a1 + "})", 12));
}

}  // namespace
}  // namespace orna::testing
