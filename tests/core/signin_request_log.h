/*
 * Each line goes through one JsonLine, which moves a single cursor over the text and fills a
 * LoggedRequest. ReadRequestLog feeds it the file line by line, and OfOperation filters the parsed
 * records. Any change from the expected shape gives nullopt rather than a partial record, so a
 * test can tell a broken log from an empty one. This includes whitespace between tokens and bytes
 * left after the closing brace.
 */
#pragma once
// Reads the simulator's request log (--log FILE): one JSON object per line. Only the shape the
// simulator writes is understood: string and number members, and one array of strings.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/codec.h"

namespace signintest {

struct LoggedRequest {
  std::string time, command, operation, number, result;
  // -1 stays when the line has no "serial" member.
  long long serial = -1;
  std::vector<std::string> fields;  // UTF-8
};

// Holds a reference to the text, so the string must outlive the parser. Parse never resets the
// cursor, so a second call on the same object fails at the opening brace.
class JsonLine {
 public:
  explicit JsonLine(const std::string& text) : s_(text) {}

  std::optional<LoggedRequest> Parse() {
    LoggedRequest r;
    if (!Take('{')) return std::nullopt;
    // Members may come in any order. An unknown key with a string value is read and ignored, but
    // an unknown key with a number or array value fails the parse.
    do {
      std::string key;
      if (!String(key) || !Take(':')) return std::nullopt;
      if (key == "fields") {
        if (!Take('[')) return std::nullopt;
        // "[]" closes at once; otherwise strings are read while a comma follows each.
        if (!Take(']')) {
          do {
            if (!String(r.fields.emplace_back())) return std::nullopt;
          } while (Take(','));
          if (!Take(']')) return std::nullopt;
        }
      } else if (key == "serial") {
        std::size_t used = 0;
        try {
          // stoll stops at the first non-digit, so `used` moves the cursor just past the number.
          // For example, "42,..." gives 42 with used 2. It throws when there are no digits or on
          // overflow.
          r.serial = std::stoll(s_.substr(i_), &used);
        } catch (...) {
          return std::nullopt;
        }
        i_ += used;
      } else {
        std::string value;
        if (!String(value)) return std::nullopt;
        if (key == "time") r.time = value;
        if (key == "command") r.command = value;
        if (key == "operation") r.operation = value;
        if (key == "number") r.number = value;
        if (key == "result") r.result = value;
      }
    } while (Take(','));
    // A line read with a trailing carriage return fails here, because getline strips only the
    // newline.
    if (!Take('}') || i_ != s_.size()) return std::nullopt;
    return r;
  }

 private:
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Hex4(std::uint32_t& cp) {
    if (i_ + 4 > s_.size()) return false;
    try {
      std::size_t used = 0;
      cp = static_cast<std::uint32_t>(std::stoul(s_.substr(i_, 4), &used, 16));
      // Rejects escapes with fewer than four hex digits: "12x4" parses as 0x12 with used 2.
      if (used != 4) return false;
    } catch (...) {
      return false;
    }
    i_ += 4;
    return true;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;  // must have been escaped
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            std::uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
              return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          vedra::AppendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

// Every line of the log; a line that does not parse fails the reading as a whole (nullopt).
inline std::optional<std::vector<LoggedRequest>> ReadRequestLog(const std::string& path) {
  std::vector<LoggedRequest> requests;
  // A missing file yields no lines, so the result is an empty vector, not nullopt.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    auto r = JsonLine(line).Parse();
    if (!r) return std::nullopt;
    requests.push_back(std::move(*r));
  }
  return requests;
}

// The requests of one operation ("ListContacts", ...).
inline std::vector<LoggedRequest> OfOperation(const std::vector<LoggedRequest>& all,
                                              const std::string& operation) {
  std::vector<LoggedRequest> out;
  for (const auto& r : all)
    if (r.operation == operation) out.push_back(r);
  return out;
}

}  // namespace signintest
