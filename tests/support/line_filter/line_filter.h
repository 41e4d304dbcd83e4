#pragma once
// A line filter between a program's end of a serial line and a slave's
// end, behaving as real adapters and slaves do: the echo of a two-wire
// RS-485 adapter, gaps between reply bytes, latency, a reply in two parts,
// the switch's trailing byte added behind a standard slave, a unit-0 reply
// from unit 0, and a half-duplex line on which a request sent while the
// reply is still going out collides with it.
//
// It knows nothing of the switch's registers; it shares no code with the
// programs it stands in front of (its own CRC).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace orna::testing {

struct FilterOptions {
  bool echo = false;             // every request handed back before its reply
  int byteGapMs = 0;             // between the bytes of a reply
  int latencyMs = 0;             // before the first byte of a reply
  int splitMs = 0;               // a pause in the middle of a reply, 0 for none
  bool halfDuplex = true;        // a request during a reply collides with it
  bool addTrailingByte = false;  // one 0x00 after each reply's CRC, as the switch sends
  bool unitZeroAsZero = false;   // a read at unit 0 is answered as unit 0
};

class LineFilter {
 public:
  // `programFd` is the end the program's bytes come out of; `slaveFd` the
  // end the slave listens on. Neither is owned.
  LineFilter(int programFd, int slaveFd, FilterOptions options)
      : programFd_(programFd), slaveFd_(slaveFd), options_(options) {}

  // Relays until `stop` becomes true.
  void Run(const std::atomic<bool>& stop);

  // Requests that ran into a reply on the line and were dropped.
  int Collisions() const { return collisions_.load(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct OutByte {
    std::uint8_t byte;
    Clock::time_point due;
  };

  void FromProgram(Clock::time_point now);
  void FromSlave(Clock::time_point now);
  void ScheduleReply(Clock::time_point now);
  void SendDue(Clock::time_point now);
  int WaitMs(Clock::time_point now) const;
  bool Answering() const { return sentOfReply_ > 0 && !outgoing_.empty(); }

  int programFd_;
  int slaveFd_;
  FilterOptions options_;
  std::vector<std::uint8_t> reply_;  // from the slave, not yet whole
  Clock::time_point replyHeardAt_{};
  Clock::time_point requestHeardAt_{};
  std::vector<OutByte> outgoing_;  // the reply, byte by byte, when each goes out
  std::size_t sentOfReply_ = 0;
  bool lastRequestToZero_ = false;
  bool deaf_ = false;  // after a collision, until the program pauses
  std::atomic<int> collisions_{0};
};

}  // namespace orna::testing
