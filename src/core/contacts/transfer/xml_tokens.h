#pragma once
// A small pull tokenizer for the plain XML of workbook parts: elements, attributes and text with
// the five named entities and character references. No DTDs, no namespaces (a prefix is dropped
// from names). Bounded: it reads its input in chunks through a refillable buffer, so that the
// memory it holds does not grow with the size of the part, and stops at the first malformed
// construct.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vedra::transfer {

class XmlTokens {
 public:
  enum class Kind { Start, End, Text, Done, Error };

  // Fills buffer with up to size bytes of the input: the count, 0 at its end, -1 when the input
  // cannot be read (a damaged or oversized part); the tokenizer then gives Error.
  using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

  // A start or end tag longer than this is refused (comments are skipped whatever their length).
  static constexpr std::size_t kMaxMarkupBytes = 1u << 20;
  // A longer text (or CDATA section) comes as several Text tokens in a row.
  static constexpr std::size_t kTextPieceBytes = 64u << 10;

  explicit XmlTokens(std::string_view xml);
  explicit XmlTokens(Source source);

  // The next token. A self-closing element gives Start (with selfClosing()) and then End.
  Kind Next();
  // Local name of the element of the last Start or End.
  const std::string& name() const { return name_; }
  bool selfClosing() const { return selfClosing_; }
  // Decoded text of the last Text token; a long text is split over consecutive tokens.
  const std::string& text() const { return text_; }
  // Value of an attribute of the last Start (local name), empty when absent.
  const std::string& Attribute(std::string_view name) const;

 private:
  bool More();
  bool Have(std::size_t count);
  std::size_t MarkupEnd();
  bool SkipPast(std::string_view end);
  bool ParseStartTag(std::string_view tag);
  Kind ReadText();
  Kind ReadCdata();

  Source source_;
  std::string buffer_;
  std::unique_ptr<char[]> chunk_;  // what the source fills, appended to buffer_
  std::size_t at_ = 0;
  bool end_ = false, failed_ = false, error_ = false;
  bool inCdata_ = false;
  bool pendingEnd_ = false;
  bool selfClosing_ = false;
  std::string name_, text_;
  // The attributes of the last Start are the first attributeCount_ (kept for their storage).
  std::vector<std::pair<std::string, std::string>> attributes_;
  std::size_t attributeCount_ = 0;
};

// Text with entities and character references replaced; characters as UTF-8. An "&" that starts
// no known entity stays as it is. Linear in the length of the text.
std::string DecodeXmlText(std::string_view raw);
// The same into out, replacing what it held.
void DecodeXmlText(std::string_view raw, std::string& out);

}  // namespace vedra::transfer
