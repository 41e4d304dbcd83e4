/*
 * Builds JSON by appending to one string, with no tree kept in between. Values and opening
 * brackets go through Key, which adds the comma and the quoted key; the first_ stack tells it
 * whether a comma is due. Begin and End calls must pair up, since End pops that stack without
 * looking.
 */
#include "ornactl/json_writer.h"

#include <cstdio>

namespace orna::ctl {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`; 0
// when it is not one (a stray byte, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text) {
  // `text` must hold at least one byte. The cast keeps bytes from 0x80 up from comparing as
  // negative where char is signed.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range narrows: E0 80 would be overlong, ED A0 would begin a
    // surrogate, and F4 90 would lie beyond U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonWriter::Quote(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Text that is not UTF-8 (a file name in another encoding) would make
      // the whole line unreadable as JSON: each such byte becomes U+FFFD.
      const std::size_t length = Utf8Length(text.substr(i));
      if (length == 0) {
        // Only this byte is consumed; the next is judged afresh, so a cut-off E2 82 yields two
        // replacements.
        quoted += "\\ufffd";
      } else {
        quoted += text.substr(i, length);
        // The loop's own ++i adds the last step: for a three-byte sequence i moves by 2 here.
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          // The escape takes six characters and a terminator, so eight bytes suffice.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

void JsonWriter::Key(std::string_view key) {
  if (!first_.empty()) {
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
  if (!key.empty()) text_ += Quote(key) + ':';
}

JsonWriter& JsonWriter::BeginObject(std::string_view key) {
  Key(key);
  text_ += '{';
  // Pushed after Key has run, so the comma is judged by the enclosing level and the new one starts
  // empty.
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray(std::string_view key) {
  Key(key);
  text_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view value) {
  Key(key);
  text_ += Quote(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::string_view key, long long value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null(std::string_view key) {
  Key(key);
  text_ += "null";
  return *this;
}

JsonWriter& JsonWriter::OptionalNumber(std::string_view key, std::optional<long long> value) {
  return value ? Number(key, *value) : Null(key);
}

// An empty stack also describes a writer not yet used, which gives just a newline.
std::string JsonWriter::Text() const { return first_.empty() ? text_ + "\n" : text_; }

}  // namespace orna::ctl
