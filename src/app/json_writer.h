// A JSON text written as it is made, for documents with too many small records to build as a
// tree first.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kb {

// Writes what nlohmann's dump(2, ' ', false, replace) prints for the same values, without the
// tree: a chart's dump built a small map with string keys for every note, and building and
// freeing those cost more than reading the chart. The caller gives the keys of an object in the
// order a std::map keeps them (byte order), which is the order that dump prints them in.
class JsonWriter {
 public:
  template <typename F>
  void Object(F body) {
    Open('{');
    body();
    Close('}');
  }

  template <typename F>
  void Array(F body) {
    Open('[');
    body();
    Close(']');
  }

  // key: a plain ASCII name, nothing to escape.
  void Key(std::string_view key) {
    Item();
    char* at = Grow(key.size() + 4);
    at[0] = '"';
    std::memcpy(at + 1, key.data(), key.size());
    std::memcpy(at + 1 + key.size(), "\": ", 3);
    keyed_ = true;
  }

  template <typename T>
  void Field(std::string_view key, const T& value) {
    Key(key);
    Value(value);
  }

  template <typename T>
  void Value(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      Scalar(value ? "true" : "false");
    } else if constexpr (std::is_integral_v<T>) {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
      Scalar({digits, static_cast<size_t>(end - digits)});
    } else if constexpr (std::is_floating_point_v<T>) {
      Float(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      String(value);
    } else {
      Array([&] {
        for (const auto& element : value) Value(element);
      });
    }
  }

  std::string Take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
  }

 private:
  // A new element of the open array or object: after a comma from the second on, on its own
  // line, indented two spaces per open level.
  void Item() {
    const bool first = counts_.back()++ == 0;
    const size_t indent = 2 * counts_.size();
    char* at = Grow(!first + indent + 1);
    if (!first) *at++ = ',';
    *at++ = '\n';
    std::memset(at, ' ', indent);
  }

  // An array's element begins its own line; an object's value follows its key.
  void Start() {
    if (!keyed_ && !counts_.empty()) Item();
    keyed_ = false;
  }

  void Open(char bracket) {
    Start();
    *Grow(1) = bracket;
    counts_.push_back(0);
  }

  // An empty container stays on the line it opened on: "[]", "{}".
  void Close(char bracket) {
    const int count = counts_.back();
    counts_.pop_back();
    const size_t indent = count ? 2 * counts_.size() : 0;
    char* at = Grow(count ? indent + 2 : 1);
    if (count) {
      *at++ = '\n';
      std::memset(at, ' ', indent);
      at += indent;
    }
    *at = bracket;
  }

  void Scalar(std::string_view text) {
    Start();
    Put(text);
  }

  void Float(double value) {
    if (!std::isfinite(value)) return Scalar("null");
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    Scalar({digits, static_cast<size_t>(end - digits)});
  }

  // Printable ASCII without quote or backslash is written as it is; anything else (control
  // characters, UTF-8) goes through the library's escaping. File names are filesystem bytes:
  // anything in them that is not UTF-8 is replaced, never thrown on.
  void String(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
      Start();
      char* at = Grow(text.size() + 2);
      at[0] = '"';
      std::memcpy(at + 1, text.data(), text.size());
      at[text.size() + 1] = '"';
    } else {
      Scalar(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }

  // Room for n more bytes at the end of the text, for the caller to fill: a key with its quotes
  // and colon, or a line break with its indent, is one step instead of a few appends. The text
  // is kept at its capacity and cut to what was written when taken.
  char* Grow(size_t n) {
    if (text_.size() - used_ < n) text_.resize(std::max(2 * text_.size(), used_ + n + 4096));
    char* at = text_.data() + used_;
    used_ += n;
    return at;
  }

  void Put(std::string_view s) { std::memcpy(Grow(s.size()), s.data(), s.size()); }

  std::string text_;
  size_t used_ = 0;
  std::vector<int> counts_;  // elements written so far, per open level
  bool keyed_ = false;       // a key was written and waits for its value
};

}  // namespace kb
