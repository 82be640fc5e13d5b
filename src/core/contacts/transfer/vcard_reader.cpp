#include "contacts/transfer/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "contacts/transfer/import_file.h"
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

// Whether `s` holds `upperNeedle` (upper case), compared without copying `s`.
bool ContainsNoCase(std::string_view s, std::string_view upperNeedle) {
  const auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(s.begin(), s.end(), upperNeedle.begin(), upperNeedle.end(), same) != s.end();
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 1 and ten digits, the second 3 to 9: a mainland mobile number.
bool LooksMobile(std::string_view number) {
  return number.size() == 11 && number[0] == '1' && number[1] >= '3' && IsDigits(number);
}

struct Property {
  std::string name;                // upper case, group prefix ("item1.") removed
  std::vector<std::string> types;  // upper case: TYPE values and bare 2.1 parameters
  std::string encoding, charset;   // upper case
  std::string value;               // raw
};

// Logical lines, one at a time: a line break followed by a blank or tab continues the line
// (3.0, 4.0); a QUOTED-PRINTABLE line ending in "=" continues on the next line (2.1). Whether a
// line is quoted-printable is decided once, when its name and parameters (up to the first ":")
// are complete, so that each byte is looked at a bounded number of times.
class Unfolder {
 public:
  explicit Unfolder(std::string_view text) : text_(text) {}

  // The next logical line into `line`; false at the end.
  bool Next(std::string& line) {
    line.clear();
    bool any = false, headerDone = false, quotedPrintable = false;
    while (pos_ < text_.size()) {
      std::size_t end = text_.find_first_of("\r\n", pos_);
      if (end == std::string_view::npos) end = text_.size();
      const std::string_view piece = text_.substr(pos_, end - pos_);
      const bool folded = any && !piece.empty() && (piece[0] == ' ' || piece[0] == '\t');
      const bool softBreak = any && headerDone && quotedPrintable && line.ends_with('=');
      if (any && !folded && !softBreak) return true;  // the piece starts the next line
      pos_ = end;
      if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      const std::size_t from = line.size();
      if (folded) {
        line.append(piece.substr(1));
      } else {
        if (softBreak) line.pop_back();
        line.append(piece);
      }
      any = true;
      if (!headerDone) {
        if (const std::size_t colon = line.find(':', from); colon != std::string::npos) {
          headerDone = true;
          quotedPrintable =
              ContainsNoCase(std::string_view(line).substr(0, colon), "QUOTED-PRINTABLE");
        }
      }
    }
    return any;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The line is taken over: its value stays where it is rather than being copied (a photo's
// line can be most of the file).
std::optional<Property> ParseProperty(std::string& line) {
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
  p.value = std::move(line);
  p.value.erase(0, colon + 1);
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
  out.reserve(s.size());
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

bool HasType(const Property& p, std::string_view type) {
  return std::find(p.types.begin(), p.types.end(), type) != p.types.end();
}

// How one file's values are turned into text.
class ValueReader {
 public:
  explicit ValueReader(std::optional<TextEncoding> fileEncoding) : fileEncoding_(fileEncoding) {}

  // The value decoded, in UTF-8, still escaped.
  std::string Utf8(const Property& p) const {
    std::string raw = p.encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(p.value) : p.value;
    if (IsAscii(raw)) return raw;
    const bool utf8 = p.charset.empty() ? fileEncoding_ == TextEncoding::Utf8
                                        : p.charset == "UTF-8" || p.charset == "UTF8";
    if (utf8 && IsValidUtf8(raw)) return raw;  // as it is: no round trip through GBK
    if (p.charset.empty() && fileEncoding_) return FromGbk(EncodingToGbk(raw, *fileEncoding_));
    return FromGbk(CharsetToGbk(raw, p.charset));
  }

  // The value's parts, cut at each unescaped `separator` (none for '\0'), with the backslash
  // escapes of 3.0 and 4.0 undone, in GBK. Unescaped in UTF-8, where no byte of a character
  // can pass for "\\", ";" or "," (in GBK it can).
  std::vector<std::string> Parts(const Property& p, char separator) const {
    const std::string utf8 = Utf8(p);
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      if (c == '\\' && i + 1 < utf8.size()) {
        const char n = utf8[++i];
        parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
      } else if (separator != '\0' && c == separator) {
        parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    for (std::string& part : parts)
      if (!IsAscii(part)) part = ToGbk(part);
    return parts;
  }

  // An unstructured value (FN, NOTE, EMAIL): a ";" in it is text.
  std::string Text(const Property& p) const { return Parts(p, '\0')[0]; }

 private:
  std::optional<TextEncoding> fileEncoding_;
};

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// One card's properties into its rows.
class CardBuilder {
 public:
  explicit CardBuilder(const ValueReader& values) : values_(values) {}

  void Add(const Property& p) {
    if (p.encoding == "B" || p.encoding == "BASE64") return;  // photos, sounds, keys
    if (p.name == "FN") {
      if (formatted_.empty()) formatted_ = values_.Text(p);
    } else if (p.name == "N") {
      if (structured_.empty()) {
        std::vector<std::string> c = values_.Parts(p, ';');
        c.resize(std::min<std::size_t>(c.size(), 3));
        // Chinese names: family name then given name, written together; Latin names: given
        // name first, with blanks.
        const bool latin =
            std::all_of(c.begin(), c.end(), [](const std::string& part) { return IsAscii(part); });
        if (latin && c.size() >= 2) std::swap(c[0], c[1]);
        structured_ = Joined(c, latin ? " " : "");
      }
    } else if (p.name == "TEL") {
      AddPhone(p);
    } else if (p.name == "EMAIL") {
      SetOnce(kEmail, values_.Text(p));
    } else if (p.name == "ADR") {
      const std::string address = Joined(values_.Parts(p, ';'), " ");
      SetOnce(HasType(p, "WORK") ? kCorpAddr : kHomeAddr, address);
    } else if (p.name == "NOTE") {
      SetOnce(kRemark, values_.Text(p));
    } else if (p.name == "CATEGORIES") {
      SetOnce(kGroupName, values_.Parts(p, ',')[0]);
    } else if (p.name == "GENDER" || p.name == "X-GENDER") {
      const std::string g = Upper(values_.Parts(p, ';')[0]);
      if (g.starts_with("M")) SetOnce(kSex, vedra::Text("男"));
      if (g.starts_with("F")) SetOnce(kSex, vedra::Text("女"));
    }
  }

  // The card's rows, appended to `rows`.
  void Finish(std::vector<ImportRow>& rows) {
    row_[kContactName] = !formatted_.empty() ? formatted_ : structured_;
    if (row_[kGroupName].empty()) row_[kGroupName] = vedra::Text("默认");
    std::size_t other = 0;
    if (mobiles_.empty() && !others_.empty()) row_[kPhone] = others_[other++];
    for (; other < others_.size(); ++other) {
      if (row_[kHomePhone].empty())
        row_[kHomePhone] = others_[other];
      else if (row_[kCorpPhone].empty())
        row_[kCorpPhone] = others_[other];
    }
    if (mobiles_.empty()) {
      rows.push_back(std::move(row_));
      return;
    }
    for (std::size_t i = 0; i < mobiles_.size(); ++i) {
      if (i + 1 < mobiles_.size()) {
        rows.push_back(row_);
        rows.back()[kPhone] = mobiles_[i];
      } else {
        row_[kPhone] = mobiles_[i];
        rows.push_back(std::move(row_));
      }
    }
  }

 private:
  void SetOnce(Field f, const std::string& value) {
    if (row_[f].empty()) row_[f] = value;
  }
  void AddPhone(const Property& p) {
    std::string number = values_.Text(p);
    if (StartsWithNoCase(number, "tel:")) number = number.substr(4, number.find(';') - 4);
    number = NormalisePhone(number);
    if (number.empty()) return;
    const bool fax = HasType(p, "FAX");
    const bool mobileType = HasType(p, "CELL") || HasType(p, "IPHONE") || HasType(p, "MOBILE");
    if (!fax && (mobileType || LooksMobile(number))) {
      if (std::find(mobiles_.begin(), mobiles_.end(), number) == mobiles_.end() &&
          mobiles_.size() < kMaxMobilesPerCard)
        mobiles_.push_back(number);
    } else if (fax) {
      SetOnce(kCorpFax, number);
    } else if (HasType(p, "WORK")) {
      SetOnce(kCorpPhone, number);
    } else if (HasType(p, "HOME")) {
      SetOnce(kHomePhone, number);
    } else if (others_.size() < 3) {
      others_.push_back(number);
    }
  }

  const ValueReader& values_;
  ImportRow row_;
  std::string formatted_, structured_;
  std::vector<std::string> mobiles_, others_;
};

}  // namespace

std::string NormalisePhone(std::string_view number) {
  std::string out;
  for (const char c : number)
    if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '\t' && c != '.') out += c;
  bool international = false;
  if (out.starts_with("+86")) {
    out.erase(0, 3);
    international = true;
  } else if (out.starts_with("0086")) {
    out.erase(0, 4);
    international = true;
  }
  // After the country code an area code drops its trunk 0 (Beijing 10, Shanghai 21, Shenzhen
  // 755...): a number of nine digits or more that is no mobile number and no nationwide
  // 400/800 service number is a landline.
  const bool service = out.size() == 10 && (out.starts_with("400") || out.starts_with("800"));
  if (international && IsDigits(out) && out[0] != '0' && out.size() >= 9 && !LooksMobile(out) &&
      !service)
    out.insert(0, "0");
  return out;
}

bool LooksLikeVCard(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front())))
    bytes.remove_prefix(1);
  return StartsWithNoCase(bytes, "BEGIN:VCARD");
}

ImportRows ReadVCards(std::string_view bytes, const CancelFlag* cancel,
                      std::optional<TextEncoding> encoding) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  ImportRows result;
  // Raw 8-bit text decides the encoding of every value without a charset; a file of ASCII
  // bytes only (quoted-printable values) leaves it to each value.
  if (!encoding && !IsAscii(bytes)) {
    EncodingGuess guess = GuessEncoding(bytes);
    if (guess.encoding != TextEncoding::Gbk) guess.encoding = TextEncoding::Utf8;
    encoding = guess.encoding;
    result.encodingUncertain = guess.uncertain;
  }
  const ValueReader values(encoding);
  std::vector<ImportRow>& rows = result.rows;
  std::optional<CardBuilder> card;
  Unfolder unfolder(bytes);
  std::string line;
  for (std::size_t count = 0; unfolder.Next(line) && rows.size() <= kMaxImportRows; ++count) {
    if (count % 4096 == 0 && Cancelled(cancel)) return ReadCancelled();
    std::optional<Property> p = ParseProperty(line);
    if (!p) continue;
    if (p->name == "BEGIN" && Upper(p->value) == "VCARD") {
      // A card left open by a truncated file still counts.
      if (card) card->Finish(rows);
      card.emplace(values);
    } else if (p->name == "END" && Upper(p->value) == "VCARD") {
      if (card) card->Finish(rows);
      card.reset();
    } else if (card) {
      card->Add(*p);
    }
  }
  if (card && rows.size() <= kMaxImportRows) card->Finish(rows);
  return result;
}

}  // namespace vedra::transfer
