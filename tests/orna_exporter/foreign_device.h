#pragma once
// A device on a pseudo-terminal that answers every read like a Modbus
// slave but is no ORNA switch: its identification letters read "XYZW".

#include <atomic>
#include <string>
#include <thread>

namespace orna::testing {

class ForeignDevice {
 public:
  ForeignDevice();
  ~ForeignDevice();
  ForeignDevice(const ForeignDevice&) = delete;
  ForeignDevice& operator=(const ForeignDevice&) = delete;

  const std::string& Path() const { return path_; }

 private:
  void Serve();

  int master_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orna::testing
