#pragma once
// The small template engine of the pages in `face`. A tag is "<%" NAME "%>"; it is replaced by
// the value of the line NAME=VALUE in the values list, or, when NAME contains "func:", by what
// the template function named after the "func:" answers. Text is GBK bytes throughout: "<", "%"
// and ">" are never the second byte of a double-byte character, so the scan works on bytes.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::web {

// One named query parameter: each piece of the query with this name, whole ("a=1").
class TMyFeild {
 public:
  explicit TMyFeild(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Add(std::string line) { lines_.push_back(std::move(line)); }

 private:
  std::string name_;
  std::vector<std::string> lines_;
};

// The query's fields by decoded name, in the order of first appearance. A lookup of a name not
// in the list gives the default field "deffld", which has no lines.
class TMyFeildList {
 public:
  static constexpr const char* kDefaultName = "deffld";
  TMyFeildList() : default_(kDefaultName) {}

  const TMyFeild& Find(std::string_view name) const;
  bool IsDefault(const TMyFeild& field) const { return &field == &default_; }
  // Adds `line` to the field `name`, creating it when it is new.
  void AddLine(const std::string& name, std::string line);
  void Clear();
  std::size_t Count() const { return order_.size(); }
  const TMyFeild& At(std::size_t i) const { return *order_[i]; }

 private:
  TMyFeild default_;
  std::map<std::string, std::unique_ptr<TMyFeild>, std::less<>> byName_;
  std::vector<TMyFeild*> order_;
};

// Decodes form data: "+" is a blank, "%" and two hexadecimal digits the byte they give, "%%" one
// "%". Nothing for a malformed escape.
std::optional<std::string> DecodeFormText(std::string_view text);

class THtmlTemplete;
// Answers a "func:" tag: gets the function name (the tag name after "func:") and the engine (for
// its fields), and returns the text that replaces the tag.
using FunctionHook = std::function<std::string(const std::string& name, const THtmlTemplete&)>;

class THtmlTemplete {
 public:
  // Reads `file` as lines and joins them again with CR LF after every line. False (the template
  // left empty) when it cannot be read. `name` is remembered as the template name.
  bool Load(const std::filesystem::path& file, const std::string& name);
  void SetTemplate(std::string text) { template_ = std::move(text); }
  // Replaces the fields with those of `query` ("a=1&b=2&a=3"). False for a malformed "%" escape
  // in a name; the fields are then empty.
  bool SetQuery(std::string_view query);
  // Fills in the template and keeps the result as the output.
  const std::string& Render();

  std::vector<std::string>& Values() { return values_; }  // "name=value" lines
  const std::string& Template() const { return template_; }
  const std::string& Output() const { return output_; }
  const std::string& TemplateName() const { return templateName_; }
  const TMyFeildList& Fields() const { return fields_; }
  bool HasFunctionHook() const { return static_cast<bool>(hook_); }
  void SetFunctionHook(FunctionHook hook) { hook_ = std::move(hook); }

 private:
  std::string TagValue(const std::string& name) const;

  std::vector<std::string> values_;
  std::string template_;
  std::string output_;
  std::string templateName_;
  TMyFeildList fields_;
  FunctionHook hook_;
};

}  // namespace vedra::web
