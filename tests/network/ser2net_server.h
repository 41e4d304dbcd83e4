/*
 * Runs ser2net as a child process for the life of one object. The constructor does the whole
 * start: it finds the program, writes a configuration into the caller's folder, spawns the child
 * and waits until the port accepts. A failure is kept as text, so callers check Started() before
 * they use Port().
 */
#pragma once
// The real ser2net (the Debian package) on a loopback port of its own, in
// front of a serial device, raw or with Telnet COM-port control; stopped
// when dropped.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fault_proxy.h"
#include "tests/support/child_programs/child_programs.h"

namespace orna::testing {

class Ser2netServer {
 public:
  Ser2netServer(const std::string& device, bool rfc2217, const std::string& folder) {
    const std::filesystem::path program = Find();
    if (program.empty()) {
      error_ = "ser2net is not installed (scripts/setup.sh installs it)";
      return;
    }
    port_ = ClosedLoopbackPort();
    const std::string config = folder + "/ser2net.yaml";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child is spawned to read it.
    std::ofstream(config) << "%YAML 1.1\n---\nconnection: &line\n    accepter: "
                          << (rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1," << port_
                          << "\n    enable: on\n    connector: serialdev," << device
                          << ",9600n81,local\n";
    const std::string log = folder + "/ser2net.log";
    // The child's output and errors both go to this log, which becomes the error text if the start
    // fails.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = SpawnProgram(program, {"-n", "-u", "-c", config, "-P", folder + "/ser2net.pid"},
                        {"PATH=/usr/bin:/bin"}, logFd, logFd);
    ::close(logFd);
    // Up once it accepts; the probe's own connection is given time to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const int probe = ConnectLoopback(port_);
      if (probe >= 0) {
        ::close(probe);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return;
      }
      int status = 0;
      // A failed spawn or a child that has already exited ends the wait at once instead of using
      // up the ten seconds; the zero timeout makes this a poll.
      if (pid_ < 0 || AwaitExit(pid_, status, std::chrono::milliseconds(0))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(log);
    // Reached after an early exit or the deadline. The fixed prefix keeps error_ non-empty even if
    // the log is empty, so Started() is false.
    error_ = "ser2net did not start: " +
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Ser2netServer() {
    // Without a child pid_ is still -1, and kill(-1) would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // SIGTERM gets five seconds; after SIGKILL the second wait collects the child so that no
    // zombie stays behind.
    if (!AwaitExit(pid_, status, std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      AwaitExit(pid_, status, std::chrono::seconds(5));
    }
  }
  // A copy would hold the same pid and stop the server under the other object.
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  bool Started() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }

 private:
  static std::filesystem::path Find() {
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
      if (::access(path, X_OK) == 0) return path;
    return {};
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace orna::testing
