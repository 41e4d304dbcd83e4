#pragma once
// Columns for people: each padded to its widest cell, the last one not.
// A row of one cell is a heading; it spans the columns and sets no width.

#include <string>
#include <vector>

namespace orna::ctl {

class TextTable {
 public:
  void Row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  std::string Text() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace orna::ctl
