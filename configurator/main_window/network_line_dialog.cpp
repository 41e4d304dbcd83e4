/*
 * Turns the typed host, port, kind and reply wait into one remembered line, or into a sentence
 * saying what is wrong. The dialog only gathers the texts and hands them to a free function that
 * touches no window. A refusal shows a warning and leaves the dialog open; a success stores the
 * line before ending with IDOK.
 */
#include "main_window/network_line_dialog.h"

#include "link/line_address.h"
#include "link/whole_number.h"
#include "resources/network_line_dialog_ids.h"

namespace orna {

using namespace resources;

namespace {

constexpr const char* kSchemes[] = {"tcp://", "rfc2217://"};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<RememberedLine> NetworkLineFromFields(const NetworkLineFields& fields,
                                                    std::string& error) {
  std::string host = Trimmed(fields.host);
  if (host.empty()) {
    error = kNoHostText;
    return std::nullopt;
  }
  // An IPv6 address typed bare gets the brackets the address needs.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  // Whatever is not 1, a missing selection included, counts as 0, so the index stays inside
  // kSchemes.
  const int kind = fields.kind == 1 ? 1 : 0;
  const std::string text = kSchemes[kind] + host + ":" + Trimmed(fields.port);
  std::string parseError;
  const std::optional<LineAddress> address = ParseLineAddress(text, parseError);
  if (!address) {
    error = "Not a network line: " + parseError + ".";
    return std::nullopt;
  }
  RememberedLine line;
  line.address = kSchemes[kind] + address->HostPort();
  const std::string wait = Trimmed(fields.replyWaitMs);
  // A blank wait skips the parse, so the line keeps the default of its type.
  if (!wait.empty() && !ParseWholeNumber(wait, 0, kMaxReplyWaitMs, line.replyWaitMs)) {
    error = kReplyWaitRangeText;
    return std::nullopt;
  }
  return line;
}

CNetworkLineDlg::CNetworkLineDlg(int replyWaitMs)
    : ui::Dialog(kNetworkLineDialog), startWaitMs_(replyWaitMs) {}

bool CNetworkLineDlg::OnInitDialog() {
  Wnd().SetSelection(kNetworkKindList, 0);
  Wnd().SetText(kNetworkReplyWaitEdit, std::to_string(startWaitMs_));
  return true;
}

void CNetworkLineDlg::OnOK() {
  ui::Window& w = Wnd();
  const NetworkLineFields fields{w.Text(kNetworkHostEdit), w.Text(kNetworkPortEdit),
                                 w.Selection(kNetworkKindList), w.Text(kNetworkReplyWaitEdit)};
  std::string error;
  const std::optional<RememberedLine> line = NetworkLineFromFields(fields, error);
  if (!line) {
    ui::MessageBoxSpec box;
    box.text = error;
    box.caption = kNetworkLineErrorCaption;
    box.icon = ui::Icon::Warning;
    w.MessageBox(box);
    return;
  }
  line_ = *line;
  w.EndDialog(ui::IDOK);
}

}  // namespace orna
