// Fuzzes the template renderer: any template text, with a values list and a function hook,
// renders without fault, and every byte outside the tags comes through: with no values and a
// hook that answers nothing, the output is the template with each closed tag cut out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/html_templete.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The same cut made by a plain reading of the rule: a tag runs from the latest "<%" to the next
// "%>" at least two characters after it.
std::string CutTags(std::string_view t) {
  std::string out;
  std::size_t copyFrom = 0, start = std::string::npos;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t.substr(i, 2) == "<%") {
      start = i++;
    } else if (start != std::string::npos && t.substr(i, 2) == "%>") {
      out.append(t.substr(copyFrom, start - copyFrom));
      copyFrom = i + 2;
      start = std::string::npos;
      ++i;
    }
  }
  if (copyFrom < t.size()) out.append(t.substr(copyFrom));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vedra::web::THtmlTemplete engine;
  engine.SetTemplate(text);
  Check(engine.Render() == CutTags(text));

  engine.Values() = {"a=1", "func:x=2", "=3", "b c=<%a%>"};
  engine.SetFunctionHook([](const std::string& name, const vedra::web::THtmlTemplete& e) {
    return name + std::to_string(e.Fields().Count());
  });
  engine.SetQuery(text);
  const std::string& out = engine.Render();
  Check(&out == &engine.Output());
  // Rendering never reads its own output again: a second render gives the same text.
  const std::string first = out;
  Check(engine.Render() == first);
  return 0;
}
