// Fuzzes the query parser: any query either fails (a malformed "%" escape in a name, leaving no
// fields) or gives fields whose lines, taken together, are exactly the query's non-empty pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/html_templete.h"

namespace {
void Check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  vedra::web::THtmlTemplete engine;
  const bool ok = engine.SetQuery(query);
  const auto& fields = engine.Fields();
  if (!ok) {
    Check(fields.Count() == 0);
    return 0;
  }
  std::size_t lines = 0, bytes = 0;
  for (std::size_t i = 0; i < fields.Count(); ++i) {
    const auto& field = fields.At(i);
    Check(!fields.IsDefault(fields.Find(field.Name())));
    Check(&fields.Find(field.Name()) == &field);
    Check(!field.Lines().empty());
    for (const std::string& line : field.Lines()) {
      Check(!line.empty());
      Check(query.find(line) != std::string_view::npos);
      ++lines;
      bytes += line.size();
    }
  }
  // Every byte that is no separator belongs to exactly one line.
  std::size_t separators = 0;
  for (char c : query) separators += c == '&' || c == '\r' || c == '\n';
  Check(bytes == query.size() - separators);
  Check(lines <= separators + 1);
  vedra::web::DecodeFormText(query);
  return 0;
}
