#pragma once
// The simulated switch on a network line, as a serial device server would
// carry it: tcp://HOST:PORT (raw bytes) or rfc2217://HOST:PORT (Telnet with
// COM-port control). One client at a time; while one is connected, another
// is accepted and closed at once, as a device server does. The switch is
// served on one end of a socket pair (LineFd); Relay carries bytes between
// the other end and the client.

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "link/line_address.h"
#include "link/unique_fd.h"

namespace orna::switchsim {

class NetworkListener {
 public:
  // Binds and listens (port 0: any free port); false with a reason.
  bool Listen(const LineAddress& address, std::string& error);
  // The end of the line the switch is served on.
  int LineFd() const { return lineFd_.Get(); }
  // The address as clients reach it, with the port actually bound.
  std::string Address() const;
  // Carries bytes until `stop`; notes clients coming and going on `log`.
  void Relay(const std::atomic<bool>& stop, std::ostream* log);

 private:
  void Accept(std::ostream* log);
  void FromClient(std::ostream* log);
  void FromLine();
  void SendToClient(const std::uint8_t* bytes, std::size_t count);
  void DropClient(std::ostream* log, const char* why);

  LineAddress address_;
  UniqueFd listenFd_;
  UniqueFd lineFd_;   // the switch's end
  UniqueFd relayFd_;  // ours
  UniqueFd clientFd_;
  struct Telnet;
  std::shared_ptr<Telnet> telnet_;
};

}  // namespace orna::switchsim
