// Whole connections of the configurator on the virtual-time window host:
// the main window and its scheduler talk to an in-process simulated switch,
// and the input decides, request by request, what comes back and when:
// the switch's own reply, nothing, noise, the reply damaged, forged (a
// good check on a changed frame), split, late, or wrapped in noise. It
// also clicks the main window's buttons and commands now and then. Each
// input runs at most 30 s of virtual time.
//
// - Every request the program writes is a well-formed frame.
// - Registers reach the decoder only inside a reply reception whose
//   verdict is Answer, and they are exactly the outstanding request's
//   range, each once, in order, with the values of a frame in the bytes
//   received that answers it; a write's acknowledgement echoes the write.
//   So a rejected reply reaches neither the image nor any window.
// - The guard words around the program's context (the image first in it)
//   stay untouched.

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
#include "main_window/main_dialog.h"
#include "resources/main_dialog_ids.h"
#include "resources/menu_ids.h"
#include "session/app_context.h"
#include "simulator/rtu_slave.h"
#include "tests/support/ui_sim/sim_host.h"

namespace {

using namespace orna;
using namespace orna::fuzz;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kRunLimitMs = 30'000;
// Once the input is used up the switch answers truly this long, then the
// program is closed.
constexpr std::int64_t kTailMs = 2'000;

// Milliseconds `bytes` take on the line at 9600 baud, 10 bits a character.
int LineMs(std::size_t bytes) { return static_cast<int>((bytes * 10 * 1000 + 9599) / 9600); }

class Program {
 public:
  explicit Program(FuzzedDataProvider& in)
      : in_(in), slave_(device_), ctx_(backend_, PortMap(), host_), main_(ctx_.value) {
    backend_.AddDevice(PortMap().DevicePath(0));
    backend_.Watch(ctx_.value.link);
    backend_.OnWrite([this](const Bytes& request) { OnRequest(request); });
    backend_.onReceptionEnd = [this](const TapBackend::Reception& r) { JudgeReception(r); };
  }

  void Run() {
    host_.OnOpen(resources::kMainDialog, [this](ui::sim::SimWindow& window) {
      // Every register the program decodes passes the recorder first.
      recorder_.emplace(*ctx_.value.decoder);
      recorder_->onCall = [this](const SinkCall&) { CheckDecodeAllowed(); };
      ctx_.value.decoder = &*recorder_;
      window.Click(resources::kConnectButton);
    });
    host_.At(kRunLimitMs, [this] { Quit(); });
    host_.SetTimeLimit(kRunLimitMs + 10'000);
    host_.RunModal(main_);
    backend_.EndReception();
    FUZZ_CHECK(ctx_.Intact(), "the guard words around the program's context were overwritten");
  }

 private:
  void Quit() {
    if (ui::sim::SimWindow* window = host_.Find(resources::kMainDialog)) window->Click(ui::IDOK);
  }

  // Once the input is used up, the run ends a little later.
  bool InputLeft() {
    if (in_.remaining_bytes() > 0) return true;
    if (!ending_) {
      ending_ = true;
      host_.After(kTailMs, [this] { Quit(); });
    }
    return false;
  }

  void OnRequest(const Bytes& request) {
    CheckRequest(request);
    // The switch hears every request; what it says may be replaced.
    Bytes truth;
    int latency = 0;
    std::vector<switchsim::ReplyChunk> chunks = slave_.Receive(request);
    for (auto& chunk : slave_.LineIdle()) chunks.push_back(std::move(chunk));
    for (const auto& chunk : chunks) {
      if (truth.empty()) latency = chunk.delayMs;
      truth.insert(truth.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    const std::int64_t heard = host_.Now() + LineMs(request.size());
    auto send = [&](int delayMs, Bytes bytes) {
      if (bytes.empty()) return;
      const std::int64_t arrival = heard + latency + delayMs + LineMs(bytes.size());
      host_.At(arrival, [this, bytes = std::move(bytes)] { backend_.Deliver(bytes); });
    };
    const int choice = InputLeft() ? in_.ConsumeIntegralInRange(0, 9) : 0;
    switch (choice) {
      case 0: send(0, truth); break;
      case 1: break;  // nothing comes back
      case 2: {       // noise instead
        const int delayMs = in_.ConsumeIntegralInRange(0, 1200);
        send(delayMs, in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange(0, 64)));
        break;
      }
      case 3: send(0, Damaged(truth, false)); break;
      case 4: send(0, Damaged(truth, true)); break;
      case 5: {  // in two parts, the second late
        const auto cut =
            truth.begin() + in_.ConsumeIntegralInRange<std::ptrdiff_t>(0, std::ssize(truth));
        send(0, Bytes(truth.begin(), cut));
        send(in_.ConsumeIntegralInRange(0, 700), Bytes(cut, truth.end()));
        break;
      }
      case 6: send(in_.ConsumeIntegralInRange(0, 1200), truth); break;  // late, maybe past the tick
      case 7: {                                                         // noise before or after
        Bytes noise = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange(1, 16));
        Bytes bytes = truth;
        if (in_.ConsumeBool()) {
          bytes.insert(bytes.begin(), noise.begin(), noise.end());
        } else {
          bytes.insert(bytes.end(), noise.begin(), noise.end());
        }
        send(0, bytes);
        break;
      }
      case 8: {  // the truth, and the user does something
        send(0, truth);
        ScheduleUserAction();
        break;
      }
      default:  // twice
        send(0, truth);
        send(in_.ConsumeIntegralInRange(0, 1200), truth);
        break;
    }
  }

  // The reply with one byte changed; with `forge` its check is mended, so
  // only the reply check can tell it is not the answer.
  Bytes Damaged(Bytes bytes, bool forge) {
    if (bytes.size() < 4) return bytes;
    const bool trailing = slave_.Options().trailingByte;
    const std::size_t crcEnd = bytes.size() - (trailing ? 1 : 0);
    const std::size_t at =
        in_.ConsumeIntegralInRange<std::size_t>(0, forge ? crcEnd - 3 : bytes.size() - 1);
    bytes[at] ^= std::max<std::uint8_t>(in_.ConsumeIntegral<std::uint8_t>(), 1);
    if (forge) {
      Bytes frame(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(crcEnd - 2));
      AppendSlowCrc(frame);
      if (trailing) frame.push_back(bytes.back());
      bytes = frame;
    }
    return bytes;
  }

  void ScheduleUserAction() {
    constexpr int kActions[] = {
        resources::kConnectButton,           resources::kClearFaultsButton,
        resources::kResetRelayButton,        resources::kMonitoringEnabledRadio,
        resources::kMonitoringDisabledRadio, resources::kCmdSaveToNonVolatile,
        resources::kCmdFactoryDefaults};
    const int action = in_.PickValueInArray(kActions);
    const int answer = in_.ConsumeBool() ? ui::IDYES : ui::IDNO;
    host_.After(in_.ConsumeIntegralInRange(0, 1000), [this, action, answer] {
      ui::sim::SimWindow* window = host_.Find(resources::kMainDialog);
      if (window == nullptr || host_.Top() != window) return;
      if (action == resources::kCmdSaveToNonVolatile || action == resources::kCmdFactoryDefaults) {
        host_.AnswerBox(answer);
        window->Menu(action);
      } else {
        window->Click(action);
      }
    });
  }

  static void CheckRequest(const Bytes& request) {
    FUZZ_CHECK(
        request.size() >= 8 && SlowCrc16({request.data(), request.size() - 2}) ==
                                   (request[request.size() - 2] | request[request.size() - 1] << 8),
        "the program wrote a frame with a bad check");
    const int function = request[1];
    FUZZ_CHECK(function == 3 || function == 6 || function == 16,
               "the program wrote a function it does not use");
    if (function == 3) {
      const int count = request[4] << 8 | request[5];
      FUZZ_CHECK(count >= 1 && count <= kMaxReplyRegisters,
                 "the program asked for more than a reply holds");
    }
  }

  void CheckDecodeAllowed() {
    FUZZ_CHECK(backend_.Judging(), "a register was decoded outside a reply reception");
    FUZZ_CHECK(backend_.Current().request.has_value(),
               "a register was decoded with no request outstanding");
    FUZZ_CHECK(ctx_.value.link.LastReply().verdict == ReplyVerdict::Answer,
               "a register was decoded from a reply not judged the answer");
  }

  void JudgeReception(const TapBackend::Reception& reception) {
    if (!recorder_) return;
    std::vector<SinkCall> calls = std::move(recorder_->calls);
    recorder_->calls.clear();
    if (calls.empty()) return;
    const ModbusRequest& request = *reception.request;
    const std::vector<AnswerFrame> answers = AnswersIn(reception.bytes, request);
    const bool answered = std::any_of(answers.begin(), answers.end(), [&](const AnswerFrame& a) {
      return CallsMatch(calls, request, a);
    });
    FUZZ_CHECK(answered, "the registers decoded are not the outstanding request's answer");
  }

  FuzzedDataProvider& in_;
  ui::sim::SimHost host_;
  TapBackend backend_;
  switchsim::SimulatedSwitch device_;
  switchsim::RtuSlave slave_;
  Guarded<AppContext> ctx_;
  CMainDlg main_;
  std::optional<RecordingDecoder> recorder_;
  bool ending_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Program program(in);
  program.Run();
  return 0;
}
