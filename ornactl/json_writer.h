#pragma once
// A small writer of one-line JSON: objects and arrays nested in the order
// written, so each command's output has one fixed shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orna::ctl {

class JsonWriter {
 public:
  JsonWriter& BeginObject(std::string_view key = {});
  JsonWriter& EndObject();
  JsonWriter& BeginArray(std::string_view key = {});
  JsonWriter& EndArray();

  // A key is given inside an object and left empty inside an array.
  JsonWriter& String(std::string_view key, std::string_view value);
  JsonWriter& Number(std::string_view key, long long value);
  JsonWriter& Bool(std::string_view key, bool value);
  JsonWriter& Null(std::string_view key);
  JsonWriter& OptionalNumber(std::string_view key, std::optional<long long> value);

  // The text written so far, with a newline once everything is closed.
  std::string Text() const;

  static std::string Quote(std::string_view text);

 private:
  void Key(std::string_view key);

  std::string text_;
  std::vector<bool> first_;  // per open level: nothing written in it yet
};

}  // namespace orna::ctl
