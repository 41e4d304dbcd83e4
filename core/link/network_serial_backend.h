#pragma once
// A serial line carried over TCP by a device server (ser2net or a box on
// the cabinet's rail): tcp://HOST:PORT, the bytes as on the wire, or
// rfc2217://HOST:PORT, Telnet with COM-port control, where this program
// sets 9600 8N1 itself. The socket is non-blocking; every wait is a poll
// with a deadline, so nothing spins and nothing hangs.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "link/bounded_resolver.h"
#include "link/line_address.h"
#include "link/serial_backend.h"
#include "link/telnet_codec.h"
#include "link/unique_fd.h"

namespace orna {

struct NetworkLineOptions {
  int connectTimeoutMs = 5000;    // to connect, and for the COM-port answer
  int writeBudgetMs = 2000;       // a write may wait this long for room
  int keepAliveIdleSeconds = 10;  // then probes every interval, `count` times
  int keepAliveIntervalSeconds = 5;
  int keepAliveCount = 3;
  // Resolves the host; getaddrinfo when empty (a test puts a slow one here).
  ResolveFunction resolve;
};

class NetworkSerialBackend final : public SerialBackend {
 public:
  explicit NetworkSerialBackend(NetworkLineOptions options = {});
  ~NetworkSerialBackend() override { Close(); }
  NetworkSerialBackend(const NetworkSerialBackend&) = delete;
  NetworkSerialBackend& operator=(const NetworkSerialBackend&) = delete;

  // `device` is a tcp:// or rfc2217:// address.
  bool Open(const std::string& device, OpenError& error) override;
  bool Apply(const SerialLineSettings& settings) override;
  int BytesWaiting() override;
  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override;
  bool WaitForInput(int timeoutMs) override;
  void Close() override;
  int ExtraReplyWaitMs() const override;
  std::string LossReason() const override { return lossReason_; }
  bool SetRs485(const Rs485Options& options, std::string& error) override;

  bool DeviceLost() const override { return !lossReason_.empty(); }
  // The round trip to the server as TCP measured it, or the connect time.
  int RoundTripMs() const;

 private:
  bool Connect(OpenError& error);
  bool NegotiateComPort(OpenError& error);
  // Reads whatever the socket holds; false once the line is lost.
  bool Pump();
  bool SendRaw(const telnet::Bytes& bytes);
  bool WaitFor(short events, std::chrono::steady_clock::time_point deadline);
  void Lose(std::string reason);
  bool Usable() const { return fd_.Valid() && lossReason_.empty(); }

  NetworkLineOptions options_;
  LineAddress address_;
  UniqueFd fd_;
  std::deque<std::uint8_t> received_;
  std::string lossReason_;
  int connectMs_ = 0;
  telnet::Decoder decoder_;
  telnet::Negotiator negotiator_;
  telnet::Bytes answers_;  // negotiation replies waiting to be sent
};

}  // namespace orna
