/*
 * Runs each exchange with the switch as one blocking request and turns its end into either nothing
 * or an exit code with a message. Reads, writes and identification all go through Transact, which
 * gives a send callback to the shared retry loop and then sorts the result. Register values arrive
 * during that loop through the private ReplySink overrides, which fill received_ and, through the
 * decoder, image_; Identify, RequireKnownModel and MoveTo judge by what they find there
 * afterwards. Open comes first, since it chooses the port index and the quiet time that the second
 * read in Identify also waits for.
 */
#include "ornactl/switch_line.h"

#include <cctype>

#include "image/register_map.h"
#include "link/line_address.h"
#include "link/serial_ports.h"
#include "ornactl/exit_codes.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// Registers asked for from kRegIdentLetters12 on, in one request; ReadIdentification and AnswersAt
// share it so that both put the same question.
constexpr int kIdentificationCount = 4;

// The end is inclusive: Range(10, 4) gives "registers 10-13".
std::string Range(int reg, int count) {
  return count == 1 ? "register " + std::to_string(reg)
                    : "registers " + std::to_string(reg) + "-" + std::to_string(reg + count - 1);
}

// "COM1".."COM4" in any letter case -> 0..3; -2 for another COMn; -1 for a path.
int ComIndex(const std::string& port) {
  // The shortest COM name has four characters; the test also keeps port[0] to port[2] within the
  // string.
  if (port.size() < 4) return -1;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(port[i])) != "COM"[i]) return -1;
  }
  // One character that is no digit makes the whole name a path: "COMX" gives -1 and is later
  // opened as a device.
  for (std::size_t i = 3; i < port.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(port[i]))) return -1;
  }
  // "COM3" gives '3' - '1' = 2. "COM0" is below the range and "COM10" has five characters, so both
  // fall through to -2.
  if (port.size() == 4 && port[3] >= '1' && port[3] < '1' + kComPortCount) return port[3] - '1';
  return -2;
}

}  // namespace

// A negative result is no byte and must not count, because Transact tells noise from silence by
// this count being above zero.
int CountingBackend::ReadByte() {
  const int byte = inner_.ReadByte();
  if (byte >= 0) ++count_;
  return byte;
}

// Members are built in the order the class declares them: port_ needs backend_ and options_, link_
// needs port_ and image_, so moving a declaration can hand out an object not yet built. The ports
// are taken from options_ because the parameter has been moved from by then.
SwitchLine::SwitchLine(SerialBackend& backend, LineClock& clock, LineOptions options)
    : backend_(backend),
      clock_(clock),
      options_(std::move(options)),
      port_(backend_, options_.ports),
      link_(port_, image_),
      decoder_(image_) {
  link_.SetObserver(options_.observer);
  // A read is abandoned at once; a write under way is finished (its
  // acknowledgement, retries and all, tells whether the switch took it)
  // unless the stop is asked for a second time.
  options_.transaction.stopRequested = [this] {
    // Evaluated while a transaction runs, so it reads the current ignoreStop_ and writing_ through
    // `this`; the class cannot be copied, which keeps that pointer valid. With one stop raised, a
    // read gives true and a write false; at a count of 2 both give true.
    const StopRequest* stop = options_.stop;
    if (ignoreStop_ || stop == nullptr || !stop->Listened() || !stop->Raised()) return false;
    return !writing_ || stop->Count() >= 2;
  };
  link_.SetEchoMode(options_.echo);
  link_.SetTrailingByte(options_.trailingByte);
}

// Uses quietMs_, which Open works out before its own call. quiet_ holds the latest wait, be it
// from Open or from the second read in Identify.
void SwitchLine::WaitForQuiet() {
  quiet_ = WaitForQuietLine(link_, port_, clock_, quietMs_);
  link_.Note((quiet_.quiet ? "line quiet after " : "line still busy after ") +
             std::to_string(quiet_.waitedMs) + " ms (" + std::to_string(quietMs_) +
             " ms of silence asked)" +
             (quiet_.discarded > 0 ? ", " + std::to_string(quiet_.discarded) + " bytes dropped"
                                   : std::string()));
}

std::string SwitchLine::Where() const {
  if (devicePathGiven_) return options_.port;
  return PortMap::PortName(portIndex_) + " (" + options_.ports.DevicePath(portIndex_) + ")";
}

std::string SwitchLine::UnitText() const {
  // Address 0 means that no unit has been chosen or adopted yet, so messages name none.
  if (image_.SlaveAddress == 0) return "any unit";
  return "unit " + std::to_string(image_.SlaveAddress);
}

Outcome SwitchLine::Open() {
  if (LooksLikeNetworkLine(options_.port)) {
    std::string error;
    // The parsed address is dropped: the call only checks the form, so that a malformed one ends
    // as a usage error before anything is opened.
    if (!ParseLineAddress(options_.port, error)) return Failure{kExitUsage, error};
  }
  const int index = ComIndex(options_.port);
  // Must come before the test for a negative index below, or COM9 would be taken for a device
  // path.
  if (index == -2) {
    return Failure{kExitUsage,
                   "unknown port '" + options_.port + "'; use COM1 to COM4 or a device path"};
  }
  devicePathGiven_ = index < 0;
  // A path borrows slot 0 of the port map, since the port is opened by index. Where therefore
  // tests devicePathGiven_ and shows the path itself.
  portIndex_ = devicePathGiven_ ? 0 : index;
  if (devicePathGiven_) port_.Ports().SetDevicePath(0, options_.port);
  port_.SetRs485(options_.rs485);
  deviceGone_ = port_.Open(portIndex_, kLineFlags8N1, kBaudIndex9600) != 0;
  if (!deviceGone_) {
    // Judged by the mapped device rather than options_.port, because a COM name may itself be
    // mapped to a network line. The hold-back lengthens the silence asked for: bytes that an
    // adapter or network delivers late must not make a busy line look quiet.
    const std::string& device = port_.Ports().DevicePath(portIndex_);
    const int holdBackMs = LooksLikeNetworkLine(device)
                               ? kNetworkHoldBackMs
                               : AdapterHoldBackMs(device, options_.deviceRoot);
    quietMs_ = QuietLineMs(options_.transaction.baudRate, holdBackMs);
    WaitForQuiet();
    return std::nullopt;
  }
  OpenError error = port_.LastOpenError();
  // A path was named as such; calling it COM1 would only confuse.
  if (devicePathGiven_) error.port.clear();
  return Failure{kExitPort, error.Describe()};
}

// image_, received_ and writesSent_ are kept, so requests after a reopen still go to the address
// found before.
Outcome SwitchLine::Reopen() {
  port_.Close();
  return Open();
}

// Keeps the raw value for Received and lets the decoder work it into image_.
void SwitchLine::DecodeRegister(int reg, std::uint16_t value) {
  received_[reg] = value;
  decoder_.DecodeRegister(reg, value);
}

// received_ is left alone: it holds what was read, so a written value shows up there only after
// another read.
void SwitchLine::OnWriteAcknowledged(int reg, std::uint16_t value) {
  decoder_.OnWriteAcknowledged(reg, value);
}

// `send` puts one request on the line and `what` names it in messages. A failure comes back with
// the most specific explanation that the evidence allows.
Outcome SwitchLine::Transact(const std::string& what, const std::function<int()>& send,
                             bool write) {
  // Taken before the exchange, because an identification reply may change the address in image_
  // and the messages should name the unit that was asked.
  const std::string unit = UnitText();
  // Set before the loop starts, since the stop callback reads it to decide whether one stop is
  // enough.
  writing_ = write;
  // On a network line the reply also travels there and back.
  TransactionOptions transaction = options_.transaction;
  // Added to a copy: on options_ itself the allowance would grow with each request, 50 ms becoming
  // 100 on the second.
  transaction.replyAllowanceMs += backend_.ExtraReplyWaitMs();
  // Bytes discarded before a request are not its answer: count from the send on.
  const TransactionResult result = orna::Transact(
      link_, port_, clock_,
      [&] {
        const int sent = send();
        backend_.ResetCount();
        return sent;
      },
      *this, transaction);
  const std::string tries =
      std::to_string(result.attempts) + (result.attempts == 1 ? " attempt" : " attempts");
  // A stop that comes once the switch has answered or refused changes nothing here: the result is
  // known and is reported as usual below.
  if (result.stopped && result.outcome != TransactionOutcome::Answered &&
      result.outcome != TransactionOutcome::Refused) {
    // The stop's cause and what it means for the command are told by the command.
    const bool sent = result.attempts > 0 && result.outcome != TransactionOutcome::NotSent;
    // Counted before the message is built. writesSent_ covers the life of the object, so a stop
    // before a second write does not claim that nothing was written.
    writesSent_ += write && sent ? 1 : 0;
    return Failure{
        kExitStoppedBySignal,
        (sent ? "after sending " + what + ", before its reply came" : "before sending " + what) +
            (writesSent_ == 0 ? "; nothing written" : ""),
        true, sent};
  }
  writesSent_ += write ? 1 : 0;
  // Set anew by each transaction that was not stopped; AnswersAt relies on it right after its
  // call.
  deviceGone_ = result.outcome == TransactionOutcome::NotSent;
  // A network line that dropped says where and why; it is reopened like a
  // device that went away.
  const std::string lost = backend_.LossReason();
  // A line may drop just after a complete reply. The reply still counts then, and the loss is left
  // for a later request to meet.
  if (!lost.empty() && result.outcome != TransactionOutcome::Answered &&
      result.outcome != TransactionOutcome::Refused) {
    deviceGone_ = true;
    return Failure{kExitPort, "lost " + Where() + " during " + what + ": " + lost};
  }
  switch (result.outcome) {
    case TransactionOutcome::Answered: return std::nullopt;
    case TransactionOutcome::Refused:
      return Failure{kExitDisagrees,
                     "the switch (" + unit + ") refused " + what + " with an exception reply"};
    case TransactionOutcome::NotSent:
      return Failure{kExitNoAnswer,
                     "could not send " + what + " on " + Where() + ": the device is gone"};
    case TransactionOutcome::NoAnswer: break;
  }
  // What is left is NoAnswer, sorted from the strongest evidence to the weakest: a reply with a
  // telling verdict, then bytes that failed the check, then silence. The byte count must be tested
  // after the verdicts, because those replies were made of bytes too.
  if (result.reply.verdict == ReplyVerdict::NotASwitchUnit) {
    return Failure{kExitDisagrees,
                   "the device on " + Where() + " answered " + what + " as unit " +
                       std::to_string(result.reply.unit) +
                       ", an address no switch has (0 is the broadcast address, 248 and above "
                       "are reserved): not an ORNA switch"};
  }
  if (result.reply.verdict == ReplyVerdict::NoTrailingByte) {
    return Failure{kExitNoAnswer,
                   "no usable reply to " + what + " on " + Where() + " (" + unit + ") after " +
                       tries +
                       ": a standard Modbus reply without the switch's trailing byte: is this an "
                       "ORNA switch, or a converter that re-frames? (--no-trailing-byte accepts "
                       "such replies)"};
  }
  if (result.reply.verdict == ReplyVerdict::NotAnswer) {
    return Failure{kExitNoAnswer, "replies on " + Where() + " do not answer " + what + " (" + unit +
                                      ") after " + tries + ": another master or unit on the line?"};
  }
  if (backend_.Count() > 0) {
    return Failure{kExitNoAnswer,
                   "no valid reply to " + what + " on " + Where() + " (" + unit + ") after " +
                       tries +
                       ": the bytes that came fail the check (noise, or another device or speed)"};
  }
  return Failure{kExitNoAnswer, "no answer to " + what + " on " + Where() + " (" + unit +
                                    ") after " + tries + ": is the switch connected and powered?"};
}

// The identity is cleared first so that values from an earlier identification cannot pass for this
// one's answer.
Outcome SwitchLine::Identify() {
  image_.SwitchIdentified = 0;
  image_.ModelCode = 0;
  image_.FirmwareCode = 0;
  if (Outcome failed = ReadIdentification()) return failed;
  const Failure notASwitch{
      kExitDisagrees,
      "Could not confirm that the attached device is an ORNA switch (" + Where() + ")"};
  if (image_.SwitchIdentified == 1) return std::nullopt;
  // Perhaps the late reply to an earlier run's read: asked once more.
  link_.Note("the reply does not identify a switch; asking again on a quiet line");
  WaitForQuiet();
  Outcome again = ReadIdentification();
  if (again && again->exitCode != kExitDisagrees) return notASwitch;
  // A refusal or an impossible unit address says more than the general message, so it is passed on
  // as it is.
  if (again) return again;
  if (image_.SwitchIdentified != 1) return notASwitch;
  return std::nullopt;
}

// Resets the flag and the address on each call: the second read in Identify must not start from
// what the first reply left behind. The unit has to fit in a byte, as 256 would turn into 0.
Outcome SwitchLine::ReadIdentification() {
  image_.SwitchIdentified = 0;
  image_.SlaveAddress = static_cast<std::uint8_t>(options_.unit.value_or(0));
  return Transact("the identification read", [this] {
    return link_.ReadHoldingRegisters(kRegIdentLetters12, kIdentificationCount);
  });
}

// Sends nothing; it judges the model code that Identify left in image_, so it belongs after a
// successful Identify.
Outcome SwitchLine::RequireKnownModel() const {
  if (!settings::ModelName(image_.ModelCode).empty()) return std::nullopt;
  return Failure{kExitDisagrees, "the switch reports model code " +
                                     std::to_string(image_.ModelCode) +
                                     ", which is neither an ORNA16 nor an ORNA12"};
}

Outcome SwitchLine::Read(int reg, int count) {
  return Transact("the read of " + Range(reg, count),
                  [this, reg, count] { return link_.ReadHoldingRegisters(reg, count); });
}

Outcome SwitchLine::WriteBlock(int reg, std::span<const std::uint16_t> values) {
  const int count = static_cast<int>(values.size());
  // The lambda holds a view of `values`, not a copy. That is enough because Transact blocks until
  // the last attempt is over, while the caller's data still exists.
  return Transact(
      "the write of " + Range(reg, count),
      [this, reg, count, values] { return link_.WriteMultipleRegisters(reg, count, values); },
      true);
}

Outcome SwitchLine::WriteOne(int reg, std::uint16_t value) {
  return Transact(
      "the write of " + Range(reg, 1),
      [this, reg, value] { return link_.WriteSingleRegister(reg, value); }, true);
}

Outcome SwitchLine::AnswersAt(int unit, bool& answered) {
  // The reply to the probe is decoded into the same image_ and received_ as any other, so both are
  // saved here and put back after the exchange, whatever its result.
  const SwitchImage image = image_;
  const settings::RegisterValues received = received_;
  const int retries = options_.transaction.retries;
  options_.transaction.retries = 0;
  image_.SlaveAddress = static_cast<std::uint8_t>(unit);
  Outcome failed = Transact("the identification read", [this] {
    return link_.ReadHoldingRegisters(kRegIdentLetters12, kIdentificationCount);
  });
  // kExitDisagrees stands for an exception reply or an impossible unit address, and both prove
  // that something is there. HeardBytes adds replies that could not be used.
  answered = !failed || failed->exitCode == kExitDisagrees || HeardBytes();
  options_.transaction.retries = retries;
  image_ = image;
  received_ = received;
  // Silence is a result, not a failure: it returns nothing, with `answered` false.
  if (failed && (failed->stopped || deviceGone_)) return failed;
  return std::nullopt;
}

Outcome SwitchLine::MoveTo(std::uint8_t address) {
  // The echo is followed only when it carries the address asked for.
  image_.RequestedSlaveAddress = address;
  if (Outcome failed = WriteOne(kRegSlaveAddress, address)) return failed;
  // The acknowledgement has passed through OnWriteAcknowledged by now, and the decoder is what
  // changes SlaveAddress. Comparing it proves that later requests really go to the new address.
  if (image_.SlaveAddress != address) {
    return Failure{kExitDisagrees, "the switch acknowledged the new address " +
                                       std::to_string(address) + " with another one"};
  }
  return std::nullopt;
}

}  // namespace orna::ctl
