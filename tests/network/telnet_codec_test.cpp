// Telnet as a COM-port server speaks it: data with 0xFF doubled, options
// answered once, subnegotiations taken apart, all across arbitrary reads.
#include <gtest/gtest.h>

#include <vector>

#include "link/telnet_codec.h"

namespace orna::telnet {
namespace {

struct Heard {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> options;
  std::vector<Bytes> subs;
};

// Feeds `stream` cut into pieces of `piece` bytes.
Bytes FeedInPieces(const Bytes& stream, std::size_t piece, Heard& heard) {
  Decoder decoder(
      [&](std::uint8_t verb, std::uint8_t option) {
        heard.options.push_back({verb, option});
      },
      [&](std::uint8_t option, const Bytes& body) {
        Bytes all{option};
        all.insert(all.end(), body.begin(), body.end());
        heard.subs.push_back(all);
      });
  Bytes data;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t n = std::min(piece, stream.size() - at);
    decoder.Feed({stream.data() + at, n}, data);
  }
  return data;
}

TEST(TelnetCodec, DataSurvivesEscapingAndChatterInEveryCut) {
  const Bytes payload{0x01, 0xFF, 0x03, 0xFF, 0xFF, 0xF0, 0x00};
  Bytes stream{kIac, kWill, kOptEcho};
  AppendEscaped({payload.data(), 3}, stream);
  AppendComPortCommand(kSetBaudRate + kServerReply, Bytes{0x00, 0x00, 0x25, 0x80}, stream);
  stream.insert(stream.end(), {kIac, 241});  // NOP
  AppendEscaped({payload.data() + 3, payload.size() - 3}, stream);
  AppendComPortCommand(kSetParity, Bytes{0xFF}, stream);
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    Heard heard;
    EXPECT_EQ(FeedInPieces(stream, piece, heard), payload) << "pieces of " << piece;
    ASSERT_EQ(heard.options.size(), 1u);
    EXPECT_EQ(heard.options[0], std::make_pair(kWill, kOptEcho));
    ASSERT_EQ(heard.subs.size(), 2u);
    EXPECT_EQ(heard.subs[0], (Bytes{kOptComPort, 101, 0x00, 0x00, 0x25, 0x80}));
    EXPECT_EQ(heard.subs[1], (Bytes{kOptComPort, kSetParity, 0xFF}));
  }
}

TEST(TelnetCodec, NegotiationAnswersOnceAndRefusesWhatItDoesNotUse) {
  Negotiator us({kOptComPort}, {kOptSuppressGoAhead});
  Bytes out;
  us.Offer(kOptComPort, out);
  EXPECT_EQ(out, (Bytes{kIac, kWill, kOptComPort}));
  EXPECT_FALSE(us.Answered(kOptComPort));
  out.clear();
  us.Receive(kDo, kOptComPort, out);  // the answer to our offer: no reply
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(us.WeDo(kOptComPort));
  us.Receive(kDo, kOptComPort, out);  // said again: still no reply, no loop
  EXPECT_TRUE(out.empty());
  us.Receive(kWill, kOptEcho, out);  // an echoing server would garble the line
  EXPECT_EQ(out, (Bytes{kIac, kDont, kOptEcho}));
  out.clear();
  us.Receive(kWill, kOptSuppressGoAhead, out);
  EXPECT_EQ(out, (Bytes{kIac, kDo, kOptSuppressGoAhead}));
  out.clear();
  us.Receive(kDo, 24, out);  // terminal type: not ours
  EXPECT_EQ(out, (Bytes{kIac, kWont, 24}));
  out.clear();
  us.Receive(kWont, kOptEcho, out);  // already off: nothing to say
  EXPECT_TRUE(out.empty());
}

TEST(TelnetCodec, ARefusedOfferIsAnsweredAndOff) {
  Negotiator us({kOptComPort}, {});
  Bytes out;
  us.Offer(kOptComPort, out);
  out.clear();
  us.Receive(kDont, kOptComPort, out);
  EXPECT_TRUE(us.Answered(kOptComPort));
  EXPECT_FALSE(us.WeDo(kOptComPort));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace orna::telnet
