// ornactl watch against the in-process switch: a poll each interval, one
// JSON line per poll, plain words when the switch stops answering and when
// it answers again, and a clean end when stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "in_process_switch.h"
#include "ornactl/exit_codes.h"

namespace orna::ctl::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Stops the watch once `n` polls were shown: at the status read after them,
// which is abandoned, not waited for.
void StopAtStatusRead(InProcessSwitch& line, int n) {
  auto reads = std::make_shared<int>(0);
  line.onRequest = [&line, reads, n](std::size_t, const SeenRequest& request) {
    if (request.firstRegister == 1001 && ++*reads == n + 1) line.Stop().Raise(SIGINT);
  };
}

TEST(Watch, JsonLinePerPollUntilStopped) {
  InProcessSwitch line;
  StopAtStatusRead(line, 3);
  const RunResult result = line.Run({"--json", "watch"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  for (const std::string& json : lines) {
    EXPECT_EQ(json.rfind("{\"time\":\"", 0), 0u) << json;
    EXPECT_TRUE(Has(json, "Z\",\"answering\":true,\"model\":\"ORNA16\",\"model_code\":15,"))
        << json;
    EXPECT_TRUE(
        Has(json, ",\"ports\":[{\"port\":1,\"link\":true,\"speed_mbps\":100,\"duplex\":\"full\""))
        << json;
    EXPECT_TRUE(Has(json, "\"relay_active\":false,\"faulty_ports\":[],\"offline\":null}")) << json;
  }
}

TEST(Watch, PollsEveryIntervalFromTheStartOfThePoll) {
  struct Case {
    std::vector<std::string> args;
    int latencyMs;
    std::int64_t low;
    std::int64_t high;
  };
  // A poll of the ORNA16 takes about 100 ms of line time with a quick
  // switch, 375 ms with one that takes 150 ms to answer each request; a
  // poll longer than the interval is followed at once, not an interval later.
  const Case cases[] = {{{}, 5, 1000, 1000},
                        {{"--interval", "250"}, 5, 250, 250},
                        {{"--interval=250"}, 150, 300, 450}};
  for (const Case& c : cases) {
    InProcessSwitch line;
    line.Slave().Options().baseLatencyMs = c.latencyMs;
    std::vector<std::int64_t> readsAt;
    line.onRequest = [&](std::size_t, const SeenRequest& request) {
      if (request.firstRegister != 1001) return;
      readsAt.push_back(line.Clock().now);
      if (readsAt.size() == 4) line.Stop().Raise(SIGINT);
    };
    std::vector<std::string> args = {"watch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = line.Run(args);
    EXPECT_EQ(result.code, 128 + SIGINT);
    ASSERT_EQ(readsAt.size(), 4u);
    for (std::size_t i = 1; i < readsAt.size(); ++i) {
      EXPECT_GE(readsAt[i] - readsAt[i - 1], c.low);
      EXPECT_LE(readsAt[i] - readsAt[i - 1], c.high);
    }
  }
}

TEST(Watch, SaysWhenTheSwitchStopsAnsweringAndWhenItAnswersAgain) {
  InProcessSwitch line;
  int polls = 0;
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    // Status reads and identifications: one each per poll.
    if (request.firstRegister != 1001 && request.firstRegister != 1131) return;
    ++polls;
    if (polls == 3) line.Unplug();  // the second poll after start-up
    if (polls == 6) line.Replug();
    if (polls == 10) line.Stop().Raise(SIGINT);  // abandoned
  };
  const RunResult result = line.Run({"--json", "--retries", "0", "watch", "--interval", "500"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  const std::vector<std::string> out = Lines(result.out);
  std::string answering;
  for (const std::string& json : out) answering += Has(json, "\"answering\":true") ? 'y' : 'n';
  // Counted above: the start-up's identification (1) and status read (2);
  // the read that goes unanswered (3), two identifications unanswered (4,
  // 5); one answered (6) with its status read (7); two more polls.
  EXPECT_EQ(answering, "ynnnyyy") << result.out;
  EXPECT_TRUE(Has(out[1],
                  "\"answering\":false,\"port\":\"COM1 (/dev/ttyS0)\",\"reason\":\"no answer to "
                  "the read of registers 1001-1016 on COM1 "
                  "(/dev/ttyS0) (unit 1) after 1 attempt: is the switch connected and powered?\"}"))
      << out[1];
  // While silent the switch is identified afresh: whoever answers next may be another.
  EXPECT_TRUE(Has(out[2], "no answer to the identification read")) << out[2];
  // One line on each change, not one per poll.
  const std::vector<std::string> err = Lines(result.err);
  ASSERT_EQ(err.size(), 2u) << result.err;
  EXPECT_TRUE(
      Has(err[0], " the switch stopped answering: no answer to the read of registers 1001-1016"))
      << err[0];
  EXPECT_TRUE(Has(err[1], " the switch answers again (ORNA16 at unit 1)")) << err[1];
}

TEST(Watch, AnotherSwitchAfterASilenceIsShownAsItIs) {
  InProcessSwitch line;  // an ORNA16 at unit 1
  int reads = 0;
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    if (request.firstRegister == 1001 && ++reads == 2) line.Unplug();
    if (request.firstRegister == 1131 && reads == 2) {
      // Swapped for an ORNA12 at unit 7 while nobody answered.
      line.Replug();
      line.Device().Write(152, 7);
    }
    if (reads == 4) line.Stop().Raise(SIGINT);  // abandoned
  };
  const RunResult result = line.Run({"--json", "--retries", "0", "watch", "--interval", "500"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  const std::vector<std::string> out = Lines(result.out);
  ASSERT_EQ(out.size(), 3u) << result.out;
  EXPECT_TRUE(Has(out[0], "\"unit\":1,")) << out[0];
  EXPECT_TRUE(Has(out[1], "\"answering\":false")) << out[1];
  EXPECT_TRUE(Has(out[2], "\"answering\":true")) << out[2];
  EXPECT_TRUE(Has(out[2], "\"unit\":7,")) << out[2];
  EXPECT_TRUE(Has(result.err, "answers again (ORNA16 at unit 7)")) << result.err;
}

TEST(Watch, ForPeopleRedrawnInPlaceOnATerminalElseOneBlockAfterAnother) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    InProcessSwitch line;
    line.outIsTerminal = terminal;
    StopAtStatusRead(line, 2);
    const RunResult result = line.Run({"watch"});
    EXPECT_EQ(result.code, 128 + SIGINT);
    const std::string clear = "\x1b[H\x1b[J";
    std::size_t clears = 0;
    for (std::size_t at = result.out.find(clear); at != std::string::npos;
         at = result.out.find(clear, at + 1))
      ++clears;
    EXPECT_EQ(clears, terminal ? 2u : 0u);
    const std::string heading =
        "ORNA16 (model code 15), firmware 1.3, unit 1 on COM1 (/dev/ttyS0)\nPORT";
    std::size_t headings = 0;
    for (std::size_t at = result.out.find(heading); at != std::string::npos;
         at = result.out.find(heading, at + 1)) {
      ++headings;
    }
    EXPECT_EQ(headings, 2u) << result.out;
    EXPECT_TRUE(Has(result.out, ", every 1000 ms (Ctrl-C ends)\n")) << result.out;
    EXPECT_EQ(Has(result.out, "not reported by the switch\n\n"), !terminal) << result.out;
  }
}

TEST(Watch, OnATerminalTheLastSilenceStaysInTheHeading) {
  InProcessSwitch line;
  line.outIsTerminal = true;
  int reads = 0;
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    if (request.firstRegister == 1001 && ++reads == 2) line.Unplug();
    if (request.firstRegister == 1131 && reads == 2) line.Replug();
    if (reads == 5) line.Stop().Raise(SIGINT);  // abandoned
  };
  const RunResult result = line.Run({"--retries", "0", "watch"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  // Polls: answered, silent, answered (after the identification), answered;
  // each one a screen.
  const std::string clear = "\x1b[H\x1b[J";
  const std::vector<std::string> screens = [&] {
    std::vector<std::string> parts;
    for (std::size_t at = result.out.find(clear); at != std::string::npos;) {
      const std::size_t next = result.out.find(clear, at + 1);
      parts.push_back(
          result.out.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next;
    }
    return parts;
  }();
  ASSERT_EQ(screens.size(), 4u) << result.out;
  EXPECT_EQ(screens[0].find("silent from"), std::string::npos) << screens[0];
  // While silent, the last status stays on the screen, marked stale.
  EXPECT_NE(screens[1].find(" ms (Ctrl-C ends); not responding since "), std::string::npos)
      << screens[1];
  EXPECT_NE(screens[1].find("\nSTALE: the last status read, at "), std::string::npos) << screens[1];
  for (const std::size_t i : {2u, 3u}) {
    const std::string heading = screens[i].substr(0, screens[i].find('\n'));
    EXPECT_NE(heading.find(" ms (Ctrl-C ends); silent from "), std::string::npos) << heading;
  }
}

TEST(Watch, ElsewhereASilenceWritesNothingOnTheOutput) {
  InProcessSwitch line;
  int reads = 0;
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    if (request.firstRegister == 1001 && ++reads == 2) line.Unplug();
    if (request.firstRegister == 1131 && reads == 2) line.Replug();
    if (reads == 5) line.Stop().Raise(SIGINT);  // abandoned
  };
  const RunResult result = line.Run({"--retries", "0", "watch"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  // Three blocks, one per answered poll; the silence is told on stderr only.
  std::size_t blocks = 0;
  for (std::size_t at = result.out.find(" ms (Ctrl-C ends)"); at != std::string::npos;
       at = result.out.find(" ms (Ctrl-C ends)", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 3u) << result.out;
  EXPECT_FALSE(Has(result.out, "not responding")) << result.out;
  EXPECT_FALSE(Has(result.out, "STALE")) << result.out;
  EXPECT_TRUE(Has(result.err, "the switch stopped answering")) << result.err;
}

TEST(Watch, AStartWithNoSwitchIsAFailureAsForStatus) {
  InProcessSwitch line;
  line.Unplug();
  const RunResult result = line.Run({"--retries", "0", "watch"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Has(result.err, "no answer to the identification read")) << result.err;
}

TEST(Watch, AnAdapterPulledOutIsOpenedAgainOnceBack) {
  InProcessSwitch line;
  int reads = 0;
  line.onRequest = [&](std::size_t, const SeenRequest& request) {
    if (request.firstRegister == 1001 && ++reads == 2) line.Backend().Vanish();
    if (reads == 4) line.Stop().Raise(SIGINT);  // abandoned
  };
  const RunResult result = line.Run({"--json", "--retries", "0", "watch", "--interval", "500"});
  EXPECT_EQ(result.code, 128 + SIGINT);
  // Open clears the vanished state of the in-memory device, as a re-plugged adapter is new.
  EXPECT_TRUE(Has(result.err, "stopped answering")) << result.err;
  EXPECT_TRUE(Has(result.err, "answers again")) << result.err;
  const std::vector<std::string> out = Lines(result.out);
  ASSERT_GE(out.size(), 3u) << result.out;
  EXPECT_TRUE(Has(out.back(), "\"answering\":true")) << out.back();
}

}  // namespace
}  // namespace orna::ctl::testing
