#pragma once
// Modbus RTU master side: building and sending the three requests, and
// taking in one reply.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "link/frame_observer.h"
#include "link/link_fields.h"
#include "link/modbus_request.h"
#include "link/serial_port.h"

namespace orna {

inline constexpr int kFunctionReadHolding = 3;
inline constexpr int kFunctionWriteSingle = 6;
inline constexpr int kFunctionWriteMultiple = 16;
inline constexpr int kMaxWriteMultipleValues = 35;
inline constexpr int kMaxReplyRegisters = 32;
inline constexpr int kFrameBufferSize = 1024;
inline constexpr int kMaxReplyLength = 258;  // the CRC count is 8-bit

// Results of ReceiveReply.
enum ReplyCode : int {
  kReplyHandled = 0,
  kReplyUnknownFunction = 1,  // an exception reply to the request
  kReplyTooManyRegisters = 2,
  kReplyBadFrame = 3,  // bad check, too short, or not the answer to the request
};

// Where the values of an accepted reply go (the register decoder).
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void DecodeRegister(int reg, std::uint16_t value) = 0;
  virtual void OnWriteAcknowledged(int reg, std::uint16_t value) = 0;
};

// Whether the line hands back each request before its reply, as two-wire
// RS-485 adapters do. Auto learns it from the replies: bytes identical to
// the request just sent, arriving first, are the echo.
enum class EchoMode { Auto, On, Off };

// What the last ReceiveReply saw, for callers that want to know whether a
// write was acknowledged. Function 0 when the frame was rejected.
struct ReplySummary {
  int code = kReplyBadFrame;
  ReplyVerdict verdict = ReplyVerdict::BadFrame;
  int function = 0;
  int firstRegister = 0;    // function 6/16: echoed address + 1; 3: the first register read
  std::uint16_t value = 0;  // function 6: echoed value; 3 and 16: register count
  // The request the bytes were judged against, if one was outstanding.
  std::optional<ModbusRequest> request;
  // Where in the bytes read the answer began: bytes before it were the
  // rest of a late reply, or noise.
  int answerAt = 0;
  int unit = 0;  // the unit the answer came from
  // The bytes began with the echo of the request, which was set aside.
  bool echoSeen = false;
};

class ModbusLink {
 public:
  ModbusLink(CSerialPort& port, LinkFields& fields) : port_(port), fields_(fields) {}

  // Each sends one request and records it as the one outstanding.
  int ReadHoldingRegisters(int reg, int count);
  int WriteSingleRegister(int reg, std::uint16_t value);
  int WriteMultipleRegisters(int reg, int count, std::span<const std::uint16_t> values);
  // Packs `values` by `format` (B = low byte, W = high then low byte, any
  // other letter consumes its value and emits nothing), appends the CRC and
  // writes the frame. 0 when written, 1 when not. Input still waiting is
  // discarded first, so no late reply is read with the next one; the frame
  // leaves no record, so nothing answers it.
  int BuildRequest(std::span<const std::uint16_t> values, std::string_view format);

  // Reads RxWaiting bytes, checks them and, when they end with the reply to
  // the outstanding request, dispatches it to `sink`: read values from the
  // request's first register on, a function-6 echo to the acknowledgement.
  int ReceiveReply(ReplySink& sink);

  // For a caller that waits on the line itself (the command line): takes
  // what is waiting into the reply buffer after what earlier calls took,
  // and tells whether the reply to the outstanding request is complete.
  bool CollectReply();
  // Judges and dispatches what CollectReply took, as ReceiveReply does.
  int ReceiveCollected(ReplySink& sink);

  const ReplySummary& LastReply() const { return lastReply_; }
  // Frames and replies are shown to `observer` (nullptr for none); it must
  // outlive the link or be taken away first.
  void SetObserver(FrameObserver* observer) { observer_ = observer; }
  // Passes a conclusion about the line on to the observer.
  void Note(std::string_view note) {
    if (observer_) observer_->OnNote(note);
  }

  // Reads and drops what is waiting now (shown to the observer as late or
  // stray); the number of bytes dropped.
  int DiscardInput();

  // How the line echoes; setting it forgets what was learned.
  void SetEchoMode(EchoMode mode) {
    echoMode_ = mode;
    lineEchoes_.reset();
  }
  // Whether the line echoes, as set or as learned so far; none while unknown.
  std::optional<bool> LineEchoes() const;
  // Off: replies end at their CRC, as a standard Modbus slave's do.
  void SetTrailingByte(bool on) { trailingBytes_ = on ? kTrailingBytes : 0; }
  int TrailingBytes() const { return trailingBytes_; }
  // Bytes of the last request's echo to wait for: all of them when the
  // line echoes or may (not learned yet), none when it does not.
  int EchoBytes() const;
  // Bytes the outstanding request brings back in all: its echo when the
  // line may echo, the reply and its trailing byte. 0 when none is out.
  int ExpectedBytes() const;
  // Bytes taken in by CollectReply since the request was sent.
  int Collected() const { return collected_; }

  // The request sent last and not yet answered.
  const std::optional<ModbusRequest>& Outstanding() const { return outstanding_; }

  std::uint8_t TxFrame[kFrameBufferSize] = {};
  std::uint8_t TxLength = 0;
  std::uint8_t RxFrame[kFrameBufferSize] = {};
  std::int32_t RxWaiting = 0;

  // The frame most recently sent, kept for tests and tracing.
  std::span<const std::uint8_t> LastRequest() const { return {TxFrame, lastRequestLength_}; }

 private:
  int Send(const ModbusRequest& request, std::span<const std::uint16_t> values,
           std::string_view format);
  // Discards waiting input, builds and writes the frame; no record, no trace.
  int Transmit(std::span<const std::uint16_t> values, std::string_view format);
  // Judges the n bytes received and dispatches the reply they hold.
  int Finish(int n, ReplySink& sink);
  // Finds the reply in the n bytes received; fills lastReply_.
  void Judge(int n);
  // Where in the n bytes the search for the answer starts: after the echo
  // when there is one (noise may come before it); -1 when the bytes cannot
  // be judged yet (a copy of the request that may be either the echo with
  // the first byte of the reply, or the acknowledgement).
  int AnswerSearchStart(int n);
  // Where the first copy of the last request begins in the n bytes; -1.
  int FindRequestCopy(int n) const;
  // Whether a frame equal to the request, at `start`, is the switch's
  // acknowledgement rather than the echo.
  bool CopyIsAcknowledgement(int start, int n) const;
  void Learn(int searchFrom, int start, int length, int n);
  // The verdict on the `length` bytes at `start` when their check passes
  // and they answer the outstanding request; none otherwise.
  std::optional<ReplyVerdict> JudgeFrameAt(int start, int length) const;
  // Takes the frame at `start` as the answer: fills lastReply_.
  void Accept(ReplyVerdict verdict, int searchFrom, int start, int length, int n);
  // Whether the bytes end in the answer without the trailing byte.
  bool EndsInUntrailedAnswer(int searchFrom, int n) const;
  void Dispatch(const ModbusRequest& request, const std::uint8_t* frame, ReplySink& sink);

  CSerialPort& port_;
  LinkFields& fields_;
  std::size_t lastRequestLength_ = 0;
  ReplySummary lastReply_;
  std::optional<ModbusRequest> outstanding_;
  FrameObserver* observer_ = nullptr;
  int replyStart_ = 0;  // where in RxFrame the last answer began
  int collected_ = 0;   // bytes CollectReply has put in RxFrame
  int trailingBytes_ = kTrailingBytes;
  EchoMode echoMode_ = EchoMode::Auto;
  std::optional<bool> lineEchoes_;  // learned in Auto
};

// B takes one byte, W two (high first); other letters fill an output value
// with 0 and consume nothing. Returns the number of bytes consumed.
std::size_t UnpackFields(std::string_view format, const std::uint8_t* source,
                         std::span<std::uint16_t> out);

}  // namespace orna
