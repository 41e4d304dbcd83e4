/*
 * Runs the exporter as a child process and speaks plain HTTP/1.1 to it over loopback sockets. The
 * constructor writes the configuration, starts the program on port 0 and reads the port it got
 * back out of its log file, so the log serves both as the ready signal and as the source of the
 * port that Probe sends to. A reload by signal goes through WriteConfig, then Signal, then
 * WaitForLog, in that order. The destructor ends the child and reaps it.
 */
#include "tests/orna_exporter/exporter_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/child_programs/child_programs.h"

extern char** environ;

namespace orna::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

HttpResult HttpRequest(int port, const std::string& method, const std::string& target,
                       const std::vector<std::string>& headers, int timeoutSeconds) {
  HttpResult result;
  const auto start = Clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return result;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return result;
  }
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& header : headers) request += header + "\r\n";
  // Connection: close makes the server end the stream after its reply, which is what ends the read
  // loop; on a kept connection the loop would run to the deadline.
  request += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  const auto deadline = start + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd state{fd, POLLIN, 0};
    // The time left is worked out afresh each round, so a reply that trickles in cannot stretch
    // the total. It is tested before poll, which takes a negative timeout as no limit.
    if (left <= 0 || ::poll(&state, 1, static_cast<int>(left)) <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::size_t space = reply.find(' ');
  const std::size_t bodyAt = reply.find("\r\n\r\n");
  // A reply cut off before its blank line keeps status 0, though seconds is set.
  if (space == std::string::npos || bodyAt == std::string::npos) return result;
  result.status = std::atoi(reply.c_str() + space + 1);
  result.body = reply.substr(bodyAt + 4);
  return result;
}

std::optional<double> SampleValue(const std::string& text, const std::string& name,
                                  const std::string& labels) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#' || line.rfind(name, 0) != 0) continue;
    const std::string rest = line.substr(name.size());
    const bool labelled = !rest.empty() && rest[0] == '{';
    if (!labelled && !(rest.size() > 1 && rest[0] == ' ')) continue;  // a longer name
    if (!labels.empty() && (!labelled || rest.find(labels) == std::string::npos)) continue;
    // A caller who names no labels wants a switch-wide value, so per-port samples are passed over,
    // while orna_up{cabinet="B2"} 1 still matches and gives 1.
    if (labels.empty() && labelled && rest.find("port=") != std::string::npos) continue;
    return std::stod(rest.substr(rest.rfind(' ') + 1));
  }
  return std::nullopt;
}

ExporterProcess::ExporterProcess(const TempDir& dir, const std::string& config,
                                 std::vector<std::string> extraArgs) {
  configPath_ = dir.File("orna_exporter.yml");
  logPath_ = dir.File("orna_exporter.log");
  WriteConfig(config);
  const int logFd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<std::string> args = {"--config.file", configPath_, "--web.listen-address",
                                   "127.0.0.1:0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  pid_ = SpawnProgram(ProgramBesideTests("orna_exporter"), args, env, nullFd, logFd);
  ::close(logFd);
  ::close(nullFd);
  // On a timeout port_ stays 0, so Started() is false and the test can show the log.
  if (pid_ <= 0 || !WaitForLog(" port=")) return;
  std::smatch match;
  const std::string log = Log();
  if (std::regex_search(log, match, std::regex(" port=([0-9]+)"))) {
    port_ = std::stoi(match[1]);
  }
}

ExporterProcess::~ExporterProcess() {
  // kill with pid -1 would signal every process the user may signal, so a failed start must stop
  // here.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!AwaitExit(pid_, status, std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
}

std::string ExporterProcess::Log() const { return ReadWhole(logPath_); }

void ExporterProcess::WriteConfig(const std::string& config) const {
  // Written aside and renamed, as an editor or a deployment tool does.
  const std::string aside = configPath_ + ".new";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the rename puts it in place.
  std::ofstream(aside) << config;
  std::rename(aside.c_str(), configPath_.c_str());
}

void ExporterProcess::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool ExporterProcess::WaitForLog(const std::string& text, int times, int seconds) const {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const std::string log = Log();
    int found = 0;
    // Counts from the start of the log, so waiting for a second reload message needs times = 2.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    if (found >= times) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

HttpResult ExporterProcess::Probe(const std::string& target, const std::string& unit,
                                  std::optional<double> scrapeTimeout) const {
  std::vector<std::string> headers;
  if (scrapeTimeout) {
    std::ostringstream header;
    header << "X-Prometheus-Scrape-Timeout-Seconds: " << *scrapeTimeout;
    headers.push_back(header.str());
  }
  // Both values go into the URL unescaped, so they must hold no space, & or #.
  return HttpRequest(port_, "GET", "/probe?target=" + target + "&unit=" + unit, headers);
}

}  // namespace orna::testing
