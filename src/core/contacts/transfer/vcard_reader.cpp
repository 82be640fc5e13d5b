#include "contacts/transfer/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "contacts/transfer/text_encoding.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

struct Property {
  std::string name;                // upper case, group prefix ("item1.") removed
  std::vector<std::string> types;  // upper case: TYPE values and bare 2.1 parameters
  std::string encoding, charset;   // upper case
  std::string value;               // raw
};

// Logical lines: a line break followed by a blank or tab continues the line (3.0, 4.0); a
// QUOTED-PRINTABLE line ending in "=" continues on the next line (2.1).
std::vector<std::string> UnfoldLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
    if (!lines.empty() && !piece.empty() && (piece[0] == ' ' || piece[0] == '\t')) {
      lines.back().append(piece.substr(1));
      continue;
    }
    if (!lines.empty() && lines.back().ends_with("=") &&
        Upper(lines.back().substr(0, lines.back().find(':'))).find("QUOTED-PRINTABLE") !=
            std::string::npos) {
      lines.back().pop_back();
      lines.back().append(piece);
      continue;
    }
    lines.emplace_back(piece);
  }
  return lines;
}

std::optional<Property> ParseProperty(const std::string& line) {
  // The name and parameters end at the first ":" outside a quoted parameter value.
  bool inQuote = false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inQuote = !inQuote;
    if (line[i] == ':' && !inQuote) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return std::nullopt;
  Property p;
  p.value = line.substr(colon + 1);
  std::vector<std::string> parts;
  std::string part;
  inQuote = false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (line[i] == '"') {
      inQuote = !inQuote;
      continue;
    }
    if (line[i] == ';' && !inQuote) {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part += line[i];
    }
  }
  parts.push_back(std::move(part));
  p.name = Upper(parts[0]);
  if (const std::size_t dot = p.name.rfind('.'); dot != std::string::npos)
    p.name = p.name.substr(dot + 1);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& param = parts[i];
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) {
      const std::string bare = Upper(param);
      if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT")
        p.encoding = bare;
      else
        p.types.push_back(bare);
      continue;
    }
    const std::string key = Upper(param.substr(0, eq));
    const std::string value = param.substr(eq + 1);
    if (key == "ENCODING") {
      p.encoding = Upper(value);
    } else if (key == "CHARSET") {
      p.charset = Upper(value);
    } else if (key == "TYPE") {
      std::size_t from = 0;
      for (;;) {
        const std::size_t comma = value.find(',', from);
        p.types.push_back(Upper(value.substr(from, comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
  }
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The text of a value: decoded, in GBK, with the backslash escapes of 3.0 and 4.0 undone for
// each component of a structured value.
std::vector<std::string> Components(const Property& p) {
  std::string raw = p.encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(p.value) : p.value;
  // Unescaped in UTF-8, where no byte of a character can pass for "\\" or ";" (in GBK it can).
  raw = FromGbk(CharsetToGbk(raw, p.charset));
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\' && i + 1 < raw.size()) {
      const char n = raw[++i];
      parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
    } else if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  for (std::string& part : parts) part = ToGbk(part);
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

bool HasType(const Property& p, std::string_view type) {
  return std::find(p.types.begin(), p.types.end(), type) != p.types.end();
}

bool LooksMobile(std::string_view number) {
  return number.size() == 11 && number[0] == '1' &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One card's properties into a row.
class CardBuilder {
 public:
  void Add(const Property& p) {
    if (p.encoding == "B" || p.encoding == "BASE64") return;  // photos, sounds, keys
    if (p.name == "FN") {
      if (formatted_.empty()) formatted_ = Joined(Components(p), "");
    } else if (p.name == "N") {
      if (structured_.empty()) {
        std::vector<std::string> c = Components(p);
        c.resize(std::min<std::size_t>(c.size(), 3));
        // Chinese names: family name then given name, written together; Latin names: given
        // name first, with blanks.
        const bool latin = std::all_of(c.begin(), c.end(), [](const std::string& part) {
          return std::all_of(part.begin(), part.end(),
                             [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        });
        if (latin && c.size() >= 2) std::swap(c[0], c[1]);
        structured_ = Joined(c, latin ? " " : "");
      }
    } else if (p.name == "TEL") {
      AddPhone(p);
    } else if (p.name == "EMAIL") {
      SetOnce(kEmail, Joined(Components(p), ""));
    } else if (p.name == "ADR") {
      const std::string address = Joined(Components(p), " ");
      SetOnce(HasType(p, "WORK") ? kCorpAddr : kHomeAddr, address);
    } else if (p.name == "NOTE") {
      SetOnce(kRemark, Joined(Components(p), ";"));
    } else if (p.name == "CATEGORIES") {
      std::string first = Components(p)[0];
      first = first.substr(0, first.find(','));
      SetOnce(kGroupName, first);
    } else if (p.name == "GENDER" || p.name == "X-GENDER") {
      const std::string g = Upper(Components(p)[0]);
      if (g.starts_with("M")) SetOnce(kSex, Text("男"));
      if (g.starts_with("F")) SetOnce(kSex, Text("女"));
    }
  }

  ImportRow Finish() {
    row_[kContactName] = !formatted_.empty() ? formatted_ : structured_;
    if (row_[kGroupName].empty()) row_[kGroupName] = Text("默认");
    if (!cell_.empty())
      row_[kPhone] = cell_;
    else if (!mobileLike_.empty())
      row_[kPhone] = mobileLike_;
    else
      row_[kPhone] = untyped_;
    return std::move(row_);
  }

 private:
  void SetOnce(Field f, const std::string& value) {
    if (row_[f].empty()) row_[f] = value;
  }
  void AddPhone(const Property& p) {
    std::string number = Joined(Components(p), "");
    if (StartsWithNoCase(number, "tel:")) number = number.substr(4);
    number = NormalisePhone(number);
    if (number.empty()) return;
    if (HasType(p, "CELL")) {
      if (cell_.empty()) cell_ = number;
    } else if (HasType(p, "FAX")) {
      SetOnce(kCorpFax, number);
    } else if (HasType(p, "WORK")) {
      SetOnce(kCorpPhone, number);
    } else if (HasType(p, "HOME")) {
      SetOnce(kHomePhone, number);
    } else if (untyped_.empty()) {
      untyped_ = number;
    }
    if (mobileLike_.empty() && LooksMobile(number) && !HasType(p, "FAX")) mobileLike_ = number;
  }

  ImportRow row_;
  std::string formatted_, structured_, cell_, mobileLike_, untyped_;
};

}  // namespace

std::string NormalisePhone(std::string_view number) {
  std::string out;
  for (const char c : number)
    if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '\t' && c != '.') out += c;
  if (out.starts_with("+86"))
    out.erase(0, 3);
  else if (out.starts_with("0086"))
    out.erase(0, 4);
  return out;
}

bool LooksLikeVCard(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front())))
    bytes.remove_prefix(1);
  return StartsWithNoCase(bytes, "BEGIN:VCARD");
}

std::vector<ImportRow> ReadVCards(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<ImportRow> rows;
  std::optional<CardBuilder> card;
  for (const std::string& line : UnfoldLines(bytes)) {
    const std::optional<Property> p = ParseProperty(line);
    if (!p) continue;
    if (rows.size() > kMaxImportRows) break;
    if (p->name == "BEGIN" && Upper(p->value) == "VCARD") {
      // A card left open by a truncated file still counts.
      if (card) rows.push_back(card->Finish());
      card.emplace();
    } else if (p->name == "END" && Upper(p->value) == "VCARD") {
      if (card) rows.push_back(card->Finish());
      card.reset();
    } else if (card) {
      card->Add(*p);
    }
  }
  if (card) rows.push_back(card->Finish());
  return rows;
}

}  // namespace vedra::transfer
