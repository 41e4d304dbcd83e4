// Request frames through the simulated switch: bytes in any chunks, with
// line gaps anywhere, into the RTU slave (frame assembly, CRC check,
// request handling), and well-formed requests of any function, unit,
// register and count, whole or split across chunks.
//
// For every request the slave takes in:
// - only a frame with a good CRC, for this unit or for all, is answered;
// - a reply goes out from the address in force when the request arrived,
//   with a good CRC, the request's function (or its refusal), and for a
//   read exactly the registers asked for, as the register model holds them;
// - reads, refusals, bad frames and other units' requests change nothing
//   in the switch;
// - a frame of a known function is cut at the length its function gives;
// - a well-formed request arriving in pieces with no gap is taken whole.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reply_oracle.h"
#include "simulator/request_handler.h"
#include "simulator/rtu_slave.h"
#include "simulator/simulated_switch.h"

namespace {

using namespace orna::switchsim;
using orna::fuzz::AppendSlowCrc;
using orna::fuzz::SlowCrc16;

using Bytes = std::vector<std::uint8_t>;

// What a request could change in the switch.
struct SwitchState {
  SwitchSettings settings;
  SwitchSettings nvm;
  int nvmSaves = 0;
  bool offline = false;
  bool relayActive = false;
  std::vector<std::uint16_t> status;  // port, trunk and relay status

  bool operator==(const SwitchState&) const = default;
};

SwitchState StateOf(const SimulatedSwitch& device) {
  SwitchState state{device.Settings(),    device.NvmCopy(),     device.NvmSaveCount(),
                    device.OfflineMode(), device.RelayActive(), {}};
  std::vector<std::uint16_t> words;
  device.Read(1001, device.PortCount(), state.status);
  device.Read(1129, 2, words);
  state.status.insert(state.status.end(), words.begin(), words.end());
  return state;
}

int Word(const Bytes& frame, std::size_t at) { return frame[at] << 8 | frame[at + 1]; }

bool CrcGood(const Bytes& frame, std::size_t length) {
  return length >= 4 && length <= frame.size() &&
         SlowCrc16({frame.data(), length - 2}) == (frame[length - 2] | frame[length - 1] << 8);
}

struct Harness {
  explicit Harness(FuzzedDataProvider& in) : device(Identity(in)), slave(device, Options(in)) {}

  static SwitchIdentity Identity(FuzzedDataProvider& in) {
    constexpr int kModelCodes[] = {kModelCode16Port, 5, 6, 7};
    SwitchIdentity identity;
    identity.modelCode = in.PickValueInArray(kModelCodes);
    identity.firmwareCode = in.ConsumeIntegralInRange(kFirstFirmwareCode, kLastFirmwareCode);
    identity.address = in.ConsumeIntegralInRange<std::uint8_t>(1, 247);
    return identity;
  }
  static RtuSlaveOptions Options(FuzzedDataProvider& in) {
    RtuSlaveOptions options;
    options.trailingByte = in.ConsumeBool();
    return options;
  }

  // Feeds one byte (or a gap) and checks what the slave did with any
  // request it completed.
  void Push(std::optional<std::uint8_t> byte) {
    const std::uint8_t address = device.Address();
    const SwitchState before = StateOf(device);
    const long long handled = slave.RequestCount();
    const std::vector<ReplyChunk> chunks = byte ? slave.ReceiveByte(*byte) : slave.LineIdle();
    if (slave.RequestCount() == handled) {
      FUZZ_CHECK(chunks.empty(), "a reply with no request");
      FUZZ_CHECK(StateOf(device) == before, "the switch changed with no request");
      return;
    }
    FUZZ_CHECK(slave.RequestCount() == handled + 1, "one byte completed two requests");
    FUZZ_CHECK(slave.RequestLog().size() <= kRequestLogLimit, "the request log outgrew its limit");
    Bytes sent;
    for (const ReplyChunk& chunk : chunks)
      sent.insert(sent.end(), chunk.bytes.begin(), chunk.bytes.end());
    Check(slave.RequestLog().back(), sent, address, before, !byte.has_value());
  }

  void Check(const RequestRecord& record, const Bytes& sent, std::uint8_t address,
             const SwitchState& before, bool atGap) {
    const Bytes& frame = record.frame;
    FUZZ_CHECK(record.crcOk == CrcGood(frame, frame.size()), "the CRC of a request was misjudged");
    FUZZ_CHECK(sent == record.reply, "the reply sent is not the reply built (no faults are set)");
    const bool known = frame.size() >= 2 && (frame[1] == 3 || frame[1] == 6 || frame[1] == 16);
    if (known && !atGap) {
      const std::size_t length = frame[1] == 16 ? 9 + (frame.size() > 6 ? frame[6] : 0) : 8;
      FUZZ_CHECK(frame.size() == length, "a request was not cut at its function's length");
    }
    const bool forUs = frame.size() >= 1 && (frame[0] == address || frame[0] == kBroadcastAddress);
    const bool unchangedExpected = !record.crcOk || !forUs || (known && frame[1] == 3);
    if (unchangedExpected) {
      FUZZ_CHECK(StateOf(device) == before,
                 "a read, a bad frame or another unit's request changed the switch");
    }
    if (!record.crcOk || !forUs) {
      FUZZ_CHECK(record.reply.empty(), "a bad frame or another unit's request was answered");
      return;
    }
    if (record.reply.empty()) {
      FUZZ_CHECK(frame[0] == kBroadcastAddress, "a request to this unit went unanswered");
      return;
    }
    const std::size_t crcEnd = record.reply.size() - (slave.Options().trailingByte ? 1 : 0);
    const Bytes& reply = record.reply;
    FUZZ_CHECK(CrcGood(reply, crcEnd), "a reply with a bad CRC");
    FUZZ_CHECK(reply[0] == address, "a reply from another address than the one in force");
    if (reply[1] == (frame[1] | 0x80)) {
      FUZZ_CHECK(crcEnd == 5, "a refusal of the wrong length");
      FUZZ_CHECK(StateOf(device) == before, "a refused request changed the switch");
      return;
    }
    FUZZ_CHECK(known && reply[1] == frame[1], "a reply to another function than the request's");
    if (frame[1] == 3) {
      const int first = Word(frame, 2) + 1;
      const int count = Word(frame, 4);
      FUZZ_CHECK(reply[2] == 2 * count && crcEnd == 5 + 2 * static_cast<std::size_t>(count),
                 "a read reply that does not carry the registers asked for");
      std::vector<std::uint16_t> held;
      FUZZ_CHECK(device.Read(first, count, held) == ModbusException::None,
                 "a read was answered that the register model refuses");
      for (int k = 0; k < count; ++k) {
        FUZZ_CHECK(
            Word(reply, 3 + 2 * static_cast<std::size_t>(k)) == held[static_cast<std::size_t>(k)],
            "a read reply does not carry the values the switch holds");
      }
    } else {
      FUZZ_CHECK(
          crcEnd == 8 && Word(reply, 2) == Word(frame, 2) && Word(reply, 4) == Word(frame, 4),
          "a write was not echoed");
    }
  }

  SimulatedSwitch device;
  RtuSlave slave;
};

// A request with a good CRC: function, unit, register and count or value
// from the input.
Bytes WellFormed(FuzzedDataProvider& in, std::uint8_t address) {
  constexpr std::uint8_t kFunctions[] = {3, 6, 16, 3, 4};
  const std::uint8_t units[] = {address, 0, in.ConsumeIntegral<std::uint8_t>()};
  const std::uint8_t function = in.PickValueInArray(kFunctions);
  const int reg = in.ConsumeIntegralInRange(0, 1200);
  Bytes frame = {in.PickValueInArray(units), function, static_cast<std::uint8_t>(reg >> 8),
                 static_cast<std::uint8_t>(reg & 0xFF)};
  if (function == 16) {
    const int count = in.ConsumeIntegralInRange(0, 20);
    frame.push_back(0);
    frame.push_back(static_cast<std::uint8_t>(count));
    frame.push_back(static_cast<std::uint8_t>(
        in.ConsumeBool() ? 2 * count : in.ConsumeIntegral<std::uint8_t>()));
    for (std::uint8_t k = 0; k < frame[6]; ++k) frame.push_back(in.ConsumeIntegral<std::uint8_t>());
  } else {
    const std::uint16_t word = in.ConsumeIntegral<std::uint16_t>();
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
  }
  AppendSlowCrc(frame);
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Harness h(in);
  for (int step = 0; step < 100 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
        for (std::uint8_t byte : in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 40))) {
          h.Push(byte);
        }
        break;
      case 1: h.Push(std::nullopt); break;
      default: {
        // After a gap the line is quiet: a request split in chunks with no
        // gap between them is one request.
        h.Push(std::nullopt);
        const Bytes frame = WellFormed(in, h.device.Address());
        const long long handled = h.slave.RequestCount();
        std::size_t at = 0;
        while (at < frame.size()) {
          const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, frame.size() - at);
          for (std::size_t k = 0; k < piece; ++k) h.Push(frame[at + k]);
          at += piece;
        }
        if (frame[1] == 4) h.Push(std::nullopt);  // an unknown function ends at the gap
        FUZZ_CHECK(
            h.slave.RequestCount() == handled + 1 && h.slave.RequestLog().back().frame == frame,
            "a request arriving in pieces was not taken whole");
        break;
      }
    }
  }
  return 0;
}
