/*
 * Holds the fixed table that ties each command to its operand count, its behaviour on a stop
 * signal, its Run function, its usage line and its help text. The rows can be had as a whole, by
 * the name a user types or by enum value, and the three ways lead to the same objects. The code
 * here calls no Run function; a caller takes the pointer from the row and passes it the
 * environment. The operand counts matter to those functions: RunDiff reads operands[0] and
 * operands[1] without a test, so its row must keep the count at 2.
 */
#include "ornactl/command_table.h"

#include "ornactl/commands.h"

namespace orna::ctl {
namespace {

// How a stop signal (SIGINT, SIGTERM) ends a command: one that changes the
// switch stops between two transactions, never in the middle of one.
constexpr bool kChangesSwitch = true;
// For commands that can be ended wherever they are, such as show, which only reads a file.
// RunSignal has this value too although it writes to the switch: it listens for the stop itself
// through StopRequest::Listening and returns the switch to normal operation before it ends. A new
// command that sends several writes, as RunSet does, needs kChangesSwitch, so that it gets to its
// own stop checks and can say which writes were confirmed.
constexpr bool kStopsAtOnce = false;

// One row per command: adding a command is a row here and its Run function.
constexpr CommandInfo kCommands[] = {
    {Command::Identify, "identify", 0, kStopsAtOnce, RunIdentify, "identify",
     "Identifies the switch: model, firmware and the unit address it answers at.\n"},
    {Command::Status, "status", 0, kStopsAtOnce, RunStatus, "status",
     "Reads the live status: each port's link, speed, duplex, signal code and fault;\n"
     "the active trunk groups; the fault relay and the fault condition.\n"},
    {Command::Backup, "backup", 1, kStopsAtOnce, RunBackup, "backup FILE.onc",
     "Reads the switch's settings and writes them to FILE.onc, the same 74-byte\n"
     "record as the configurator's Save As. The file is replaced only once the\n"
     "new one is complete; FILE must end in .onc.\n"},
    {Command::Restore, "restore", 1, kChangesSwitch, RunRestore, "restore FILE.onc [--save]",
     "Writes the settings of FILE.onc into the switch, reads them back and\n"
     "compares. A file of the other model is refused before anything is written.\n"
     "Every register that reads back differently is named, and the exit code is 1.\n"
     "The switch's Modbus address is not changed. Without --save the settings are\n"
     "lost when the switch is powered off; with --save they are then saved to its\n"
     "non-volatile memory (not after a mismatch) and the acknowledgement checked.\n"},
    {Command::Show, "show", 1, kStopsAtOnce, RunShow, "show FILE.onc [--format yaml]",
     "Shows the settings in FILE.onc by name, with the words the dialogs use.\n"
     "Needs no switch. With --format yaml, FILE.onc or the word 'switch' (read live)\n"
     "is written as a wanted state for 'apply', the address left as a comment.\n"},
    {Command::Diff, "diff", 2, kStopsAtOnce, RunDiff, "diff A B",
     "Compares two configurations; A and B are each a .onc file or the word\n"
     "'switch' (read live). Prints each setting that differs with both values;\n"
     "exit code 0 when they are equal, 1 when they differ.\n"},
    {Command::Ports, "ports", 0, kStopsAtOnce, RunPorts, "ports",
     "Lists the serial ports found on this machine: /dev/serial/by-id names with\n"
     "the device each leads to and the USB vendor and product where known, then\n"
     "USB serial devices without such a name (ttyUSB, ttyACM) and built-in ports\n"
     "that have a UART. Any path listed may be given to -p. Needs no switch;\n"
     "prints nothing when no port is found.\n"},
    {Command::Watch, "watch", 0, kStopsAtOnce, RunWatch, "watch [--interval MS]",
     "Shows the live status until Ctrl-C, refreshed every MS milliseconds (default\n"
     "1000; at most as fast as the line allows), in place on a terminal; with --json\n"
     "one line per poll. Says on standard error when the switch stops answering and\n"
     "when it answers again; a port that goes away is opened again once it is back.\n"},
    {Command::Signal, "signal", 0, kStopsAtOnce, RunSignal, "signal [--seconds N] [--yes]",
     "Twisted-pair signal strength per port, as bars and signal codes. The switch is\n"
     "put into offline mode, where it forwards no Ethernet traffic, and always back\n"
     "into normal operation afterwards: at the end, after an error, on Ctrl-C or\n"
     "SIGTERM; a switch that does not confirm that is reported. Asks first unless\n"
     "--yes. One reading, or one every 750 ms for N seconds.\n"},
    {Command::Scan, "scan", 0, kStopsAtOnce, RunScan, "scan [--units FIRST-LAST]",
     "Finds every switch on a multi-drop line by asking each unit in turn (default\n"
     "1-247; never unit 0, which all would answer at once): unit, model, firmware.\n"
     "A unit that stays silent costs the 250 ms the configurator gives every reply\n"
     "(less with --timeout); exit code 4 when none answered.\n"},
    {Command::Set, "set", kOneOrMore, kChangesSwitch, RunSet, "set TARGET NAME=VALUE...",
     "Changes settings by name in a .onc file or in the switch.\n"
     "NAME and VALUE are the words 'show' prints. TARGET is a .onc file, edited in\n"
     "place (the file is either wholly the old or wholly the new record), or the\n"
     "word 'switch': each settings dialog whose registers change sends its write,\n"
     "as the configurator's dialog does, the acknowledgement is checked and the\n"
     "registers are read back. A name the model does not have, a value out of\n"
     "range or a fixed port is refused (exit code 2) before anything is written.\n"
     "'address' moves the switch to a new unit address; ornactl follows it there.\n"
     "--save then saves the settings to the switch's non-volatile memory.\n"
     "'ornactl set --list MODEL' (ORNA16 or ORNA12) lists every name and value.\n"},
    {Command::Apply, "apply", 2, kChangesSwitch, RunApply, "apply TARGET WANTED [--check] [--diff]",
     "Brings TARGET (the word 'switch' or a .onc file) to the settings WANTED names.\n"
     "WANTED is a YAML or JSON file ('-' for standard input) of NAME: VALUE in the\n"
     "words of 'set' and 'show', optionally 'model: ORNA16' (another model is refused,\n"
     "exit code 1) and 'save: true'; 'show FILE.onc --format yaml' writes one.\n"
     "Everything is checked before anything is written (exit code 2); settings not\n"
     "named are left alone; only what differs is written, as 'set' writes it, and\n"
     "saved (save: true) only when something was. --check reads and compares and\n"
     "writes nothing; --diff shows the change as a unified diff in the dialogs' words.\n"},
    {Command::Save, "save", 0, kChangesSwitch, RunSave, "save",
     "Saves the switch's settings to its non-volatile memory.\n"
     "The same write of register 154 as Save Settings to Non-Volatile Memory;\n"
     "the acknowledgement is checked.\n"},
    {Command::FactoryDefaults, "factory-defaults", 0, kChangesSwitch, RunFactoryDefaults,
     "factory-defaults --yes",
     "Puts the factory settings into the switch; refused without --yes.\n"
     "The same write of register 155 as Factory Defaults. Every setting is lost.\n"},
    {Command::ClearFaults, "clear-faults", 0, kChangesSwitch, RunClearFaults, "clear-faults",
     "Clears the latched port faults, as the Clear Faults button does.\n"
     "Register 132 is written with its settings and the clear-faults bit.\n"},
    {Command::ResetRelay, "reset-relay", 0, kChangesSwitch, RunResetRelay, "reset-relay",
     "Resets the fault relay, as the Reset Relay button does.\n"
     "Only a switch whose relay is reset manually takes it; otherwise nothing is\n"
     "written (exit code 1).\n"},
    {Command::Monitoring, "monitoring", 1, kChangesSwitch, RunMonitoring, "monitoring on|off",
     "Turns port monitoring on or off, as the main window's buttons do.\n"
     "Register 132 is written with its other settings kept.\n"},
};

}  // namespace

// Returns a view of the table, not a copy. The array lasts as long as the program, so the span and
// pointers to its rows may be kept. The rows come in the order they are written above, so moving
// one changes what a caller that walks the span sees.
std::span<const CommandInfo> Commands() { return kCommands; }

// Compares the text whole and with its case: "diff" finds its row, "Diff" and "dif" give nullptr.
// An unknown name is an ordinary result here and is not reported, so the caller has to test the
// pointer before using it. Were two rows to share a name, the first would win and the second could
// not be reached by name.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& info : kCommands) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

// Searches by the command field and not by position, so the rows need not follow the order of the
// enum. Command::Diff, for example, gives the row with two operands and RunDiff. An enum value
// without a row gives nullptr, which is what a caller gets when a Command is added without its
// row.
const CommandInfo* InfoOf(Command command) {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return &info;
  }
  return nullptr;
}

}  // namespace orna::ctl
