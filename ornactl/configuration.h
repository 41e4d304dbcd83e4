#pragma once
// Configurations as ornactl meets them: a .onc file, or the settings read
// from the switch into the same 74-byte record Save As writes.

#include <string>

#include "config_file/config_file.h"
#include "config_file/config_file_io.h"
#include "ornactl/switch_line.h"
#include "settings/settings_compare.h"

namespace orna::ctl {

// Reads and checks a configuration file: present, a regular file, exactly
// 74 bytes, the header, and a model code of an ORNA switch.
Outcome LoadConfigFile(const std::string& path, ConfigFileRecord& record);
// Writes the record atomically; an existing file is replaced only whole.
Outcome SaveConfigFile(const std::string& path, const ConfigFileRecord& record);

// Reads the settings blocks from an identified switch of a known model.
Outcome ReadSwitchSettings(SwitchLine& line, ConfigFileRecord& record);

// The registers of a record, and its address as the address setting.
settings::Configuration ConfigurationOf(const ConfigFileRecord& record);

// Puts registers of kSettingsRegisters and the address back into a record;
// registers absent from `registers` are left as the record has them.
void StoreConfiguration(const settings::RegisterValues& registers, ConfigFileRecord& record);

// The three blocks a restore writes, in order, as a download writes them.
struct RegisterBlock {
  int first = 0;
  std::vector<std::uint16_t> values;
};
std::vector<RegisterBlock> BlocksToWrite(const ConfigFileRecord& record);

}  // namespace orna::ctl
