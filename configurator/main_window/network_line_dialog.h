#pragma once
// "Add network line...": the host, port and kind of a serial line carried
// over the network by a device server, and how much longer than on a local
// line to wait for a reply over it. OK checks the address with the one
// parser every program uses and stays open, saying what is wrong, until it
// is a valid one.

#include <optional>
#include <string>

#include "main_window/last_port.h"
#include "ui/dialog.h"

namespace orna {

inline constexpr const char* kNetworkLineErrorCaption = "Network Line";
inline constexpr const char* kNoHostText =
    "Enter the host name or address of the device server the switch is attached to.";
inline constexpr const char* kReplyWaitRangeText =
    "The reply wait is a number of milliseconds from 0 to 10000.";

// The fields as typed, and which kind is chosen (0 raw TCP, 1 RFC 2217).
struct NetworkLineFields {
  std::string host;
  std::string port;
  int kind = 0;
  std::string replyWaitMs;
};

// The line the fields name, written as every program writes it
// ("tcp://[::1]:4001"); nothing, with a sentence in `error`, when they name
// none.
std::optional<RememberedLine> NetworkLineFromFields(const NetworkLineFields& fields,
                                                    std::string& error);

class CNetworkLineDlg : public ui::Dialog {
 public:
  // `replyWaitMs`: what the reply wait field starts with.
  explicit CNetworkLineDlg(int replyWaitMs);

  bool OnInitDialog() override;
  void OnOK() override;

  // The line named; valid after the dialog ended with IDOK.
  const RememberedLine& Line() const { return line_; }

 private:
  int startWaitMs_;
  RememberedLine line_;
};

}  // namespace orna
