// The 74-byte configuration record: Decode, then ApplyToImage, FromImage
// and Encode. Bytes past the record set what the image held before the
// file was opened (what Open must leave alone).
//
// - Decode takes exactly the bytes that start with the magic text and its
//   zero byte and are at least a record long;
// - a record that decodes re-encodes byte for byte;
// - Open puts the record's settings into the image and keeps the switch's
//   own fields (model, firmware, live status, identification, dialogs'
//   working copies); the guard words around the image stay untouched;
// - Save As of what was opened gives the record back, but for the model
//   and firmware codes (the image's) and the relay word (settings bits only).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "config_file/config_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/guarded.h"
#include "image/register_map.h"

namespace {

using namespace orna;
using namespace orna::fuzz;

bool StartsWithMagic(std::span<const std::uint8_t> bytes) {
  constexpr char kMagic[] = "ORNA Config File";  // with its zero byte
  return bytes.size() >= sizeof kMagic && std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin());
}

void FillImage(SwitchImage& image, FuzzedDataProvider& in) {
  image.ModelCode = in.ConsumeIntegral<std::uint8_t>();
  image.FirmwareCode = in.ConsumeIntegral<std::uint8_t>();
  image.SwitchIdentified = in.ConsumeIntegral<std::uint8_t>();
  image.RequestedSlaveAddress = in.ConsumeIntegral<std::int32_t>();
  image.TrunkStatus = in.ConsumeIntegral<std::uint16_t>();
  image.RelayStatus = in.ConsumeIntegral<std::uint16_t>();
  for (auto& word : image.PortStatus) word = in.ConsumeIntegral<std::uint16_t>();
  for (auto& choice : image.PortSpeedDuplexEdit) choice = in.ConsumeIntegral<std::uint8_t>();
  image.QosConfigEdit = in.ConsumeIntegral<std::uint16_t>();
  image.AdvancedConfigEdit = in.ConsumeIntegral<std::uint16_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<ConfigFileRecord> record = Decode(bytes);
  FUZZ_CHECK(record.has_value() == (size >= kConfigFileSize && StartsWithMagic(bytes)),
             "Decode took a record it should refuse, or refused a good one");
  if (!record) return 0;

  const ConfigFileBytes encoded = Encode(*record);
  FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes.begin()),
             "a record that decodes does not re-encode byte for byte");

  FuzzedDataProvider rest(data + kConfigFileSize, size - kConfigFileSize);
  Guarded<SwitchImage> image;
  FillImage(image.value, rest);
  const SwitchImage before = image.value;

  ApplyToImage(*record, image.value);
  const SwitchImage& opened = image.value;
  FUZZ_CHECK(image.Intact(), "the guard words around the image were overwritten");
  FUZZ_CHECK(opened.ModelCode == before.ModelCode && opened.FirmwareCode == before.FirmwareCode &&
                 opened.PortStatus == before.PortStatus &&
                 opened.TrunkStatus == before.TrunkStatus &&
                 opened.RelayStatus == before.RelayStatus &&
                 opened.SwitchIdentified == before.SwitchIdentified &&
                 opened.RequestedSlaveAddress == before.RequestedSlaveAddress &&
                 opened.PortSpeedDuplexEdit == before.PortSpeedDuplexEdit &&
                 opened.QosConfigEdit == before.QosConfigEdit &&
                 opened.AdvancedConfigEdit == before.AdvancedConfigEdit,
             "opening a file changed what the switch itself reported");
  FUZZ_CHECK(opened.PortConfig == record->PortConfig && opened.QosConfig == record->QosConfig &&
                 opened.AdvancedConfig == record->AdvancedConfig &&
                 opened.RelayControl == record->RelayControl &&
                 opened.RelayActivationTime == record->RelayActivationTime &&
                 opened.SlaveAddress == record->SlaveAddress,
             "opening a file did not put its settings into the image");
  for (std::size_t port = 0; port < opened.PortSpeedDuplex.size(); ++port) {
    FUZZ_CHECK(opened.PortSpeedDuplex[port] <= 4, "a speed and duplex choice outside its list");
    FUZZ_CHECK(opened.PortFlowControl[port] <= 1, "a flow-control flag that is neither 0 nor 1");
    FUZZ_CHECK(opened.PortMonitorChoice[port] <= 3, "a port monitoring choice outside its list");
  }

  ConfigFileRecord expected = *record;
  expected.ModelCode = before.ModelCode;
  expected.FirmwareCode = before.FirmwareCode;
  expected.RelayControl = record->RelayControl & kRelaySettingsBits;
  const ConfigFileRecord saved = FromImage(opened, record->reserved);
  FUZZ_CHECK(saved == expected, "Save As of an opened file does not give its record back");
  const std::optional<ConfigFileRecord> reread = Decode(Encode(saved));
  FUZZ_CHECK(reread && *reread == saved, "a saved record does not read back as saved");
  return 0;
}
