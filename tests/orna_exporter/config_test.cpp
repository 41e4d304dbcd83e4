// The configuration file: what it accepts, and what it refuses with the
// place in the file and what to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orna_exporter/exporter_config.h"
#include "orna_exporter/exporter_options.h"

namespace orna::exporter {
namespace {

// The first line sets each optional setting and the second only its port, so explicit values and
// defaults are checked in one parse.
TEST(ExporterConfig, ReadsLinesWithTheirSettingsAndUnitLabels) {
  ExporterConfig config;
  std::string error;
  ASSERT_TRUE(
      ParseExporterConfig("lines:\n"
                          "  cabinet-a:\n"
                          "    port: /dev/serial/by-id/usb-x\n"
                          "    timeout_ms: 400\n"
                          "    retries: 0\n"
                          "    units:\n"
                          "      7: {cabinet: A3, site: north}\n"
                          "  b.2:\n"
                          "    port: tcp://10.0.0.5:4001\n",
                          "x.yml", config, error))
      << error;
  ASSERT_EQ(config.lines.size(), 2u);
  const LineConfig& a = config.lines.at("cabinet-a");
  EXPECT_EQ(a.port, "/dev/serial/by-id/usb-x");
  EXPECT_EQ(a.timeoutMs, 400);
  // An explicit 0 is a valid setting and must not be mistaken for an absent one and replaced by
  // the default.
  EXPECT_EQ(a.retries, 0);
  // The YAML key 7 becomes a number, so the labels are looked up by unit address and then by label
  // name.
  EXPECT_EQ(a.unitLabels.at(7).at("site"), "north");
  // A dot is allowed in a line name; a slash is refused in the cases below.
  const LineConfig& b = config.lines.at("b.2");
  EXPECT_EQ(b.timeoutMs, kDefaultTimeoutMs);
  EXPECT_EQ(b.retries, kDefaultRetries);
}

struct BadConfig {
  const char* name;
  const char* text;
  // The place is file:line:column, counted from 1. A missing key is reported where the line's map
  // opens (2:6 is the brace after "a: "), an unknown key at the key itself (2:21 for baud), and a
  // bad value at the value (2:33 for 1s). Some rows leave the place out and compare only the
  // setting's path or the reason.
  const char* error;  // a part of the message, the place first
};

// Number cases sit just outside their ranges: timeout 0 below 1, retries 11 above 10, units 0 and
// 248 around 1..247. The label cases separate a name the exporter sets itself from one that is
// malformed or starts with two underscores.
TEST(ExporterConfig, RefusesWhatItCannotServeSayingWhereAndWhy) {
  // clang-format off
  const std::vector<BadConfig> cases = {
      {"not YAML",          "lines: [\n",                                  "x.yml:2:1: "},
      {"no lines",          "lines: {}\n",                                 "x.yml:1:8: 'lines' must name at least one line"},
      {"no lines key",      "line:\n  a: {port: /dev/x}\n",                "x.yml:1:1: unknown key 'line'"},
      {"no port",           "lines:\n  a: {timeout_ms: 5}\n",              "x.yml:2:6: lines.a: 'port' is missing"},
      {"unknown key",       "lines:\n  a: {port: /dev/x, baud: 9600}\n",   "x.yml:2:21: lines.a: unknown key 'baud'"},
      {"timeout words",     "lines:\n  a: {port: /dev/x, timeout_ms: 1s}\n", "x.yml:2:33: lines.a.timeout_ms: expected a whole number in 1..60000, not '1s'"},
      {"timeout zero",      "lines:\n  a: {port: /dev/x, timeout_ms: 0}\n", "lines.a.timeout_ms: expected a whole number in 1..60000"},
      {"retries too many",  "lines:\n  a: {port: /dev/x, retries: 11}\n",  "lines.a.retries: expected a whole number in 0..10"},
      {"port a list",       "lines:\n  a: {port: [x]}\n",                  "x.yml:2:13: lines.a.port: expected a single value"},
      {"line name in URL",  "lines:\n  a/b: {port: /dev/x}\n",             "'a/b' is not a line name"},
      {"unit 0",            "lines:\n  a: {port: /dev/x, units: {0: {s: x}}}\n", "lines.a.units unit: expected a whole number in 1..247"},
      {"unit 248",          "lines:\n  a: {port: /dev/x, units: {248: {s: x}}}\n", "expected a whole number in 1..247, not '248'"},
      {"label taken",       "lines:\n  a: {port: /dev/x, units: {1: {port: x}}}\n", "the label 'port' is set by the exporter itself"},
      {"label reserved",    "lines:\n  a: {port: /dev/x, units: {1: {__x: y}}}\n", "'__x' is not a label name"},
      {"label bad",         "lines:\n  a: {port: /dev/x, units: {1: {2x: y}}}\n", "'2x' is not a label name"},
      {"one port twice",    "lines:\n  a: {port: /dev/x}\n  b: {port: /dev/x}\n", "lines.b: the port /dev/x is already the line 'a'"},
  };
  // clang-format on
  for (const BadConfig& c : cases) {
    // Adds the case name to a failure, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    ExporterConfig config;
    // Put in before parsing, so a parser that cleared the caller's configuration before it met the
    // error would be caught.
    config.lines["kept"] = LineConfig{"kept", "/dev/kept", 1, 1, {}};
    std::string error;
    EXPECT_FALSE(ParseExporterConfig(c.text, "x.yml", config, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused file leaves what was there.
    EXPECT_EQ(config.lines.count("kept"), 1u);
  }
}

// The message must name the option that chose the path, so the user knows which setting to
// correct.
TEST(ExporterConfig, AMissingFileNamesTheOption) {
  ExporterConfig config;
  std::string error;
  EXPECT_FALSE(LoadExporterConfig("/nonexistent/orna_exporter.yml", config, error));
  EXPECT_NE(error.find("--config.file"), std::string::npos) << error;
}

TEST(ExporterOptions, ReadsBothSpellingsAndRefusesTheRest) {
  ExporterOptions options;
  std::string error;
  // A value may follow as the next argument or be joined with '='; --config.check takes none and
  // simply turns its setting on.
  ASSERT_TRUE(ParseExporterOptions({"--config.file", "a.yml", "--web.listen-address=:9999",
                                    "--timeout-offset", "0.25", "--config.check"},
                                   options, error))
      << error;
  EXPECT_EQ(options.configFile, "a.yml");
  EXPECT_EQ(options.listenAddress, ":9999");
  // 0.25 has an exact binary form, so comparing for equality holds.
  EXPECT_EQ(options.timeoutOffsetSeconds, 0.25);
  EXPECT_TRUE(options.checkConfig);
  // Read from a fresh object, because the parse above replaced the default in options.
  EXPECT_EQ(ExporterOptions{}.listenAddress, ":9734");
  // Refused in turn: a negative offset, one that is not a number, an option whose value is absent,
  // one whose value is empty after '=', and an unknown option.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--timeout-offset", "-1"},
                                             {"--timeout-offset", "x"},
                                             {"--config.file"},
                                             {"--web.listen-address="},
                                             {"--verbose"}}) {
    ExporterOptions ignored;
    EXPECT_FALSE(ParseExporterOptions(bad, ignored, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orna::exporter
