// The line filter on its own, between two socket pairs: the test plays the
// program at one end and the slave at the other. The line is half-duplex:
// a request sent while the reply is still going out collides with it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/line_filter/line_filter.h"

namespace orna::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads until `count` bytes have come or `quietMs` pass without any.
Bytes ReadUpTo(int fd, std::size_t count, int quietMs) {
  Bytes got;
  while (got.size() < count) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, quietMs) <= 0) break;
    std::uint8_t chunk[64];
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

void Send(int fd, const Bytes& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class FilteredLine {
 public:
  explicit FilteredLine(FilterOptions options) {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, programEnds_), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, slaveEnds_), 0);
    filter_.emplace(programEnds_[0], slaveEnds_[0], options);
    thread_ = std::thread([this] { filter_->Run(stop_); });
  }
  ~FilteredLine() {
    stop_ = true;
    thread_.join();
    for (int fd : {programEnds_[0], programEnds_[1], slaveEnds_[0], slaveEnds_[1]}) ::close(fd);
  }
  FilteredLine(const FilteredLine&) = delete;
  FilteredLine& operator=(const FilteredLine&) = delete;

  int Program() const { return programEnds_[1]; }
  int Slave() const { return slaveEnds_[1]; }
  int Collisions() const { return filter_->Collisions(); }

 private:
  int programEnds_[2] = {-1, -1};
  int slaveEnds_[2] = {-1, -1};
  std::optional<LineFilter> filter_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Whether a request collided is decided by bytes seen, not by the clock:
// the second request goes out once `sendAfter` reply bytes are in, and
// with 30 ms between reply bytes the rest is still to come.
TEST(LineFilter, ARequestDuringTheReplyCollidesWithIt) {
  struct Case {
    const char* name;
    bool halfDuplex;
    bool echo;
    std::size_t sendAfter;  // reply bytes the program has before its next request
    bool collides;
  };
  // clang-format off
  const Case cases[] = {
      {"a master that waits for the whole reply",  true,  false, 9, false},
      {"the same behind an echo",                  true,  true,  9, false},
      {"a master that talks over the reply",       true,  false, 1, true},
      {"talking over the reply behind an echo",    true,  true,  1, true},
      {"talking over the reply, full duplex",      false, false, 1, false},
  };
  // clang-format on
  const Bytes first = {1, 6, 0, 152, 0, 1, 0x48, 0x25};
  const Bytes second = {1, 6, 0, 152, 0, 0, 0x89, 0xE5};
  const Bytes reply = {1, 6, 0, 152, 0, 1, 0x48, 0x25, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterOptions options;
    options.byteGapMs = 30;
    options.halfDuplex = c.halfDuplex;
    options.echo = c.echo;
    FilteredLine line(options);
    Send(line.Program(), first);
    if (c.echo) {
      EXPECT_EQ(ReadUpTo(line.Program(), first.size(), 2000), first);
    }
    ASSERT_EQ(ReadUpTo(line.Slave(), first.size(), 2000), first);
    Send(line.Slave(), reply);
    Bytes heard = ReadUpTo(line.Program(), c.sendAfter, 2000);
    ASSERT_EQ(heard.size(), c.sendAfter);
    Send(line.Program(), second);
    const Bytes rest = ReadUpTo(line.Program(), reply.size() - c.sendAfter, 2000);
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_EQ(heard.size(), reply.size());
    // Half a second of quiet is plenty for the filter to pass a request on.
    const Bytes reachedSlave = ReadUpTo(line.Slave(), second.size(), 500);
    if (c.collides) {
      EXPECT_EQ(line.Collisions(), 1);
      EXPECT_EQ(reachedSlave, Bytes{}) << "the slave hears no request that collided";
      EXPECT_EQ(heard.front(), reply.front()) << "what went out before the collision stays";
      EXPECT_NE(heard, reply) << "the rest of the reply is damaged";
    } else {
      EXPECT_EQ(line.Collisions(), 0);
      EXPECT_EQ(reachedSlave, second);
      EXPECT_EQ(heard, reply);
    }
  }
}

}  // namespace
}  // namespace orna::testing
