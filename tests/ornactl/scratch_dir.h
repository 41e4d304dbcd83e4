#pragma once
// A fresh folder per test for configuration files, removed afterwards: the
// configuration-file tests' folder, with its byte helpers at hand.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/config_file_temp_dir.h"

namespace orna::ctl::testing {

class ScratchDir : public orna::testing::TempDir {
 public:
  static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    orna::testing::WriteBytes(path, bytes);
  }
  static std::vector<std::uint8_t> Read(const std::string& path) {
    return orna::testing::ReadBytes(path);
  }
};

}  // namespace orna::ctl::testing
