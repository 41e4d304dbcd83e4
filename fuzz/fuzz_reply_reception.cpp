// Bytes arriving on the line, in any chunks and with any request (or none)
// outstanding, through reply reception and the decoder into the image and
// the main window. A step at a time the input sends a request (one the
// program sends, or any), delivers bytes (noise, the answer, a damaged or
// forged answer, a refusal, part of one), changes what the image knows of
// the switch, or lets the program read what is waiting.
//
// After every reception:
// - the image and the window are exactly what the registers handed to the
//   decoder make of them (a rejected reply: exactly as before);
// - the registers handed over are the outstanding request's, each once, in
//   order, with the values of a frame that answers it;
// - the outstanding request is kept or cleared as the verdict says;
// - a lone, whole answer (with its trailing byte) is taken;
// - the guard words around the image are untouched.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/guarded.h"
#include "fuzz/recording_decoder.h"
#include "fuzz/reply_oracle.h"
#include "fuzz/tap_backend.h"
#include "fuzz/window_state.h"
#include "image/register_map.h"
#include "link/modbus.h"
#include "link/serial_port.h"
#include "resources/main_dialog_ids.h"
#include "session/window_decoder.h"
#include "tests/support/ui_sim/recording_window.h"

namespace {

using namespace orna;
using namespace orna::fuzz;

struct RequestSpec {
  int function;
  int reg;
  int count;
  std::uint16_t value;
};

// What the scheduler and the dialogs send.
constexpr RequestSpec kProgramRequests[] = {
    {3, kRegIdentLetters12, 4, 0},    {3, kRegPortConfigFirst, 16, 0},
    {3, kRegRelayControl, 4, 0},      {3, kRegQosConfig, 2, 0},
    {3, kRegPortStatusFirst, 16, 0},  {3, kRegPortStatusFirst, 12, 0},
    {3, kRegTrunkStatus, 2, 0},       {6, kRegSaveNvm, 1, 1},
    {6, kRegFactoryDefaults, 1, 1},   {6, kRegRelayControl, 1, 0x000C},
    {6, kRegSlaveAddress, 1, 7},      {6, kRegOfflineMode, 1, 1},
    {6, kRegOfflineMode, 1, 0},       {6, kRegAdvancedConfig, 1, 0x81},
    {6, kRegQosConfig, 1, 6},         {16, kRegPortConfigFirst, 16, 0},
    {16, kRegPortConfigFirst, 12, 0}, {16, kRegRelayControl, 4, 0},
    {16, kRegQosConfig, 2, 0},
};

struct Rig {
  Rig()
      : port(backend, PortMap()),
        link(port, image.value),
        decoder(image.value, window),
        recorder(decoder) {
    backend.AddDevice(PortMap().DevicePath(0));
    FUZZ_CHECK(port.Open(0, kLineFlags8N1, kBaudIndex9600) == 0, "the in-memory line did not open");
    backend.Watch(link);
  }

  TapBackend backend;
  CSerialPort port;
  Guarded<SwitchImage> image;
  ModbusLink link;
  ui::sim::RecordingWindow window;
  WindowDecoder decoder;
  RecordingDecoder recorder;
  // The request sent last, answered or not: bytes are made to answer it.
  std::optional<ModbusRequest> lastSent;
};

void Send(Rig& rig, const RequestSpec& spec) {
  switch (spec.function) {
    case 3: rig.link.ReadHoldingRegisters(spec.reg, spec.count); break;
    case 6: rig.link.WriteSingleRegister(spec.reg, spec.value); break;
    default: {
      std::vector<std::uint16_t> values(static_cast<std::size_t>(std::max(spec.count, 0)),
                                        spec.value);
      rig.link.WriteMultipleRegisters(spec.reg, spec.count, values);
      break;
    }
  }
  if (rig.link.Outstanding()) rig.lastSent = rig.link.Outstanding();
}

RequestSpec AnyRequest(FuzzedDataProvider& in) {
  constexpr int kFunctions[] = {3, 6, 16};
  RequestSpec spec{};
  spec.function = in.PickValueInArray(kFunctions);
  spec.reg = in.ConsumeIntegralInRange<int>(1, 65536);
  spec.count = in.ConsumeIntegralInRange<int>(0, 130);
  spec.value = in.ConsumeIntegral<std::uint16_t>();
  return spec;
}

// The answer to the request sent last, as the switch would send it.
std::vector<std::uint8_t> Answer(Rig& rig, FuzzedDataProvider& in) {
  const ModbusRequest request = rig.lastSent.value_or(ModbusRequest{1, 3, 1, 1, 0});
  const std::uint8_t unit = request.unit != 0 ? request.unit : in.ConsumeIntegral<std::uint8_t>();
  const std::vector<std::uint8_t> values =
      in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 8));
  return AnswerTo(request, unit, values);
}

void Deliver(Rig& rig, FuzzedDataProvider& in) {
  std::vector<std::uint8_t> bytes;
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:  // noise
      bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 80));
      break;
    case 1:  // the answer
      bytes = Answer(rig, in);
      break;
    case 2: {  // the answer with one byte changed, its check mended or not
      bytes = Answer(rig, in);
      const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1);
      bytes[at] ^= std::max<std::uint8_t>(in.ConsumeIntegral<std::uint8_t>(), 1);
      if (in.ConsumeBool()) {
        bytes.resize(bytes.size() - 2);
        AppendSlowCrc(bytes);
      }
      break;
    }
    case 3: {  // a refusal
      const int function =
          rig.lastSent ? rig.lastSent->function : in.ConsumeIntegral<std::uint8_t>();
      const std::uint8_t unit = in.ConsumeBool() && rig.lastSent
                                    ? rig.lastSent->unit
                                    : in.ConsumeIntegral<std::uint8_t>();
      bytes = {unit, static_cast<std::uint8_t>(function | kExceptionFlag),
               in.ConsumeIntegral<std::uint8_t>()};
      AppendSlowCrc(bytes);
      break;
    }
    case 4: {  // the start of the answer
      bytes = Answer(rig, in);
      bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
      break;
    }
    default:  // the trailing byte, or any one byte
      bytes = {in.ConsumeIntegral<std::uint8_t>()};
      break;
  }
  rig.backend.Deliver(bytes);
}

// The frame the link took for an accepted read: the latest answer that
// ends before the last byte and carries the values handed over.
std::optional<AnswerFrame> TakenFrame(const std::vector<AnswerFrame>& answers,
                                      const std::vector<SinkCall>& calls,
                                      const ModbusRequest& request, std::size_t received) {
  std::optional<AnswerFrame> taken;
  for (const AnswerFrame& answer : answers) {
    if (answer.start + answer.length < received && CallsMatch(calls, request, answer)) {
      taken = answer;
    }
  }
  return taken;
}

bool HasRefusal(const std::vector<std::uint8_t>& bytes, const ModbusRequest& request) {
  for (std::size_t start = 0; start + kExceptionReplyLength <= bytes.size(); ++start) {
    const std::span<const std::uint8_t> frame(bytes.data() + start, kExceptionReplyLength);
    if ((request.unit == 0 || frame[0] == request.unit) &&
        frame[1] == (request.function | kExceptionFlag) &&
        SlowCrc16(frame.first(3)) == (frame[3] | frame[4] << 8)) {
      return true;
    }
  }
  return false;
}

void Receive(Rig& rig) {
  const int waiting = rig.port.BytesWaiting();
  if (waiting <= 0) return;  // the program reads only when something waits
  const SwitchImage imageBefore = rig.image.value;
  const ui::sim::RecordingWindow windowBefore = rig.window;
  const std::optional<ModbusRequest> outstanding = rig.link.Outstanding();
  rig.recorder.calls.clear();

  rig.link.RxWaiting = waiting;
  const int code = rig.link.ReceiveReply(rig.recorder);

  const ReplySummary& reply = rig.link.LastReply();
  const TapBackend::Reception& got = rig.backend.Current();
  const std::vector<SinkCall>& calls = rig.recorder.calls;
  FUZZ_CHECK(rig.image.Intact(), "the guard words around the image were overwritten");
  FUZZ_CHECK(got.complete && got.bytes.size() == static_cast<std::size_t>(waiting),
             "the reception did not read what was waiting");
  FUZZ_CHECK(reply.request == outstanding && got.request == outstanding,
             "the reply was not judged against the outstanding request");
  FUZZ_CHECK(reply.code == code, "the summary's code differs from the one returned");

  std::optional<std::uint8_t> adoptedUnit;
  if (!outstanding) {
    FUZZ_CHECK(reply.verdict == ReplyVerdict::Stray, "bytes with no request were not stray");
    FUZZ_CHECK(!rig.link.Outstanding(), "a request appeared from nowhere");
  } else {
    const ModbusRequest& request = *outstanding;
    const std::vector<AnswerFrame> answers = AnswersIn(got.bytes, request);
    switch (reply.verdict) {
      case ReplyVerdict::Answer:
        FUZZ_CHECK(!rig.link.Outstanding(), "an answered request stayed outstanding");
        FUZZ_CHECK(got.bytes.size() <=
                       static_cast<std::size_t>(kMaxReplyLength) + rig.link.LastRequest().size(),
                   "an answer was found in more bytes than a reply and its echo can have");
        if (request.count > kMaxReplyRegisters) {
          FUZZ_CHECK(calls.empty() && code == kReplyTooManyRegisters,
                     "more registers than a reply may carry were decoded");
        } else {
          const auto taken = TakenFrame(answers, calls, request, got.bytes.size());
          FUZZ_CHECK(taken.has_value(),
                     "the registers decoded are not the outstanding request's answer");
          FUZZ_CHECK(code == kReplyHandled, "an answer was not reported handled");
          adoptedUnit = got.bytes[taken->start];
        }
        break;
      case ReplyVerdict::Exception:
        FUZZ_CHECK(HasRefusal(got.bytes, request), "a refusal was seen where none was sent");
        FUZZ_CHECK(!rig.link.Outstanding(), "a refused request stayed outstanding");
        FUZZ_CHECK(calls.empty(), "a refusal handed registers to the decoder");
        break;
      case ReplyVerdict::BadFrame:
      case ReplyVerdict::NotAnswer:
      case ReplyVerdict::NotASwitchUnit:
      case ReplyVerdict::NoTrailingByte:
        FUZZ_CHECK(rig.link.Outstanding() == outstanding,
                   "a request lost its record on bytes that did not answer it");
        FUZZ_CHECK(calls.empty(), "a rejected reply handed registers to the decoder");
        break;
      case ReplyVerdict::Stray:
        FUZZ_CHECK(false, "bytes were called stray while a request was outstanding");
        break;
    }
    // A whole answer with its trailing byte, alone on the line, is the answer.
    // Unless it comes from a unit no switch has, or is a copy of the
    // request whose trailing byte could be the start of a reply behind an echo.
    const std::span<const std::uint8_t> sent = rig.link.LastRequest();
    const bool copy = got.bytes.size() == sent.size() + kTrailingBytes &&
                      std::equal(sent.begin(), sent.end(), got.bytes.begin());
    const bool switchUnit = request.unit != 0 || (got.bytes[0] >= 1 && got.bytes[0] <= 247);
    const bool lone = answers.size() == 1 && answers[0].start == 0 &&
                      answers[0].length + kTrailingBytes == got.bytes.size() &&
                      got.bytes.size() <= static_cast<std::size_t>(kMaxReplyLength) && switchUnit &&
                      !(copy && got.bytes.back() == got.bytes[0]);
    if (lone) FUZZ_CHECK(reply.verdict == ReplyVerdict::Answer, "a lone, whole answer was refused");
  }

  if (reply.verdict != ReplyVerdict::Answer) {
    FUZZ_CHECK(rig.image.value == imageBefore, "a rejected reply changed the image");
  }
  // The image and the window are what the decoder makes of the registers
  // handed to it, and nothing else; the identification read also adopts
  // the address of the switch that answered.
  SwitchImage expected = imageBefore;
  ui::sim::RecordingWindow expectedWindow = windowBefore;
  {
    WindowDecoder replay(expected, expectedWindow);
    for (const SinkCall& call : calls) {
      if (call.acknowledgement) {
        replay.OnWriteAcknowledged(call.reg, call.value);
      } else {
        replay.DecodeRegister(call.reg, call.value);
      }
    }
  }
  if (adoptedUnit && outstanding->function == 3 &&
      outstanding->firstRegister == kRegIdentLetters12 && expected.SwitchIdentified == 1) {
    expected.SlaveAddress = *adoptedUnit;
  }
  FUZZ_CHECK(rig.image.value == expected,
             "the image changed otherwise than by the registers decoded");
  const ui::DialogTemplate& layout = *ui::FindDialogTemplate(resources::kMainDialog);
  FUZZ_CHECK(StateOf(rig.window, layout) == StateOf(expectedWindow, layout),
             "the window changed otherwise than by the registers decoded");
}

// What the image knows of the switch steers the decoder: the model (fixed
// ports), identification, the address asked for, the address in use.
void ChangeContext(Rig& rig, FuzzedDataProvider& in) {
  constexpr std::uint8_t kModels[] = {0, 5, 6, 7, 15, 99};
  SwitchImage& image = rig.image.value;
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: image.ModelCode = in.PickValueInArray(kModels); break;
    case 1: image.SwitchIdentified = in.ConsumeIntegralInRange<std::uint8_t>(0, 1); break;
    case 2: image.RequestedSlaveAddress = in.ConsumeIntegralInRange(0, 300); break;
    default: image.SlaveAddress = in.ConsumeIntegral<std::uint8_t>(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Rig rig;
  for (int step = 0; step < 200 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: Send(rig, in.PickValueInArray(kProgramRequests)); break;
      case 1: Send(rig, AnyRequest(in)); break;
      case 2: Deliver(rig, in); break;
      case 3: Receive(rig); break;
      default: ChangeContext(rig, in); break;
    }
  }
  Receive(rig);
  return 0;
}
