// .xls workbooks (BIFF8 in an OLE2 compound file), read directly: the compound file's
// allocation tables and directory lead to the "Workbook" stream; its global records give the
// sheets, the one the workbook opens on, the number formats, the date system and the shared
// strings; the records of that sheet give the cells. Every chain, count and size in the file is
// checked against the file itself before it is followed or allocated: memory stays in
// proportion to the file and time linear in it, whatever a damaged or hostile file declares.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/transfer/import_file.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// Look at the cancel flag after this many records or strings.
constexpr std::size_t kCancelEvery = 4096;

const std::string& DamagedMessage() {
  return Text("无法读取Excel文件：文件已损坏、不完整或不是Excel 97-2003工作簿");
}

// Excel 5.0/95 workbooks (BIFF5, a stream named "Book") keep their text in the workbook's code
// page; they are rare enough today to be refused with a way out.
const std::string& OldFormatMessage() {
  return Text(
      "这是旧版Excel 5.0/95格式的工作簿，无法导入。请在Excel中另存为“Excel 97-2003工作簿”"
      "或更新的格式后再导入");
}

// A failure while reading: the message (GBK), or cancelled.
struct Failure {
  std::string message;
  bool cancelled = false;
};

std::uint16_t U16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t U32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(U16(s, at)) | static_cast<std::uint32_t>(U16(s, at + 2)) << 16;
}

double F64(std::string_view s, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(s[at + i]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// UTF-16 code units to UTF-8, pairs of surrogates as one character.
std::string Utf8OfUtf16(const std::u16string& units) {
  std::string utf8;
  utf8.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(utf8, cp);
  }
  return utf8;
}

// ---- The compound file -------------------------------------------------------------------

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

struct DirectoryEntry {
  std::u16string name;
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {}

  // Reads the header, the allocation tables and the directory; false when they are damaged.
  bool Open() {
    if (file_.size() < 512 || !file_.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return false;
    if (U16(file_, 0x1C) != 0xFFFE) return false;
    const unsigned shift = U16(file_, 0x1E);
    if (shift != 9 && shift != 12) return false;
    if (U16(file_, 0x20) != 6) return false;
    sectorSize_ = std::size_t{1} << shift;
    if (file_.size() <= sectorSize_) return false;
    sectorCount_ = (file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    version3_ = shift == 9;

    // The allocation table's sectors: 109 in the header, the rest in a chain of DIFAT sectors.
    const std::uint32_t fatSectors = U32(file_, 0x2C);
    if (fatSectors == 0 || fatSectors > sectorCount_) return false;
    std::vector<std::uint32_t> fatIds;
    fatIds.reserve(fatSectors);
    for (std::size_t i = 0; i < 109 && fatIds.size() < fatSectors; ++i)
      fatIds.push_back(U32(file_, 0x4C + 4 * i));
    std::vector<bool> seen(sectorCount_, false);
    std::uint32_t difat = U32(file_, 0x44);
    const std::size_t perSector = sectorSize_ / 4;
    while (fatIds.size() < fatSectors) {
      if (difat >= sectorCount_ || seen[difat]) return false;
      seen[difat] = true;
      const std::string_view s = Sector(difat);
      if (s.size() < sectorSize_) return false;
      for (std::size_t i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(U32(s, 4 * i));
      difat = U32(s, sectorSize_ - 4);
    }
    fat_.reserve(fatIds.size() * perSector);
    for (const std::uint32_t id : fatIds) {
      if (id >= sectorCount_) return false;
      const std::string_view s = Sector(id);
      if (s.size() < sectorSize_) return false;
      for (std::size_t i = 0; i < perSector; ++i) fat_.push_back(U32(s, 4 * i));
    }

    // The directory: a chain without a declared length.
    std::string directory;
    if (!ReadChain(fat_, U32(file_, 0x30), std::nullopt, directory)) return false;
    for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
      const std::string_view e(directory.data() + at, 128);
      DirectoryEntry entry;
      const std::size_t nameBytes = std::min<std::size_t>(U16(e, 0x40), 64);
      for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t u = U16(e, i);
        if (u == 0) break;
        entry.name += u;
      }
      entry.type = static_cast<std::uint8_t>(e[0x42]);
      entry.left = U32(e, 0x44);
      entry.right = U32(e, 0x48);
      entry.child = U32(e, 0x4C);
      entry.start = U32(e, 0x74);
      entry.size = version3_ ? U32(e, 0x78) : (U32(e, 0x78) | std::uint64_t{U32(e, 0x7C)} << 32);
      entries_.push_back(std::move(entry));
    }
    return !entries_.empty() && entries_[0].type == 5;
  }

  // The stream of that name among the root storage's children (ASCII, any case).
  const DirectoryEntry* FindStream(std::string_view name) const {
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
      const std::uint32_t id = pending.back();
      pending.pop_back();
      if (id >= entries_.size() || seen[id]) continue;
      seen[id] = true;
      const DirectoryEntry& e = entries_[id];
      pending.push_back(e.left);
      pending.push_back(e.right);
      if (e.type != 2 || e.name.size() != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) {
        char16_t u = e.name[i];
        if (u >= 'a' && u <= 'z') u = static_cast<char16_t>(u - 'a' + 'A');
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        same = u == static_cast<unsigned char>(c);
      }
      if (same) return &e;
    }
    return nullptr;
  }

  // The bytes of a stream; false when its chain is damaged or shorter than its size.
  bool ReadStream(const DirectoryEntry& entry, std::string& out) {
    if (entry.size > file_.size()) return false;
    const std::uint32_t cutoff = U32(file_, 0x38);
    if (entry.size >= cutoff) return ReadChain(fat_, entry.start, entry.size, out);
    // A small stream lives in the mini stream (the root entry's chain) in 64-byte sectors.
    if (!miniLoaded_) {
      miniLoaded_ = true;
      std::string miniFatBytes;
      if (!ReadChain(fat_, U32(file_, 0x3C), std::nullopt, miniFatBytes, true)) return false;
      for (std::size_t at = 0; at + 4 <= miniFatBytes.size(); at += 4)
        miniFat_.push_back(U32(miniFatBytes, at));
      if (entries_[0].size > file_.size()) return false;
      if (!ReadChain(fat_, entries_[0].start, entries_[0].size, ministream_)) return false;
    }
    out.clear();
    std::vector<bool> seen(miniFat_.size(), false);
    std::uint32_t id = entry.start;
    while (out.size() < entry.size) {
      if (id >= miniFat_.size() || seen[id]) return false;
      seen[id] = true;
      const std::size_t at = std::size_t{id} * 64;
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(64, entry.size - out.size()));
      if (at + take > ministream_.size()) return false;
      out.append(ministream_, at, take);
      id = miniFat_[id];
    }
    return true;
  }

 private:
  std::string_view Sector(std::uint32_t id) const {
    return file_.substr((std::size_t{id} + 1) * sectorSize_, sectorSize_);
  }

  // Follows a chain from start: size bytes, or to its end when size is not given. A loop, a
  // sector outside the file or a chain shorter than size is damage. An empty chain is allowed
  // only where emptyAllowed (the mini allocation table of a file without small streams).
  bool ReadChain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                 std::optional<std::uint64_t> size, std::string& out, bool emptyAllowed = false) {
    out.clear();
    if (size) out.reserve(static_cast<std::size_t>(*size));
    if (start == kEndOfChain && (emptyAllowed || (size && *size == 0))) return true;
    std::vector<bool> seen(sectorCount_, false);
    std::uint32_t id = start;
    while (!size || out.size() < *size) {
      if (!size && id == kEndOfChain) return !out.empty() || emptyAllowed;
      if (id >= sectorCount_ || id >= table.size() || seen[id]) return false;
      seen[id] = true;
      const std::string_view s = Sector(id);
      const std::size_t want =
          size ? static_cast<std::size_t>(std::min<std::uint64_t>(sectorSize_, *size - out.size()))
               : sectorSize_;
      if (s.size() < want) return false;
      out.append(s.substr(0, want));
      id = table[id];
    }
    return true;
  }

  std::string_view file_;
  std::size_t sectorSize_ = 512;
  std::size_t sectorCount_ = 0;
  bool version3_ = true;
  std::vector<std::uint32_t> fat_;
  std::vector<DirectoryEntry> entries_;
  bool miniLoaded_ = false;
  std::vector<std::uint32_t> miniFat_;
  std::string ministream_;
};

// ---- BIFF8 records -----------------------------------------------------------------------

enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kWindow1 = 0x003D,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

struct Record {
  std::uint16_t type = 0;
  std::string_view body;
};

class Records {
 public:
  Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  // The next record; false at the end of the stream or at a record that runs past it.
  bool Next(Record& r) {
    if (at_ + 4 > stream_.size()) return false;
    const std::size_t length = U16(stream_, at_ + 2);
    if (at_ + 4 + length > stream_.size()) return false;
    r.type = U16(stream_, at_);
    r.body = stream_.substr(at_ + 4, length);
    at_ += 4 + length;
    return true;
  }
  // Where the next record starts.
  std::size_t position() const { return at_; }

 private:
  std::string_view stream_;
  std::size_t at_;
};

// A record with the CONTINUE records that follow it read as one: bytes cross from one piece to
// the next freely, except character data, which starts each new piece with a byte that says
// whether the characters there are one byte or two. The pieces are taken from the stream as
// they are reached, so that any number of them costs no memory.
class Pieces {
 public:
  // The record's body; the stream and the position after the record when CONTINUE records
  // may follow.
  explicit Pieces(std::string_view body, std::string_view stream = {},
                  std::size_t next = std::string_view::npos)
      : piece_(body), stream_(stream), next_(next) {}

  bool AtEnd() { return !Settle(); }
  bool Skip(std::uint64_t n) {
    while (n > 0) {
      if (!Settle()) return false;
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(n, piece_.size() - at_));
      at_ += take;
      n -= take;
    }
    return true;
  }
  bool Byte(std::uint8_t& v) {
    if (!Settle()) return false;
    v = static_cast<std::uint8_t>(piece_[at_++]);
    return true;
  }
  bool Word(std::uint16_t& v) {
    std::uint8_t lo, hi;
    if (!Byte(lo) || !Byte(hi)) return false;
    v = static_cast<std::uint16_t>(lo | hi << 8);
    return true;
  }
  bool Dword(std::uint32_t& v) {
    std::uint16_t lo, hi;
    if (!Word(lo) || !Word(hi)) return false;
    v = lo | static_cast<std::uint32_t>(hi) << 16;
    return true;
  }
  // count characters, two bytes each when wide; into out unless it is null.
  bool Chars(std::size_t count, bool wide, std::u16string* out) {
    while (count > 0) {
      if (at_ >= piece_.size()) {
        // The characters go on in the next piece, which says how they are stored.
        if (!NextPiece() || piece_.empty()) return false;
        wide = (piece_[at_++] & 1) != 0;
        continue;
      }
      const std::size_t width = wide ? 2 : 1;
      const std::size_t take = std::min(count, (piece_.size() - at_) / width);
      if (take == 0) return false;  // half a character at the end of a piece
      if (out) {
        for (std::size_t i = 0; i < take; ++i)
          out->push_back(wide ? U16(piece_, at_ + 2 * i)
                              : static_cast<char16_t>(static_cast<unsigned char>(piece_[at_ + i])));
      }
      at_ += take * width;
      count -= take;
    }
    return true;
  }
  // A string with a 16-bit character count (or 8-bit), its flags, optional rich-text runs and
  // extended data, which are skipped.
  bool String(std::u16string* out, bool shortCount = false) {
    std::uint16_t count = 0;
    std::uint8_t flags = 0;
    if (shortCount) {
      std::uint8_t c;
      if (!Byte(c)) return false;
      count = c;
    } else if (!Word(count)) {
      return false;
    }
    if (!Byte(flags)) return false;
    std::uint16_t runs = 0;
    std::uint32_t extended = 0;
    if ((flags & 0x08) && !Word(runs)) return false;
    if ((flags & 0x04) && !Dword(extended)) return false;
    if (!Chars(count, (flags & 1) != 0, out)) return false;
    return Skip(std::uint64_t{runs} * 4) && Skip(extended);
  }

 private:
  // The body of the next CONTINUE record; false when none follows.
  bool NextPiece() {
    if (next_ == std::string_view::npos || next_ + 4 > stream_.size() ||
        U16(stream_, next_) != kContinue)
      return false;
    const std::size_t length = U16(stream_, next_ + 2);
    if (next_ + 4 + length > stream_.size()) return false;
    piece_ = stream_.substr(next_ + 4, length);
    at_ = 0;
    next_ += 4 + length;
    return true;
  }
  // Moves past the end of a piece to the next byte; false at the end of the last piece.
  bool Settle() {
    while (at_ >= piece_.size())
      if (!NextPiece()) return false;
    return true;
  }

  std::string_view piece_;
  std::size_t at_ = 0;
  std::string_view stream_;
  std::size_t next_;
};

std::optional<std::u16string> StringOf(std::string_view body, std::size_t at,
                                       bool shortCount = false) {
  if (at > body.size()) return std::nullopt;
  Pieces p(body.substr(at));
  std::u16string s;
  if (!p.String(&s, shortCount)) return std::nullopt;
  return s;
}

double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFC} << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

const char* ErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    default:
      return "#N/A";
  }
}

struct Sheet {
  std::uint32_t position = 0;
  std::uint8_t kind = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

struct Globals {
  std::vector<Sheet> sheets;
  std::optional<std::size_t> activeTab;
  bool date1904 = false;
  std::map<std::uint16_t, NumberFormat> formats;  // FORMAT records by id
  std::vector<std::uint16_t> xfFormats;           // number format id of each XF
  std::string_view sst;                           // the SST record's body
  std::size_t sstNext = std::string_view::npos;   // where its CONTINUE records start
};

NumberFormat FormatOfXf(const Globals& g, std::uint16_t xf) {
  if (xf >= g.xfFormats.size()) return NumberFormat::Plain;
  const std::uint16_t id = g.xfFormats[xf];
  const auto custom = g.formats.find(id);
  return custom != g.formats.end() ? custom->second : BuiltInNumberFormat(id);
}

// A cell whose text is a shared string, filled in once the strings are read.
struct SharedCell {
  std::uint32_t index;
  std::uint16_t row;
  std::uint8_t column;
};

class XlsReader {
 public:
  XlsReader(std::string_view stream, const CancelFlag* cancel) : stream_(stream), cancel_(cancel) {}

  std::optional<Failure> Read(std::vector<ImportRow>& rows) {
    if (auto f = ReadGlobals()) return f;
    if (globals_.sheets.empty()) return Failure{Text("Excel文件中没有可读的工作表")};
    // The sheet the workbook opens on; the first worksheet when that is a chart or missing.
    const Sheet* sheet = nullptr;
    if (globals_.activeTab && *globals_.activeTab < globals_.sheets.size() &&
        globals_.sheets[*globals_.activeTab].kind == 0)
      sheet = &globals_.sheets[*globals_.activeTab];
    for (std::size_t i = 0; !sheet && i < globals_.sheets.size(); ++i)
      if (globals_.sheets[i].kind == 0) sheet = &globals_.sheets[i];
    if (!sheet) return Failure{Text("Excel文件中没有可读的工作表")};
    if (auto f = ReadSheet(sheet->position)) return f;
    if (auto f = ReadSharedStrings()) return f;
    data_.resize(lastUsed_);
    rows = std::move(data_);
    return std::nullopt;
  }

 private:
  std::optional<Failure> Damaged() const { return Failure{DamagedMessage()}; }

  bool CancelDue() { return ++work_ % kCancelEvery == 0 && Cancelled(cancel_); }

  std::optional<Failure> ReadGlobals() {
    Records records(stream_, 0);
    Record r;
    if (!records.Next(r) || r.type != kBof || r.body.size() < 4) return Damaged();
    if (U16(r.body, 0) < 0x0600) return Failure{OldFormatMessage()};
    while (records.Next(r)) {
      if (CancelDue()) return Failure{{}, true};
      switch (r.type) {
        case kEof:
          return std::nullopt;
        case kFilePass:
          return Failure{Text("Excel文件有密码保护，请先取消密码再导入")};
        case kBoundSheet:
          if (r.body.size() < 6) return Damaged();
          globals_.sheets.push_back({U32(r.body, 0), static_cast<std::uint8_t>(r.body[5])});
          break;
        case kWindow1:
          if (r.body.size() >= 12 && !globals_.activeTab) globals_.activeTab = U16(r.body, 10);
          break;
        case kDateMode:
          if (r.body.size() >= 2) globals_.date1904 = U16(r.body, 0) == 1;
          break;
        case kFormat:
          if (r.body.size() >= 2) {
            const auto code = StringOf(r.body, 2);
            if (code) globals_.formats[U16(r.body, 0)] = NumberFormatOfCode(Utf8OfUtf16(*code));
          }
          break;
        case kXf:
          if (r.body.size() < 4) return Damaged();
          globals_.xfFormats.push_back(U16(r.body, 2));
          break;
        case kSst:
          globals_.sst = r.body;
          globals_.sstNext = records.position();
          break;
        default:
          break;
      }
    }
    return Damaged();  // no EOF before the end of the stream
  }

  // Puts a cell's text into its row (row 0 is the heading; columns past the eleventh are not
  // read).
  void Put(std::uint16_t row, std::uint16_t column, std::string text) {
    if (row == 0 || column >= kFieldCount || text.empty()) return;
    if (data_.size() < row) data_.resize(row);
    data_[row - 1][column] = std::move(text);
    lastUsed_ = std::max<std::size_t>(lastUsed_, row);
  }

  std::string NumberCell(std::uint16_t xf, double value) const {
    return CellNumberText(value, FormatOfXf(globals_, xf), globals_.date1904);
  }

  std::optional<Failure> ReadSheet(std::uint32_t position) {
    if (position >= stream_.size()) return Damaged();
    Records records(stream_, position);
    Record r;
    if (!records.Next(r) || r.type != kBof) return Damaged();
    // Charts embedded in the sheet bring their own BOF ... EOF.
    int depth = 1;
    // A formula whose text result follows in a STRING record.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> pendingString;
    while (records.Next(r)) {
      if (CancelDue()) return Failure{{}, true};
      if (r.type == kBof) {
        ++depth;
        continue;
      }
      if (r.type == kEof) {
        if (--depth == 0) return std::nullopt;
        continue;
      }
      if (depth != 1) continue;
      const std::string_view b = r.body;
      switch (r.type) {
        case kNumber:
          if (b.size() < 14) return Damaged();
          Put(U16(b, 0), U16(b, 2), NumberCell(U16(b, 4), F64(b, 6)));
          break;
        case kRk:
          if (b.size() < 10) return Damaged();
          Put(U16(b, 0), U16(b, 2), NumberCell(U16(b, 4), RkValue(U32(b, 6))));
          break;
        case kMulRk: {
          if (b.size() < 6 || (b.size() - 6) % 6 != 0) return Damaged();
          const std::uint16_t row = U16(b, 0), first = U16(b, 2);
          const std::size_t count = (b.size() - 6) / 6;
          for (std::size_t i = 0; i < count && first + i < kFieldCount; ++i)
            Put(row, static_cast<std::uint16_t>(first + i),
                NumberCell(U16(b, 4 + 6 * i), RkValue(U32(b, 6 + 6 * i))));
          break;
        }
        case kLabelSst: {
          if (b.size() < 10) return Damaged();
          const std::uint16_t row = U16(b, 0), column = U16(b, 2);
          if (row == 0 || column >= kFieldCount) break;
          shared_.push_back({U32(b, 6), row, static_cast<std::uint8_t>(column)});
          break;
        }
        case kLabel:
        case kRString: {
          if (b.size() < 6) return Damaged();
          const auto text = StringOf(b, 6);
          if (!text) return Damaged();
          Put(U16(b, 0), U16(b, 2), GbkText(*text));
          break;
        }
        case kBoolErr:
          if (b.size() < 8) return Damaged();
          Put(U16(b, 0), U16(b, 2),
              b[7] ? ErrorText(static_cast<std::uint8_t>(b[6])) : (b[6] ? "TRUE" : "FALSE"));
          break;
        case kFormula: {
          if (b.size() < 20) return Damaged();
          const std::uint16_t row = U16(b, 0), column = U16(b, 2);
          pendingString.reset();
          // The last value the spreadsheet program computed: a number, or a marker for text
          // (in the next STRING record), a boolean, an error or an empty text.
          if (U16(b, 12) != 0xFFFF) {
            Put(row, column, NumberCell(U16(b, 4), F64(b, 6)));
          } else if (b[6] == 0) {
            pendingString.emplace(row, column);
          } else if (b[6] == 1) {
            Put(row, column, b[8] ? "TRUE" : "FALSE");
          } else if (b[6] == 2) {
            Put(row, column, ErrorText(static_cast<std::uint8_t>(b[8])));
          }
          break;
        }
        case kString: {
          if (!pendingString) break;
          Pieces p(b, stream_, records.position());
          std::u16string text;
          if (!p.String(&text)) return Damaged();
          Put(pendingString->first, pendingString->second, GbkText(text));
          pendingString.reset();
          break;
        }
        default:
          break;
      }
      if (lastUsed_ > kMaxImportRows) return TooMany();
    }
    return Damaged();  // the sheet has no end
  }

  static std::string GbkText(const std::u16string& text) { return ToGbk(Utf8OfUtf16(text)); }

  std::optional<Failure> TooMany() const { return Failure{TooManyRowsMessage()}; }

  // Reads the shared strings the cells refer to, in one pass over the table: only those are
  // kept, so a table that claims millions of strings costs no more than its bytes.
  std::optional<Failure> ReadSharedStrings() {
    if (shared_.empty()) return std::nullopt;
    std::vector<std::uint32_t> wanted;
    wanted.reserve(shared_.size());
    for (const SharedCell& c : shared_) wanted.push_back(c.index);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::string> texts(wanted.size());

    Pieces p(globals_.sst, stream_, globals_.sstNext);
    std::uint32_t total = 0, unique = 0;
    if (!p.Dword(total) || !p.Dword(unique)) return Damaged();
    std::size_t next = 0;  // the next wanted index
    for (std::uint32_t i = 0; i < unique && next < wanted.size(); ++i) {
      if (CancelDue()) return Failure{{}, true};
      if (p.AtEnd()) break;  // fewer strings than the count claims
      std::u16string text;
      const bool keep = wanted[next] == i;
      if (!p.String(keep ? &text : nullptr)) return Damaged();
      if (keep) texts[next++] = GbkText(text);
    }
    // A cell that refers to a string the table does not have: the file is damaged.
    if (next < wanted.size()) return Damaged();
    for (const SharedCell& c : shared_) {
      const std::size_t k = static_cast<std::size_t>(
          std::lower_bound(wanted.begin(), wanted.end(), c.index) - wanted.begin());
      Put(c.row, c.column, texts[k]);
    }
    return std::nullopt;
  }

  std::string_view stream_;
  const CancelFlag* cancel_;
  std::size_t work_ = 0;
  Globals globals_;
  std::vector<ImportRow> data_;
  std::size_t lastUsed_ = 0;
  std::vector<SharedCell> shared_;
};

}  // namespace

ImportRows ReadXlsBytes(std::string_view bytes, const CancelFlag* cancel) {
  ImportRows result;
  if (Cancelled(cancel)) return ReadCancelled();
  CompoundFile file(bytes);
  if (!file.Open()) {
    result.error = DamagedMessage();
    return result;
  }
  const DirectoryEntry* entry = file.FindStream("Workbook");
  if (!entry) {
    result.error = file.FindStream("Book") ? OldFormatMessage() : DamagedMessage();
    return result;
  }
  std::string stream;
  if (!file.ReadStream(*entry, stream)) {
    result.error = DamagedMessage();
    return result;
  }
  if (Cancelled(cancel)) return ReadCancelled();
  std::vector<ImportRow> rows;
  if (const auto failure = XlsReader(stream, cancel).Read(rows)) {
    if (failure->cancelled) return ReadCancelled();
    result.error = failure->message;
    return result;
  }
  CarryDownGroupNames(rows);
  result.rows = std::move(rows);
  return result;
}

ImportRows ReadXls(const std::string& path, const CancelFlag* cancel) {
  ImportRows result;
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size > static_cast<std::streamoff>(kMaxImportFileBytes)) {
    result.error = Text("文件太大（超过64MB），请分成几个文件导入");
    return result;
  }
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  in.seekg(0);
  if (size < 0 || !in.read(bytes.data(), size)) {
    result.error = Text("无法打开文件");
    return result;
  }
  return ReadXlsBytes(bytes, cancel);
}

}  // namespace vedra::transfer
