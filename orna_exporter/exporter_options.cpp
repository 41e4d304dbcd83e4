/*
 * Reads the command line into ExporterOptions and holds the help text. ParseExporterOptions walks
 * the arguments from left to right: flags are set directly, while options with a value are looked
 * up in the ValueOptions table, whose store function checks and saves the value. It stops at the
 * first bad argument, with those before it already stored; of a repeated option the last value
 * counts.
 */
#include "orna_exporter/exporter_options.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace orna::exporter {
namespace {

// The error text for --timeout-offset spells this limit out as "0..60"; change both together.
constexpr double kLongestOffsetSeconds = 60;

bool ParseOffset(const std::string& text, double& seconds) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text leaves `end` on the terminator just as a full parse does, so it needs its own test.
  // "0.5s" stops at the 's', and "nan" and "inf" are numbers to strtod, hence isfinite.
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 ||
      value > kLongestOffsetSeconds) {
    return false;
  }
  seconds = value;
  return true;
}

// `store` returns false to refuse a value. It may leave the error empty, and the caller then fills
// in a general one.
struct ValueOption {
  std::string_view name;
  std::function<bool(const std::string&, ExporterOptions&, std::string&)> store;
};

const std::vector<ValueOption>& ValueOptions() {
  static const std::vector<ValueOption> table = {
      {"--config.file",
       [](const std::string& v, ExporterOptions& o, std::string&) {
         o.configFile = v;
         return !v.empty();
       }},
      {"--web.listen-address",
       [](const std::string& v, ExporterOptions& o, std::string&) {
         o.listenAddress = v;
         return !v.empty();
       }},
      {"--timeout-offset",
       [](const std::string& v, ExporterOptions& o, std::string& error) {
         if (ParseOffset(v, o.timeoutOffsetSeconds)) return true;
         error = "--timeout-offset expects seconds in 0..60, e.g. 0.5, not '" + v + "'";
         return false;
       }},
  };
  return table;
}

}  // namespace

bool ParseExporterOptions(const std::vector<std::string>& args, ExporterOptions& options,
                          std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Flags are compared with the whole argument, so "--help=1" is not one and ends as an unknown
    // option.
    if (arg == "--config.check") {
      options.checkConfig = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Split at the first '=': "--config.file=a=b" gives the value "a=b". Without a '=', `equals`
    // is npos and the name is the whole argument.
    const std::string name = arg.substr(0, equals);
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : ValueOptions()) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      error = "unknown option '" + arg + "'; see orna_exporter --help";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Moves the loop past the value, so it is not read as an option even if it starts with "--".
      value = args[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
    if (!option->store(value, options, error)) {
      // Covers an empty value, as in "--config.file=". The test relies on the caller passing in an
      // empty `error`; older text there would be reported instead.
      if (error.empty()) error = name + " needs a value";
      return false;
    }
  }
  return true;
}

// The two text defaults come from their constants, but the 0.5 is written out and must follow
// timeoutOffsetSeconds by hand.
std::string ExporterUsage() {
  return std::string(
             "Usage: orna_exporter [options]\n"
             "Probes ORNA switches on the serial lines of its configuration for Prometheus\n"
             "(GET /probe?target=LINE&unit=N); reads registers, never writes one.\n\n"
             "  --config.file PATH          the configuration (default ") +
         kDefaultConfigFile +
         ")\n"
         "  --web.listen-address ADDR   where to listen (default " +
         kDefaultListenAddress +
         ")\n"
         "  --timeout-offset SECONDS    taken off the scrape timeout Prometheus sends\n"
         "                              (default 0.5)\n"
         "  --config.check              check the configuration file and exit\n"
         "  --version                   print the version and exit\n"
         "  --help                      print this help and exit\n\n"
         "SIGHUP or POST /-/reload reads the configuration again; a bad file is refused\n"
         "and the running configuration kept.\n";
}

}  // namespace orna::exporter
