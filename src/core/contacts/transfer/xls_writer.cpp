/*
 * Builds an .xls file in memory: WorkbookStream writes the BIFF records (globals, then one
 * worksheet of text cells), and CompoundFile wraps that byte string as the only stream of a
 * compound file. Record frames each body with its type and a 16-bit length, and Put16 and Put32
 * write little-endian. The worksheet's byte offset is patched into the globals only after their
 * size is known, so the globals must be complete before the worksheet starts. The file is a
 * 512-byte header, then the stream's sectors, one directory sector, the FAT sectors and any DIFAT
 * sectors.
 */
#include "contacts/transfer/xls_writer.h"

#include <cstdint>

#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// Little-endian, keeping only the low 16 bits of v.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so the four bytes are little-endian.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The length field is 16 bits, so it holds body sizes up to 65535.
void Record(std::string& out, unsigned type, const std::string& body) {
  Put16(out, type);
  Put16(out, static_cast<unsigned>(body.size()));
  out += body;
}

// The characters of a BIFF8 string after its length: the flag byte 1 and UTF-16LE.
void PutChars(std::string& out, const std::u16string& text) {
  out += '\x01';
  for (const char16_t u : text) Put16(out, u);
}

std::string Bof(unsigned kind) {
  std::string b;
  Put16(b, 0x0600);
  Put16(b, kind);
  Put16(b, 0x0DBB);
  Put16(b, 0x07CC);
  Put32(b, 0);
  Put32(b, 6);
  return b;
}

std::string Font() {
  std::string f;
  Put16(f, 200);     // 10 points
  Put16(f, 0);       // plain
  Put16(f, 0x7FFF);  // automatic colour
  Put16(f, 400);     // normal weight
  Put16(f, 0);
  f += std::string(4, '\0');  // underline, family, character set, reserved
  const std::u16string name = u"Arial";
  // The font name's length in characters, as one byte.
  f += static_cast<char>(name.size());
  PutChars(f, name);
  return f;
}

std::string Xf(bool style) {
  std::string x;
  Put16(x, 0);                        // font 0
  Put16(x, 0);                        // format "General"
  Put16(x, style ? 0xFFF5 : 0x0001);  // a style, or a cell format with the Normal style
  x += std::string(12, '\0');
  Put16(x, 0x20C0);  // pattern colours: automatic
  return x;
}

// The workbook stream: globals, then the one worksheet.
std::string WorkbookStream(const std::vector<ExportRow>& rows) {
  std::string globals;
  Record(globals, 0x0809, Bof(0x0005));
  std::string codepage;
  Put16(codepage, 0x04B0);  // strings are UTF-16
  Record(globals, 0x0042, codepage);
  std::string window;
  for (unsigned v : {0u, 0u, 0x3000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u}) Put16(window, v);
  Record(globals, 0x003D, window);
  for (int i = 0; i < 5; ++i) Record(globals, 0x0031, Font());
  for (int i = 0; i < 15; ++i) Record(globals, 0x00E0, Xf(true));
  Record(globals, 0x00E0, Xf(false));                           // index 15: the cells' format
  Record(globals, 0x0293, std::string("\x00\x80\x00\xFF", 4));  // the built-in Normal style
  const std::u16string sheetName = Utf16FromGbk(Text("联系人"));
  std::string sheetEntry(4, '\0');     // the worksheet's position, filled in below
  sheetEntry += std::string(2, '\0');  // visible worksheet
  sheetEntry += static_cast<char>(sheetName.size());
  PutChars(sheetEntry, sheetName);
  // The 4-byte record header (type and length) comes before the body, so the position field starts
  // 4 bytes past the current end.
  const std::size_t boundSheetAt = globals.size() + 4;
  Record(globals, 0x0085, sheetEntry);
  Record(globals, 0x000A, "");

  // This is taken after the terminating record above, so the offset points at the worksheet's
  // first record; the loop below writes it little-endian into the sheet entry.
  const std::uint32_t sheetAt = static_cast<std::uint32_t>(globals.size());
  for (int i = 0; i < 4; ++i)
    globals[boundSheetAt + i] = static_cast<char>((sheetAt >> (8 * i)) & 0xFF);

  std::string& out = globals;
  Record(out, 0x0809, Bof(0x0010));
  std::string dimensions;
  Put32(dimensions, 0);
  // One past the last row, counting the heading: for 3 contacts, rows 0 to 3 are used, so this is
  // 4.
  Put32(dimensions, static_cast<std::uint32_t>(rows.size() + 1));
  Put16(dimensions, 0);
  Put16(dimensions, kExportColumns);
  Put16(dimensions, 0);
  Record(out, 0x0200, dimensions);
  std::string window2;
  for (unsigned v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) Put16(window2, v);
  Record(out, 0x023E, window2);
  // Empty cells get no record. Format 15 is the cell format written after the 15 style formats
  // (indices 0 to 14).
  const auto putRow = [&](std::size_t r, const ExportRow& cells) {
    for (std::size_t c = 0; c < kExportColumns; ++c) {
      if (cells[c].empty()) continue;
      const std::u16string text = Utf16FromGbk(cells[c]);
      std::string label;
      Put16(label, static_cast<unsigned>(r));
      Put16(label, static_cast<unsigned>(c));
      Put16(label, 15);
      Put16(label, static_cast<unsigned>(text.size()));
      PutChars(label, text);
      Record(out, 0x0204, label);
    }
  };
  // The titles take worksheet row 0, so contact r goes to row r + 1.
  putRow(0, ExportTitles());
  for (std::size_t r = 0; r < rows.size(); ++r) putRow(r + 1, rows[r]);
  Record(out, 0x000A, "");
  return out;
}

constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                        kDifatSector = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSector = 512;

std::string DirectoryEntry(const std::u16string& name, unsigned type, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size) {
  std::string e;
  for (const char16_t u : name) Put16(e, u);
  e.resize(64, '\0');
  Put16(e, static_cast<unsigned>((name.size() + 1) * 2));
  e += static_cast<char>(type);
  e += '\x01';  // black
  Put32(e, kNoStream);
  Put32(e, kNoStream);
  Put32(e, child);
  e += std::string(16 + 4 + 16, '\0');  // class, state bits, times
  Put32(e, start);
  Put32(e, size);
  Put32(e, 0);
  return e;
}

// The compound file around one stream named "Workbook". Streams under 4096 bytes would go to
// the mini stream, so the workbook is padded past that size; readers stop at its last EOF.
std::string CompoundFile(std::string stream) {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  // Rounds up to whole 512-byte sectors: a 4100-byte stream becomes 4608 bytes, or 9 sectors.
  stream.resize((stream.size() + kSector - 1) / kSector * kSector, '\0');
  const std::size_t streamSectors = stream.size() / kSector;
  std::size_t fatSectors = 1, difatSectors = 0;
  // Repeats until the counts stop changing, because FAT and DIFAT sectors need FAT entries
  // themselves. Each FAT sector holds 128 entries, the header lists 109 FAT sectors, and each
  // DIFAT sector lists 127 more. With 8 stream sectors: 8 + 1 + 1 = 10 sectors, which needs one
  // FAT sector, so the loop stops at once.
  for (;;) {
    const std::size_t total = streamSectors + 1 + fatSectors + difatSectors;
    const std::size_t needFat = (total + 127) / 128;
    const std::size_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const std::uint32_t dirSector = static_cast<std::uint32_t>(streamSectors);
  const std::uint32_t firstFat = dirSector + 1;
  const std::uint32_t firstDifat = firstFat + static_cast<std::uint32_t>(fatSectors);

  std::vector<std::uint32_t> fat(fatSectors * 128, kFree);
  // Chains the stream's sectors in order, with the last one ending the chain.
  for (std::size_t i = 0; i < streamSectors; ++i)
    fat[i] = i + 1 < streamSectors ? static_cast<std::uint32_t>(i + 1) : kEnd;
  fat[dirSector] = kEnd;
  for (std::size_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSector;
  for (std::size_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifatSector;

  std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header += std::string(16, '\0');
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  Put16(header, 9);
  Put16(header, 6);
  header += std::string(6, '\0');
  Put32(header, 0);
  Put32(header, static_cast<std::uint32_t>(fatSectors));
  Put32(header, dirSector);
  Put32(header, 0);
  // The mini-stream size limit; the stream is at least this large, so it never goes to the mini
  // stream.
  Put32(header, 4096);
  Put32(header, kEnd);
  Put32(header, 0);
  Put32(header, difatSectors ? firstDifat : kEnd);
  Put32(header, static_cast<std::uint32_t>(difatSectors));
  // The first 109 FAT sector numbers live in the header; any more are listed in the DIFAT sectors.
  for (std::size_t i = 0; i < 109; ++i)
    Put32(header, i < fatSectors ? firstFat + static_cast<std::uint32_t>(i) : kFree);

  std::string file = header;
  file += stream;
  // Child 1 is the Workbook entry. A start of kEnd and a size of 0 mean there is no mini stream.
  std::string directory = DirectoryEntry(u"Root Entry", 5, 1, kEnd, 0);
  directory +=
      DirectoryEntry(u"Workbook", 2, kNoStream, 0, static_cast<std::uint32_t>(stream.size()));
  std::string unused = DirectoryEntry(u"", 0, kNoStream, 0, 0);
  // DirectoryEntry gives an empty name the length 2, so it is zeroed here for unused entries. Four
  // entries of 128 bytes fill the one directory sector.
  unused[64] = unused[65] = '\0';
  directory += unused + unused;
  file += directory;
  // The FAT goes right after the directory, matching firstFat = dirSector + 1.
  for (const std::uint32_t entry : fat) Put32(file, entry);
  // Each DIFAT sector: 127 further FAT sector numbers, then the next DIFAT sector.
  for (std::size_t d = 0; d < difatSectors; ++d) {
    for (std::size_t k = 0; k < 127; ++k) {
      const std::size_t fatIndex = 109 + d * 127 + k;
      Put32(file, fatIndex < fatSectors ? firstFat + static_cast<std::uint32_t>(fatIndex) : kFree);
    }
    // Links to the next DIFAT sector; the last one ends the chain.
    Put32(file, d + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(d + 1) : kEnd);
  }
  return file;
}

}  // namespace

std::optional<std::string> XlsWorkbook(const std::vector<ExportRow>& rows) {
  // Refused before anything is built, since rows plus the heading would exceed one worksheet.
  if (rows.size() > kMaxXlsRows) return std::nullopt;
  return CompoundFile(WorkbookStream(rows));
}

}  // namespace vedra::transfer
