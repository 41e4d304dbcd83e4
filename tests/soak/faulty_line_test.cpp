// The soak's line: each kind of fault does to a reply what its name says,
// and the line's own account of whether an answer came agrees with the
// link's reply check. Impostors pass the frame check and are turned away
// only as answers to something else, so a soak exercises that check.
#include <gtest/gtest.h>

#include <string>

#include "link/modbus.h"
#include "link/serial_port.h"
#include "resources/main_dialog_ids.h"
#include "tests/soak/faulty_line.h"

namespace orna::soak {
namespace {

constexpr std::int64_t kReplyTickMs = 250;

class NoSink : public ReplySink {
 public:
  void DecodeRegister(int, std::uint16_t) override {}
  void OnWriteAcknowledged(int, std::uint16_t) override {}
};

struct Outcome {
  ReplyVerdict verdict = ReplyVerdict::BadFrame;
  bool lineSaysAnswered = false;
  bool heard = false;
};

// Sends one request through the link at 0 ms and reads what is waiting on
// the reply tick, as the scheduler does.
Outcome OneExchange(LineFault fault, int request, std::uint64_t seed) {
  ui::sim::SimHost host;
  MemorySerialBackend backend;
  switchsim::SimulatedSwitch device;
  switchsim::RtuSlave slave(device);
  FaultyLine line(host, backend, slave, seed);
  backend.AddDevice(PortMap().DevicePath(0));
  CSerialPort port(backend, PortMap());
  LinkFields fields;
  ModbusLink link(port, fields);
  NoSink sink;
  Outcome outcome;
  line.ForceNext(fault);
  host.At(0, [&] {
    port.Open(0, kLineFlags8N1, kBaudIndex9600);
    const std::uint16_t config[16] = {};
    if (request == 3) link.ReadHoldingRegisters(1001, 16);
    if (request == 6) link.WriteSingleRegister(150, 0x0026);
    if (request == 16) link.WriteMultipleRegisters(1, 16, config);
  });
  ui::Dialog probe(resources::kMainDialog);
  host.At(kReplyTickMs, [&] {
    link.RxWaiting = port.BytesWaiting();
    link.ReceiveReply(sink);
    outcome.verdict = link.LastReply().verdict;
    outcome.lineSaysAnswered = line.AnsweredBy(line.Last().seq, kReplyTickMs);
    outcome.heard = line.Last().heard;
    probe.Wnd().EndDialog(ui::IDOK);
  });
  host.RunModal(probe);
  return outcome;
}

TEST(FaultyLine, EachFaultDoesWhatItSaysAndTheLineAgreesWithTheReplyCheck) {
  struct Case {
    LineFault fault;
    std::optional<bool> answered;  // none: either, by chance
  };
  // clang-format off
  const Case cases[] = {
      {LineFault::None, true},           {LineFault::DelayedWithinTick, true},
      {LineFault::Noise, true},          {LineFault::Drop, false},
      {LineFault::Corrupt, false},       {LineFault::Truncate, false},
      {LineFault::LateBeyondTick, false}, {LineFault::Impostor, false},
      {LineFault::Silence, false},       {LineFault::Split, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (int request : {3, 6, 16}) {
      for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(std::string(Name(c.fault)) + ", function " + std::to_string(request) +
                     ", seed " + std::to_string(seed));
        const Outcome outcome = OneExchange(c.fault, request, seed);
        EXPECT_EQ(outcome.verdict == ReplyVerdict::Answer, outcome.lineSaysAnswered);
        if (c.answered) {
          EXPECT_EQ(outcome.lineSaysAnswered, *c.answered);
        }
        EXPECT_EQ(outcome.heard, c.fault != LineFault::Silence);
        if (c.fault == LineFault::Impostor) {
          EXPECT_EQ(outcome.verdict, ReplyVerdict::NotAnswer);
        }
      }
    }
  }
}

}  // namespace
}  // namespace orna::soak
