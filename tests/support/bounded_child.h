#pragma once
// Runs part of a test in a forked child:
// - bounded by an alarm, so a call that blocks (a pipe or terminal opened
//   by mistake) fails the test instead of hanging it;
// - optionally as an ordinary user, so that permission bits bind even when
//   the tests run as root.
// The child hands back a string; the parent makes the assertions.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace orna::testing {

// Root runs the child as "nobody"; anyone else runs it as themselves.
inline constexpr uid_t kNobody = 65534;

inline uid_t OrdinaryUser() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
inline gid_t OrdinaryGroup() { return ::geteuid() == 0 ? kNobody : ::getegid(); }

// Hands a file (or link, or folder) to the user the child runs as.
inline void GiveToOrdinaryUser(const std::filesystem::path& path) {
  if (::geteuid() == 0) (void)::lchown(path.c_str(), OrdinaryUser(), OrdinaryGroup());
}

struct ChildOutcome {
  bool finished = false;    // the body returned
  bool hung = false;        // the watchdog ended it
  bool notDropped = false;  // it could not become the ordinary user
  std::string output;
};

inline ChildOutcome RunInChild(const std::function<std::string()>& body, bool asOrdinaryUser,
                               unsigned watchdogSeconds = 10) {
  constexpr int kNotDropped = 90;
  ChildOutcome outcome;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return outcome;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return outcome;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(watchdogSeconds);
    if (asOrdinaryUser && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kNotDropped);
    }
    const std::string out = body();
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no exit handlers: they belong to the parent
  }
  ::close(pipeFds[1]);
  char chunk[512];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0)
      outcome.output.append(chunk, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.hung = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  outcome.notDropped = WIFEXITED(status) && WEXITSTATUS(status) == kNotDropped;
  outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}

}  // namespace orna::testing
