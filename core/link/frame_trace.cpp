#include "link/frame_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "link/line_clock.h"

namespace orna {
namespace {

std::string Unit(std::uint8_t unit) {
  return unit == 0 ? "any unit" : "unit " + std::to_string(unit);
}

std::string Range(int first, int count) {
  return count == 1 ? std::to_string(first)
                    : std::to_string(first) + "-" + std::to_string(first + count - 1);
}

std::string Reading(const ReplySummary& reply) {
  const std::string asked = reply.request ? DescribeRequest(*reply.request) : "";
  switch (reply.verdict) {
    case ReplyVerdict::Answer:
      if (reply.echoSeen) return "answer to " + asked + ", after the echo of the request";
      return "answer to " + asked + (reply.answerAt > 0 ? ", after late bytes set aside" : "");
    case ReplyVerdict::NotASwitchUnit:
      return "answer to " + asked + " from a unit no switch can have (0 or above 247)";
    case ReplyVerdict::NoTrailingByte:
      return "a standard Modbus reply to " + asked + " without the switch's trailing byte";
    case ReplyVerdict::Exception: return "refused (exception reply) " + asked;
    case ReplyVerdict::NotAnswer: return "check passed, but not the answer to " + asked;
    case ReplyVerdict::Stray: return "stray: nothing was asked";
    case ReplyVerdict::BadFrame: break;
  }
  return "check failed" + (asked.empty() ? std::string() : ", no answer to " + asked);
}

}  // namespace

std::string DescribeRequest(const ModbusRequest& request) {
  const std::string to =
      std::string(request.function == 3 ? " from " : " to ").append(Unit(request.unit));
  switch (request.function) {
    case 3: return "read " + Range(request.firstRegister, request.count) + to;
    case 6:
      return "write " + std::to_string(request.firstRegister) +
             " := " + std::to_string(request.value) + to;
    case 16:
      return "write " + Range(request.firstRegister, request.count) + " (" +
             std::to_string(request.count) + " registers)" + to;
    default: return "function " + std::to_string(request.function) + to;
  }
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  char hex[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", byte);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

FrameTrace::FrameTrace(LineSink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)), start_(clock_()) {}

void FrameTrace::OnSent(std::span<const std::uint8_t> frame,
                        const std::optional<ModbusRequest>& request) {
  Line("tx", frame, request ? DescribeRequest(*request) : "raw frame");
}

void FrameTrace::OnSendFailed(std::span<const std::uint8_t> frame,
                              const std::optional<ModbusRequest>& request) {
  Line("tx!", frame,
       "NOT SENT, the port would not take it: " +
           (request ? DescribeRequest(*request) : std::string("raw frame")));
}

void FrameTrace::OnDiscarded(std::span<const std::uint8_t> bytes) {
  Line("rx", bytes, "late or stray, discarded before the next request");
}

void FrameTrace::OnReceived(std::span<const std::uint8_t> bytes, const ReplySummary& reply) {
  Line("rx", bytes, Reading(reply));
}

void FrameTrace::OnNote(std::string_view note) {
  char time[32];
  std::snprintf(time, sizeof time, "%8lld ms", static_cast<long long>(clock_() - start_));
  sink_(std::string(time) + "  --  | " + std::string(note));
}

void FrameTrace::Line(const char* direction, std::span<const std::uint8_t> bytes,
                      const std::string& reading) {
  char time[32];
  std::snprintf(time, sizeof time, "%8lld ms", static_cast<long long>(clock_() - start_));
  sink_(std::string(time) + "  " + direction + "  " + HexBytes(bytes) + "  | " + reading);
}

FrameTrace::LineSink OpenTraceSink(const std::string& path, std::string& error) {
  if (path == "-") return [](const std::string& line) { std::cerr << line << '\n'; };
  auto file = std::make_shared<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*file) {
    error = "cannot write the trace to " + path + ": " + std::strerror(errno);
    return {};
  }
  // Each line is flushed: a trace is read when something went wrong.
  return [file](const std::string& line) { *file << line << std::endl; };
}

FrameTrace::Clock SteadyTraceClock() {
  auto clock = std::make_shared<SteadyLineClock>();
  return [clock] { return clock->NowMs(); };
}

std::unique_ptr<FrameTrace> OpenFrameTrace(const std::string& path, std::string& error) {
  FrameTrace::LineSink sink = OpenTraceSink(path, error);
  if (!sink) return nullptr;
  return std::make_unique<FrameTrace>(std::move(sink), SteadyTraceClock());
}

}  // namespace orna
