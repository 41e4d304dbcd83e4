#include "link/modbus.h"

#include <algorithm>
#include <vector>

#include "link/crc16.h"
#include "link/whole_number.h"

namespace orna {
namespace {

constexpr int kIdentificationRegister = 1131;

std::uint16_t Word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

int ModbusLink::ReadHoldingRegisters(int reg, int count) {
  const std::uint16_t values[] = {fields_.SlaveAddress, kFunctionReadHolding,
                                  static_cast<std::uint16_t>(reg - 1),
                                  static_cast<std::uint16_t>(count)};
  return Send({fields_.SlaveAddress, kFunctionReadHolding, reg, count, 0}, values, "BBWW");
}

int ModbusLink::WriteSingleRegister(int reg, std::uint16_t value) {
  const std::uint16_t values[] = {fields_.SlaveAddress, kFunctionWriteSingle,
                                  static_cast<std::uint16_t>(reg - 1), value};
  return Send({fields_.SlaveAddress, kFunctionWriteSingle, reg, 1, value}, values, "BBWW");
}

int ModbusLink::WriteMultipleRegisters(int reg, int count, std::span<const std::uint16_t> values) {
  // Callers write at most 16; the frame has room for 35 and no more.
  if (count < 1 || count > kMaxWriteMultipleValues ||
      values.size() < static_cast<std::size_t>(count)) {
    return 1;
  }
  std::vector<std::uint16_t> request = {
      fields_.SlaveAddress, kFunctionWriteMultiple, static_cast<std::uint16_t>(reg - 1),
      static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(2 * count)};
  request.insert(request.end(), values.begin(), values.begin() + count);
  std::string format = "BBWWB";
  format.append(static_cast<std::size_t>(count), 'W');
  return Send({fields_.SlaveAddress, kFunctionWriteMultiple, reg, count, 0}, request, format);
}

int ModbusLink::Send(const ModbusRequest& request, std::span<const std::uint16_t> values,
                     std::string_view format) {
  const int result = Transmit(values, format);
  outstanding_ = request;
  if (observer_ && result == 0) observer_->OnSent(LastRequest(), outstanding_);
  if (observer_ && result != 0) observer_->OnSendFailed(LastRequest(), outstanding_);
  return result;
}

int ModbusLink::DiscardInput() {
  // One pass over what is waiting now: a device that floods the line
  // cannot keep the program here.
  std::vector<std::uint8_t> discarded;
  int count = 0;
  for (int waiting = port_.BytesWaiting(); waiting > 0; --waiting) {
    const int byte = port_.ReadByte();
    if (byte < 0) break;
    ++count;
    if (observer_ && discarded.size() < kFrameBufferSize) {
      discarded.push_back(static_cast<std::uint8_t>(byte));
    }
  }
  if (observer_ && !discarded.empty()) observer_->OnDiscarded(discarded);
  return count;
}

int ModbusLink::BuildRequest(std::span<const std::uint16_t> values, std::string_view format) {
  const int result = Transmit(values, format);
  if (observer_ && result == 0) observer_->OnSent(LastRequest(), std::nullopt);
  if (observer_ && result != 0) observer_->OnSendFailed(LastRequest(), std::nullopt);
  return result;
}

int ModbusLink::Transmit(std::span<const std::uint16_t> values, std::string_view format) {
  DiscardInput();
  outstanding_.reset();
  collected_ = 0;
  TxLength = 0;
  std::size_t next = 0;
  for (char letter : format) {
    if (next >= values.size()) break;
    const std::uint16_t value = values[next++];
    if (letter == 'B') {
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value & 0xFF);
    } else if (letter == 'W') {
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value >> 8);
      TxFrame[TxLength++] = static_cast<std::uint8_t>(value & 0xFF);
    }
  }
  const std::uint16_t crc = Crc16(TxFrame, TxLength);
  TxFrame[TxLength++] = static_cast<std::uint8_t>(crc & 0xFF);
  TxFrame[TxLength++] = static_cast<std::uint8_t>(crc >> 8);
  lastRequestLength_ = TxLength;
  const int result = port_.WriteFrame(TxFrame, TxLength);
  TxLength = 0;
  return result;
}

std::size_t UnpackFields(std::string_view format, const std::uint8_t* source,
                         std::span<std::uint16_t> out) {
  std::size_t consumed = 0;
  std::size_t slot = 0;
  for (char letter : format) {
    if (slot >= out.size()) break;
    if (letter == 'B') {
      out[slot] = source[consumed];
      consumed += 1;
    } else if (letter == 'W') {
      out[slot] = Word(source + consumed);
      consumed += 2;
    } else {
      out[slot] = 0;
    }
    ++slot;
  }
  return consumed;
}

int ModbusLink::ReceiveReply(ReplySink& sink) {
  lastReply_ = ReplySummary{};
  // Whatever exceeds the buffer is read and dropped, so the next reply
  // starts clean; no valid reply comes near.
  int n = 0;
  while (RxWaiting > 0) {
    const int byte = port_.ReadByte();
    if (n < kFrameBufferSize) {
      RxFrame[n++] = static_cast<std::uint8_t>(byte < 0 ? 0xFF : byte);
    }
    --RxWaiting;
  }
  return Finish(n, sink);
}

bool ModbusLink::CollectReply() {
  for (int waiting = port_.BytesWaiting(); waiting > 0; --waiting) {
    const int byte = port_.ReadByte();
    if (byte < 0) break;
    if (collected_ < kFrameBufferSize) RxFrame[collected_++] = static_cast<std::uint8_t>(byte);
  }
  if (!outstanding_) return collected_ > 0;
  // Complete once the bytes hold the answer (or the refusal), not once there
  // are as many as it needs: line noise or the rest of a late reply may
  // have come first, and the answer after them is still worth the wait.
  if (collected_ < kExceptionReplyLength + trailingBytes_) return false;
  // Judged afresh, and the last reply's summary left as it was: a verdict
  // kept from the previous transaction must not pass for this one's.
  ReplySummary kept = lastReply_;
  lastReply_ = ReplySummary{};
  Judge(collected_);
  const bool answered = lastReply_.verdict == ReplyVerdict::Answer ||
                        lastReply_.verdict == ReplyVerdict::Exception ||
                        lastReply_.verdict == ReplyVerdict::NotASwitchUnit;
  lastReply_ = kept;
  return answered;
}

int ModbusLink::ReceiveCollected(ReplySink& sink) {
  lastReply_ = ReplySummary{};
  const int n = collected_;
  collected_ = 0;
  return Finish(n, sink);
}

int ModbusLink::Finish(int n, ReplySink& sink) {
  Judge(n);
  if (observer_ && n > 0) observer_->OnReceived({RxFrame, static_cast<std::size_t>(n)}, lastReply_);
  switch (lastReply_.verdict) {
    case ReplyVerdict::Answer: break;
    case ReplyVerdict::Exception:
      outstanding_.reset();
      return lastReply_.code = kReplyUnknownFunction;
    default: return lastReply_.code = kReplyBadFrame;
  }
  const ModbusRequest request = *outstanding_;
  outstanding_.reset();
  if (request.count > kMaxReplyRegisters) return lastReply_.code = kReplyTooManyRegisters;
  Dispatch(request, RxFrame + replyStart_, sink);
  return lastReply_.code = kReplyHandled;
}

std::optional<bool> ModbusLink::LineEchoes() const {
  switch (echoMode_) {
    case EchoMode::On: return true;
    case EchoMode::Off: return false;
    case EchoMode::Auto: break;
  }
  return lineEchoes_;
}

int ModbusLink::EchoBytes() const {
  return LineEchoes().value_or(true) ? static_cast<int>(lastRequestLength_) : 0;
}

int ModbusLink::ExpectedBytes() const {
  if (!outstanding_) return 0;
  return EchoBytes() + outstanding_->ReplyLength() + trailingBytes_;
}

int ModbusLink::FindRequestCopy(int n) const {
  const auto length = static_cast<int>(lastRequestLength_);
  if (length == 0) return -1;
  for (int at = 0; at + length <= n; ++at) {
    if (std::equal(TxFrame, TxFrame + length, RxFrame + at)) return at;
  }
  return -1;
}

int ModbusLink::AnswerSearchStart(int n) {
  const std::optional<bool> echoes = LineEchoes();
  const int at = echoes == false ? -1 : FindRequestCopy(n);
  if (at < 0) return 0;
  const auto length = static_cast<int>(lastRequestLength_);
  // Only the acknowledgement of a single write is a copy of its request;
  // before anything else the copy is the echo.
  if (echoes == true || outstanding_->function != kFunctionWriteSingle) return at + length;
  // A line not known yet, and a copy of the write: the acknowledgement if
  // the byte after it is the trailing byte, the echo if it may start the
  // reply (which begins with the unit, as the copy does).
  if (CopyIsAcknowledgement(at, n)) return 0;
  return n > at + length + trailingBytes_ ? at + length : -1;
}

bool ModbusLink::CopyIsAcknowledgement(int start, int n) const {
  const std::optional<bool> echoes = LineEchoes();
  if (echoes.has_value()) return !*echoes;
  const auto length = static_cast<int>(lastRequestLength_);
  return trailingBytes_ > 0 && n >= start + length + trailingBytes_ &&
         RxFrame[start + length] != TxFrame[0];
}

void ModbusLink::Learn(int searchFrom, int start, int length, int n) {
  if (echoMode_ != EchoMode::Auto || lineEchoes_.has_value()) return;
  if (searchFrom > 0) {
    lineEchoes_ = true;
  } else if (start == 0 && length + trailingBytes_ == n) {
    lineEchoes_ = false;  // the reply alone, nothing before it
  }
}

std::optional<ReplyVerdict> ModbusLink::JudgeFrameAt(int start, int length) const {
  const std::uint8_t* frame = RxFrame + start;
  const std::uint16_t crc = Crc16(frame, static_cast<std::size_t>(length - 2));
  if (crc != (frame[length - 2] | frame[length - 1] << 8)) return std::nullopt;
  const ReplyVerdict verdict = outstanding_->Judge({frame, static_cast<std::size_t>(length)});
  if (verdict == ReplyVerdict::NotAnswer) return std::nullopt;
  return verdict;
}

void ModbusLink::Accept(ReplyVerdict verdict, int searchFrom, int start, int length, int n) {
  const std::uint8_t* frame = RxFrame + start;
  // Whoever answers the identification must be a unit a switch can be.
  if (outstanding_->unit == 0 && (frame[0] < kFirstUnit || frame[0] > kLastUnit)) {
    verdict = ReplyVerdict::NotASwitchUnit;
  }
  Learn(searchFrom, start, length, n);
  lastReply_.verdict = verdict;
  lastReply_.function = frame[1];
  lastReply_.answerAt = start;
  lastReply_.unit = frame[0];
  lastReply_.echoSeen = searchFrom > 0;
  replyStart_ = start;
}

bool ModbusLink::EndsInUntrailedAnswer(int searchFrom, int n) const {
  for (const int length : {outstanding_->ReplyLength(), kExceptionReplyLength}) {
    const int start = n - length;
    if (start >= searchFrom && JudgeFrameAt(start, length)) return true;
  }
  return false;
}

void ModbusLink::Judge(int n) {
  lastReply_.request = outstanding_;
  if (!outstanding_) {
    lastReply_.verdict = n > 0 ? ReplyVerdict::Stray : ReplyVerdict::BadFrame;
    return;
  }
  const int searchFrom = AnswerSearchStart(n);
  if (searchFrom < 0 || n - searchFrom > kMaxReplyLength) return;
  // The reply's length is known from the request. Bytes around it can only
  // be the rest of a late reply to an earlier request, or noise: the frame
  // that answers the request is looked for from the end, the latest first.
  const auto requestLength = static_cast<int>(lastRequestLength_);
  for (int end = n; end >= searchFrom + kExceptionReplyLength + trailingBytes_; --end) {
    for (const int length : {outstanding_->ReplyLength(), kExceptionReplyLength}) {
      const int start = end - trailingBytes_ - length;
      if (start < searchFrom) continue;
      const std::optional<ReplyVerdict> verdict = JudgeFrameAt(start, length);
      if (!verdict) continue;
      // A copy of the request is the acknowledgement only after the echo,
      // or on a line that does not echo.
      const bool copy =
          length == requestLength && std::equal(RxFrame + start, RxFrame + start + length, TxFrame);
      if (searchFrom == 0 && copy && !CopyIsAcknowledgement(start, n)) continue;
      Accept(*verdict, searchFrom, start, length, n);
      return;
    }
  }
  // The answer as a standard slave sends it, ending at the CRC.
  if (trailingBytes_ > 0 && EndsInUntrailedAnswer(searchFrom, n)) {
    lastReply_.verdict = ReplyVerdict::NoTrailingByte;
    lastReply_.echoSeen = searchFrom > 0;
    return;
  }
  // A good check on the whole of what arrived, but no answer to the request.
  if (n - searchFrom >= 5) {
    const std::uint8_t* frame = RxFrame + searchFrom;
    const int length = n - searchFrom - trailingBytes_;
    const std::uint16_t crc = Crc16(frame, static_cast<std::size_t>(length - 2));
    if (crc == (frame[length - 2] | frame[length - 1] << 8)) {
      lastReply_.verdict = ReplyVerdict::NotAnswer;
    }
  }
}

void ModbusLink::Dispatch(const ModbusRequest& request, const std::uint8_t* frame,
                          ReplySink& sink) {
  lastReply_.firstRegister = request.firstRegister;
  switch (request.function) {
    case kFunctionReadHolding: {
      for (int k = 0; k < request.count; ++k) {
        std::uint16_t value = 0;
        UnpackFields("W", frame + 3 + 2 * static_cast<std::ptrdiff_t>(k), {&value, 1});
        sink.DecodeRegister(request.firstRegister + k, value);
      }
      lastReply_.value = static_cast<std::uint16_t>(request.count);
      // The identification read goes to unit 0; the switch that proved to be
      // one of ours answers with its own address, which is adopted.
      if (fields_.SwitchIdentified == 1 && request.firstRegister == kIdentificationRegister) {
        fields_.SlaveAddress = frame[0];
      }
      break;
    }
    case kFunctionWriteSingle: {
      lastReply_.value = request.value;
      lastReply_.code = kReplyHandled;
      // The acknowledgement may show a box, inside which timers read the
      // line again; what this reply was stays as it was.
      const ReplySummary summary = lastReply_;
      sink.OnWriteAcknowledged(request.firstRegister, request.value);
      lastReply_ = summary;
      break;
    }
    case kFunctionWriteMultiple:
      lastReply_.value = static_cast<std::uint16_t>(request.count);
      break;
    default: break;
  }
}

}  // namespace orna
