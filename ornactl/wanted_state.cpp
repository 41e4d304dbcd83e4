/*
 * Turns YAML or JSON text into a wanted state and writes a switch's registers out as text of the
 * same form. ReadWantedText fetches the text, ParseWantedState checks its shape and gathers
 * NAME=VALUE assignments, and WantedStateText produces a commented map. Setting names and values
 * are not checked against the settings table while parsing.
 */
#include "ornactl/wanted_state.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

constexpr std::string_view kModelKey = "model";
constexpr std::string_view kSaveKey = "save";
// Where the dialogs' words start on a line of WantedStateText.
constexpr std::size_t kCommentColumn = 36;

std::string LineOf(const YAML::Mark& mark) {
  return mark.is_null() ? std::string() : "line " + std::to_string(mark.line + 1) + ": ";
}

bool ReadStream(std::istream& stream, const std::string& name, std::string& text,
                std::string& error) {
  text.assign(std::istreambuf_iterator<char>(stream), {});
  if (stream.bad()) {
    error = "cannot read " + name;
    return false;
  }
  // A text of exactly kMaxWantedBytes still passes.
  if (text.size() > kMaxWantedBytes) {
    error = name + " is longer than " + std::to_string(kMaxWantedBytes) +
            " bytes; that is no wanted state";
    return false;
  }
  return true;
}

// One entry of the map: the model, save, or a setting.
bool TakeEntry(const YAML::Node& key, const YAML::Node& value, WantedState& out,
               std::string& error) {
  // Errors in the value are also reported at the key's line, where the entry starts.
  const std::string at = LineOf(key.Mark());
  if (!key.IsScalar() || key.Scalar().empty()) {
    error = at + "a key is not a setting name";
    return false;
  }
  const std::string& name = key.Scalar();
  if (!value.IsScalar()) {
    error = at + name +
            (value.IsNull() ? " has no value"
                            : " takes one word or number, not a " +
                                  std::string(value.IsMap() ? "map" : "list"));
    return false;
  }
  const std::string& word = value.Scalar();
  if (name == kModelKey) {
    out.model = word;
  } else if (name == kSaveKey) {
    // Compares the written word, not a YAML boolean, so "yes" and "True" are refused.
    if (word != "true" && word != "false") {
      error = at + "save takes true or false, not '" + word + "'";
      return false;
    }
    // Assignments are joined with '=', so a name containing one would blur where the name ends:
    // "a=b" with value c would become "a=b=c".
    out.save = word == "true";
  } else if (name.find('=') != std::string::npos) {
    error = at + "'" + name + "' is not a setting name";
    return false;
  } else {
    // port3.speed: 100-full becomes "port3.speed=100-full".
    out.assignments.push_back(name + "=" + word);
  }
  return true;
}

// A word as a plain YAML scalar where it can be one, else quoted.
std::string YamlWord(const std::string& word) {
  // An empty word is not plain: without quotes it would be read back as a missing value, which
  // TakeEntry refuses.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  });
  if (plain) return word;
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string WithComment(std::string line, std::string_view comment) {
  // Pads to the comment column, or by two spaces when the line is too long for it: 20 characters
  // grow to 36, and 40 to 42. Taking the larger value keeps resize from cutting the line.
  line.resize(std::max(line.size() + 2, kCommentColumn), ' ');
  return line.append("# ").append(comment).append("\n");
}

// A comment of one line whatever it quotes.
std::string OneLine(std::string text) {
  // A line break in the text would end the comment, and the rest would be read as YAML.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

bool ReadWantedText(const std::string& path, std::istream* in, std::string& text,
                    std::string& error) {
  if (path == "-") {
    if (in == nullptr) {
      error = "no standard input to read the wanted state from";
      return false;
    }
    return ReadStream(*in, "standard input", text, error);
  }
  std::error_code ignored;
  // Asked before opening, because a folder can open as a stream and fail only when read. The
  // error_code form does not throw; a path that cannot be examined goes on to the open below,
  // which reports it.
  if (std::filesystem::is_directory(path, ignored)) {
    error = path + " is a folder, not a wanted-state file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  return ReadStream(file, path, text, error);
}

bool ParseWantedState(std::string_view text, WantedState& out, std::string& error) {
  std::vector<YAML::Node> documents;
  try {
    // Loads every document, so that a second one is refused below rather than silently ignored.
    documents = YAML::LoadAll(std::string(text));
  } catch (const YAML::Exception& e) {
    error = "not YAML or JSON: " + LineOf(e.mark) + e.msg;
    return false;
  }
  if (documents.size() > 1) {
    error = "holds " + std::to_string(documents.size()) +
            " YAML documents; one map of NAME: VALUE is expected";
    return false;
  }
  // Empty text gives no document, while a lone "~" gives one that is null; both name no settings.
  if (documents.empty() || documents[0].IsNull()) {
    error = "is empty; it names no settings";
    return false;
  }
  const YAML::Node& root = documents[0];
  if (!root.IsMap()) {
    error = LineOf(root.Mark()) + "expected a map of NAME: VALUE, such as port3.speed: 100-full";
    return false;
  }
  // Filled apart from `out`, which is assigned only once every entry has passed, so a failed parse
  // leaves the caller's state as it was.
  WantedState state;
  std::set<std::string> seen;
  for (const auto& entry : root) {
    // The map is walked entry by entry, so a repeated key shows up here. Keys that are not scalars
    // skip this test and are refused by TakeEntry.
    if (entry.first.IsScalar() && !seen.insert(entry.first.Scalar()).second) {
      error = LineOf(entry.first.Mark()) + entry.first.Scalar() + " is given twice";
      return false;
    }
    if (!TakeEntry(entry.first, entry.second, state, error)) return false;
  }
  out = std::move(state);
  return true;
}

std::string WantedStateText(int modelCode, const settings::RegisterValues& registers,
                            const std::string& heading) {
  std::string text = "# " + OneLine(heading) + "\n";
  text += std::string(kModelKey) + ": " + std::string(settings::ModelName(modelCode)) + "\n";
  std::string_view dialog;
  for (const settings::Setting& setting : settings::SettingsTable(modelCode)) {
    // A heading is written whenever the dialog differs from the previous setting's, so settings of
    // one dialog must stand together in the table to share a single heading.
    if (setting.dialog != dialog) {
      dialog = setting.dialog;
      text.append("\n# ").append(dialog).append("\n");
    }
    const settings::Reading reading =
        settings::ReadSetting(setting, settings::RegisterOf(registers, setting.reg));
    const std::string line = setting.name + ": " + YamlWord(reading.word);
    const std::string words = setting.label + ": " + reading.text;
    // A line starting with "# " is a comment to the parser, so these settings are shown but not
    // set when the text is read back. Fixed is tested first: a fixed setting with unknown bits
    // must not ask for a word.
    if (setting.fixed) {
      text += WithComment("# " + line, words + " (fixed, cannot be set)");
    } else if (!reading.known) {
      text += WithComment("# " + line, words + " (no word stands for these bits; give one)");
    } else if (setting.reg == settings::kAddressRegister) {
      // Left active, this line would make the address part of the wanted state, and applying the
      // text could move a switch to another unit.
      text += WithComment("# " + line, words + " (uncomment to move the switch there)");
    } else {
      text += WithComment(line, words);
    }
  }
  return text;
}

}  // namespace orna::ctl
