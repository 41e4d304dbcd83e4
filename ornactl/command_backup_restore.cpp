// backup and restore: the switch's settings to a file and back, the file
// being the same record the configurator's Save As and Download use.
#include <cstdio>
#include <optional>
#include <string>

#include "image/register_map.h"
#include "image/register_rules.h"
#include "ornactl/commands.h"
#include "ornactl/configuration.h"
#include "ornactl/exit_codes.h"
#include "ornactl/file_target.h"
#include "ornactl/json_writer.h"
#include "ornactl/read_back.h"
#include "settings/settings_table.h"

namespace orna::ctl {
namespace {

// Copies a switch's settings into a file and writes such a file back into a switch. Backup checks
// the target, connects, reads the settings into a record and saves that. Restore goes the other
// way: load the record, connect, compare model codes, write all blocks, read them back, compare,
// and save to non-volatile memory only when asked and when nothing differs. The order matters,
// because the messages on failure or stop state how far the switch has been changed. The line
// object carries the switch's image and the values read back between the steps.
constexpr std::uint16_t kSaveCommand = 1;

std::string ModelName(int modelCode) { return std::string(settings::ModelName(modelCode)); }

// A code without a name still gives a usable text: "an unknown model (model code 7)" if 7 has no
// name.
std::string ModelWithCode(int modelCode) {
  const std::string name = ModelName(modelCode);
  return (name.empty() ? "an unknown model" : name) + " (model code " + std::to_string(modelCode) +
         ")";
}

// Counts values, not blocks: blocks of 16 and 4 values give 20.
int CountRegisters(const std::vector<RegisterBlock>& blocks) {
  int count = 0;
  for (const RegisterBlock& block : blocks) count += static_cast<int>(block.values.size());
  return count;
}

// Both ends are inclusive, hence the minus one: first 1 with 16 values gives "1-16". The block
// must hold at least one value, or the end would come out below the start.
std::string BlockRange(const RegisterBlock& block) {
  return std::to_string(block.first) + "-" +
         std::to_string(block.first + static_cast<int>(block.values.size()) - 1);
}

// "1 of 3 blocks of F.onc confirmed (registers 1-16)".
std::string BlocksDone(const std::vector<RegisterBlock>& blocks, std::size_t done,
                       const std::string& path) {
  std::string text = std::to_string(done) + " of " + std::to_string(blocks.size()) + " blocks of " +
                     path + " confirmed";
  // With nothing confirmed the range list is left out, so the text ends at "0 of 3 blocks of F.onc
  // confirmed".
  if (done > 0) {
    text += " (registers ";
    // Blocks are written in list order, so the first `done` entries are exactly the confirmed
    // ones.
    for (std::size_t i = 0; i < done; ++i) text += (i ? ", " : "") + BlockRange(blocks[i]);
    text += ")";
  }
  return text;
}

// Every block of the file written, then read back; the exit code when that
// is cut short. A write whose answer was lost may have been carried out:
// from the first write on, the switch may hold a mix of old and new
// settings, and the message says so, whether a failure or a stop ends it.
std::optional<int> WriteAndReadBack(const CommandEnv& env, SwitchLine& line,
                                    const std::vector<RegisterBlock>& blocks,
                                    const std::string& path) {
  const std::string mixed =
      "the switch may now hold part of " + path + " and part of its old settings";
  for (std::size_t done = 0; done < blocks.size(); ++done) {
    // Checked before each block, so a stop falls between writes where possible. With `done` at 0
    // no write has been issued yet, and "nothing written" is certain.
    if (env.Stopped()) {
      if (done == 0) return env.ReportStop("before the first write; nothing written");
      return env.ReportStop("after " + BlocksDone(blocks, done, path) + "; " + mixed +
                            "; not saved");
    }
    Outcome failed = line.WriteBlock(blocks[done].first, blocks[done].values);
    if (failed && failed->stopped) {
      // Only a first write that never went out leaves the switch untouched. Once it was sent, a
      // missing confirmation doesn't prove that the registers kept their old values.
      if (done == 0 && !failed->sent)
        return env.ReportStop("before the first write; nothing written");
      return env.ReportStop("after " + BlocksDone(blocks, done, path) + "; registers " +
                            BlockRange(blocks[done]) + " were sent but not confirmed; " + mixed +
                            "; not saved");
    }
    if (failed) {
      // The state of the switch goes in front of the original cause; the exit code in the failure
      // is left as it was.
      failed->message = mixed + " (" + BlocksDone(blocks, done, path) + "): " + failed->message;
      return env.Report(*failed);
    }
  }
  // Reading starts only after the last block is confirmed. The values aren't judged here:
  // RunRestore takes them from line.Received() and compares them.
  for (const RegisterBlock& block : blocks) {
    Outcome failed = line.Read(block.first, static_cast<int>(block.values.size()));
    // A read that fails while a stop is pending counts as the stop, not as a line fault. A stop
    // without a failed read doesn't end this loop; RunRestore checks again before saving.
    if (failed && (failed->stopped || env.Stopped())) {
      return env.ReportStop("after all " + std::to_string(blocks.size()) + " blocks of " + path +
                            " were confirmed, before they were read back; not saved");
    }
    if (failed) {
      failed->message = "all " + std::to_string(blocks.size()) + " blocks of " + path +
                        " were written, but not read back: " + failed->message;
      return env.Report(*failed);
    }
  }
  // No exit code means that the caller may go on to compare.
  return std::nullopt;
}

// The prefix tells the user that the settings did reach the switch and only the save failed. For a
// stop, RunRestore uses its own text instead of this message.
Outcome SaveSettings(SwitchLine& line) {
  Outcome failed = line.WriteOne(kRegSaveNvm, kSaveCommand);
  if (failed) {
    failed->message = "the settings were written and read back, but not saved: " + failed->message;
  }
  return failed;
}

// Adds to an object the caller has already opened. The array is written even when empty, so
// readers of the JSON find the key in both cases.
void MismatchesJson(JsonWriter& json, const std::vector<Mismatch>& mismatches) {
  json.BeginArray("mismatches");
  for (const Mismatch& mismatch : mismatches) {
    json.BeginObject()
        .Number("register", mismatch.reg)
        .Number("written", mismatch.written)
        .Number("read", mismatch.read);
    // One register can carry several settings, so its raw values are followed by the named
    // settings that changed with it.
    json.BeginArray("settings");
    for (const Mismatch::Change& change : mismatch.changes) {
      json.BeginObject()
          .String("name", change.name)
          .String("written", change.written)
          .String("read", change.read);
      json.EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray();
}

// What a restore did, whether or not everything read back.
struct Restored {
  // The references borrow RunRestore's locals, so a Restored must not outlive the call it is built
  // for.
  const std::string& path;
  const std::vector<RegisterBlock>& blocks;
  const std::vector<Mismatch>& mismatches;
  // True only after the save write succeeded; false when no save was asked for or when registers
  // differed.
  bool saved;
};

// JSON gets the whole result, mismatches included. Plain text gets either one line per mismatch or
// the success line, never both; the error with the mismatch count comes from RunRestore
// afterwards.
void TellRestored(const CommandEnv& env, const SwitchLine& line, const Restored& restored) {
  const SwitchImage& image = line.Image();
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject()
        .String("file", restored.path)
        .String("model", ModelName(image.ModelCode))
        .Number("model_code", image.ModelCode)
        .String("port", line.Where())
        .Number("unit", image.SlaveAddress)
        .Number("registers_written", CountRegisters(restored.blocks));
    MismatchesJson(json, restored.mismatches);
    json.Bool("saved", restored.saved);
    json.EndObject();
    env.context.out << json.Text();
    return;
  }
  for (const Mismatch& mismatch : restored.mismatches)
    env.context.out << MismatchLine(mismatch) << "\n";
  if (restored.mismatches.empty()) {
    env.context.out << "restored " << restored.path << " into " << ModelName(image.ModelCode)
                    << " at unit " << int{image.SlaveAddress} << " on " << line.Where() << ": "
                    << CountRegisters(restored.blocks) << " registers written and read back; "
                    << (restored.saved ? "saved to non-volatile memory"
                                       : "not saved (--save saves)")
                    << "\n";
  }
}

}  // namespace

// Nothing is saved to the file until the whole read has succeeded, and success is printed only
// after the file is saved.
int RunBackup(const CommandEnv& env) {
  const std::string& path = env.invocation.operands[0];
  // The target first: one that cannot be written costs no time on the line.
  FolderLock lock;
  // The lock object lives until the function returns, so it spans the check, the reading of the
  // switch and the saving of the file.
  if (Outcome failed = lock.Lock(path)) return env.Report(*failed);
  if (Outcome failed = CheckWritableTarget(path)) return env.Report(*failed);
  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  ConfigFileRecord record;
  if (Outcome failed = ReadSwitchSettings(*line, record)) return env.Report(*failed);
  if (Outcome failed = SaveConfigFile(path, record)) return env.Report(*failed);

  const SwitchImage& image = line->Image();
  if (env.invocation.json) {
    JsonWriter json;
    json.BeginObject()
        .String("file", path)
        .String("model", ModelName(image.ModelCode))
        .Number("model_code", image.ModelCode)
        .String("firmware", FirmwareVersionText(image.FirmwareCode))
        .Number("firmware_code", image.FirmwareCode)
        .String("port", line->Where())
        .Number("unit", image.SlaveAddress)
        .Number("bytes", static_cast<long long>(kConfigFileSize))
        .EndObject();
    env.context.out << json.Text();
  } else {
    // The braces turn the unit address into an int, so it prints as a number even if its own type
    // is character-sized.
    env.context.out << "backed up " << ModelName(image.ModelCode) << " at unit "
                    << int{image.SlaveAddress} << " on " << line->Where() << " to " << path << "\n";
  }
  return kExitDone;
}

// Every return before WriteAndReadBack leaves the switch's settings unwritten. After that, a
// zero-mismatch comparison is required for both the save and the success code.
int RunRestore(const CommandEnv& env) {
  const std::string& path = env.invocation.operands[0];
  // The file first: a file that cannot be used costs no time on the line.
  ConfigFileRecord record;
  if (Outcome failed = LoadConfigFile(path, record)) return env.Report(*failed);

  auto line = env.MakeLine();
  if (Outcome failed = env.Connect(*line, true)) return env.Report(*failed);
  const SwitchImage& image = line->Image();
  // As the configurator's Download: only into a switch of the file's model.
  if (record.ModelCode != image.ModelCode) {
    return env.Report({kExitDisagrees, path + " is for " + ModelWithCode(record.ModelCode) +
                                           ", but the switch at unit " +
                                           std::to_string(image.SlaveAddress) + " is " +
                                           ModelWithCode(image.ModelCode) + "; nothing written"});
  }

  // The same list drives the writing, the reading back and the comparison, so all three cover the
  // same registers.
  const std::vector<RegisterBlock> blocks = BlocksToWrite(record);
  if (const auto ended = WriteAndReadBack(env, *line, blocks, path)) return *ended;
  const std::vector<Mismatch> mismatches =
      CompareReadBack(image.ModelCode, blocks, line->Received());

  bool saved = false;
  // Settings that read back differently are never made permanent, even with --save.
  if (mismatches.empty() && env.invocation.save) {
    const std::string done = "after all " + std::to_string(blocks.size()) + " blocks of " + path +
                             " were confirmed and read back";
    // Last chance to stop before the save; the settings are in the switch by now, but not yet in
    // non-volatile memory.
    if (env.Stopped()) return env.ReportStop(done + "; not saved");
    if (Outcome failed = SaveSettings(*line)) {
      if (failed->stopped) {
        return env.ReportStop(done +
                              "; the save was sent but not confirmed: the switch may or "
                              "may not have saved them");
      }
      return env.Report(*failed);
    }
    saved = true;
  }

  // Printed before the mismatch error below, so the details reach the output even when the command
  // ends with a failure code.
  TellRestored(env, *line, Restored{path, blocks, mismatches, saved});
  if (!mismatches.empty()) {
    const std::size_t n = mismatches.size();
    // One mismatch gives "1 register reads back differently", two give "2 registers read". "not
    // saved" is added only if a save was asked for.
    return env.Report({kExitDisagrees, std::to_string(n) +
                                           (n == 1 ? " register reads" : " registers read") +
                                           " back differently from " + path +
                                           (env.invocation.save ? "; not saved" : "")});
  }
  return kExitDone;
}

}  // namespace orna::ctl
