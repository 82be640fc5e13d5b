#pragma once
// A small pull tokenizer for the plain XML of workbook parts: elements, attributes and text with
// the five named entities and character references. No DTDs, no namespaces (a prefix is dropped
// from names). Bounded: it only ever looks at the text it was given, and stops at the first
// malformed construct.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vedra::transfer {

class XmlTokens {
 public:
  enum class Kind { Start, End, Text, Done, Error };

  explicit XmlTokens(std::string_view xml) : xml_(xml) {}

  // The next token. A self-closing element gives Start (with selfClosing()) and then End.
  Kind Next();
  // Local name of the element of the last Start or End.
  const std::string& name() const { return name_; }
  bool selfClosing() const { return selfClosing_; }
  // Decoded text of the last Text token.
  const std::string& text() const { return text_; }
  // Value of an attribute of the last Start (local name), empty when absent.
  std::string Attribute(std::string_view name) const;

 private:
  bool ReadStartTag();

  std::string_view xml_;
  std::size_t at_ = 0;
  bool pendingEnd_ = false;
  bool selfClosing_ = false;
  std::string name_, text_;
  std::vector<std::pair<std::string, std::string>> attributes_;
};

// Text with entities and character references replaced; characters as UTF-8.
std::string DecodeXmlText(std::string_view raw);

}  // namespace vedra::transfer
