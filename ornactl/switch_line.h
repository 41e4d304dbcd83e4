#pragma once
// The switch at the other end of the port, one blocking transaction at a
// time: open, identify, read, write. Every failure comes back as the exit
// code and the one line that tells the user why.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "image/register_decoder.h"
#include "image/switch_image.h"
#include "link/line_clock.h"
#include "link/modbus.h"
#include "link/port_map.h"
#include "link/quiet_line.h"
#include "link/serial_port.h"
#include "link/transaction.h"
#include "ornactl/stop_request.h"
#include "settings/settings_compare.h"

namespace orna::ctl {

struct Failure {
  int exitCode = 0;
  std::string message;
  // Cut short by a stop request rather than failed; `sent`: the request had
  // gone out, so the switch may have carried it out.
  bool stopped = false;
  bool sent = false;
};
// Nothing when it worked.
using Outcome = std::optional<Failure>;

struct LineOptions {
  PortMap ports;              // COM1..COM4 as the environment maps them
  std::string port = "COM1";  // COMn or a device path
  std::optional<int> unit;    // none: whoever answers the identification
  TransactionOptions transaction;
  FrameObserver* observer = nullptr;  // --trace
  // A stop asked for while a command listens cuts the transaction under way.
  const StopRequest* stop = nullptr;
  EchoMode echo = EchoMode::Auto;  // --echo
  bool trailingByte = true;        // off: --no-trailing-byte
  Rs485Options rs485;              // --rs485, --rts-delay-us
  std::string deviceRoot = "/";    // where sysfs tells what adapter a device is
};

// Counts the bytes read through it, so that a reply that never made sense
// can be told from silence.
class CountingBackend final : public SerialBackend {
 public:
  explicit CountingBackend(SerialBackend& inner) : inner_(inner) {}
  bool Open(const std::string& device, OpenError& error) override {
    return inner_.Open(device, error);
  }
  bool Apply(const SerialLineSettings& settings) override { return inner_.Apply(settings); }
  int BytesWaiting() override { return inner_.BytesWaiting(); }
  int ReadByte() override;
  bool Write(const std::uint8_t* data, std::size_t length) override {
    return inner_.Write(data, length);
  }
  bool WaitForInput(int timeoutMs) override { return inner_.WaitForInput(timeoutMs); }
  void Close() override { inner_.Close(); }
  int ExtraReplyWaitMs() const override { return inner_.ExtraReplyWaitMs(); }
  std::string LossReason() const override { return inner_.LossReason(); }
  bool SetRs485(const Rs485Options& options, std::string& error) override {
    return inner_.SetRs485(options, error);
  }

  void ResetCount() { count_ = 0; }
  long long Count() const { return count_; }

 private:
  SerialBackend& inner_;
  long long count_ = 0;
};

class SwitchLine : private ReplySink {
 public:
  SwitchLine(SerialBackend& backend, LineClock& clock, LineOptions options);
  SwitchLine(const SwitchLine&) = delete;
  SwitchLine& operator=(const SwitchLine&) = delete;

  // A COM name outside COM1..COM4 is a usage error; a device that will not
  // open gives its reason. Once open, waits for a quiet line (what arrives
  // meanwhile is dropped, and the trace tells how long it took).
  Outcome Open();
  // Reads the identification registers, at --unit or at unit 0 adopting
  // the address that answers. A reply that does not identify a switch is
  // asked for again once, after a quiet line (it may have been a late
  // reply to an earlier run's request). Fails unless an ORNA switch
  // answered from a unit a switch may have (1..247).
  Outcome Identify();
  // Fails for a model code that no ORNA switch reports.
  Outcome RequireKnownModel() const;

  Outcome Read(int reg, int count);
  // Function 16; the acknowledgement must echo the register and count.
  Outcome WriteBlock(int reg, std::span<const std::uint16_t> values);
  // Function 6; the acknowledgement must echo the register and value.
  Outcome WriteOne(int reg, std::uint16_t value);
  // Asks unit `unit` for its identification once, without a retry, and
  // says whether anything answered there (a reply, an exception, or bytes
  // that failed the check). Leaves the switch's own image as it was. Fails
  // only when the port is gone or a stop cut it short.
  Outcome AnswersAt(int unit, bool& answered);
  // Writes a new unit address to the switch and, once the switch echoes
  // it, sends every later request there, as the Modbus Address dialog does.
  Outcome MoveTo(std::uint8_t address);

  // Closes the port and opens it again: a device that went away (a USB
  // adapter pulled out, a simulator restarted) is used again once back.
  Outcome Reopen();
  // Which unit the next identification asks; none: unit 0, adopting the
  // address that answers.
  void SetUnit(std::optional<int> unit) { options_.unit = unit; }
  TransactionOptions& Transaction() { return options_.transaction; }
  // While set, a stop request no longer cuts transactions short: for the
  // cleanup a stop asks for (the switch back into normal operation).
  void IgnoreStop(bool ignore) { ignoreStop_ = ignore; }
  // Some bytes came in answer to the last request, usable or not.
  bool HeardBytes() const { return backend_.Count() > 0; }
  // The port would not take the last request, or would not open: the
  // device has gone away.
  bool DeviceGone() const { return deviceGone_; }

  // How long the last Open waited for a quiet line.
  const QuietLine& LastQuietWait() const { return quiet_; }

  const SwitchImage& Image() const { return image_; }
  // Every register read so far, as the switch gave it.
  const settings::RegisterValues& Received() const { return received_; }
  // "COM1 (/dev/ttyS0)", or the device path as given.
  std::string Where() const;

 private:
  void DecodeRegister(int reg, std::uint16_t value) override;
  void OnWriteAcknowledged(int reg, std::uint16_t value) override;
  // `write`: the request changes the switch.
  Outcome Transact(const std::string& what, const std::function<int()>& send, bool write = false);
  std::string UnitText() const;
  Outcome ReadIdentification();
  void WaitForQuiet();

  CountingBackend backend_;
  LineClock& clock_;
  LineOptions options_;
  int portIndex_ = 0;
  bool devicePathGiven_ = false;
  SwitchImage image_;
  CSerialPort port_;
  ModbusLink link_;
  RegisterDecoder decoder_;
  settings::RegisterValues received_;
  bool deviceGone_ = false;
  bool ignoreStop_ = false;
  bool writing_ = false;  // the transaction under way changes the switch
  int writesSent_ = 0;    // write requests that went out
  QuietLine quiet_;
  int quietMs_ = 0;  // the silence that counts as a quiet line on this port
};

}  // namespace orna::ctl
