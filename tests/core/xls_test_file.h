#pragma once
// Small .xls files put together record by record, for shapes no spreadsheet program writes:
// damaged and hostile compound files and BIFF8 streams (the .xls tests, the budget tests).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xlstest {

inline std::string U16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

inline std::string BiffRecord(unsigned type, std::string_view body) {
  return U16(type) + U16(static_cast<unsigned>(body.size())) + std::string(body);
}

// A BIFF8 string: 16-bit length, the flag byte 0 and one byte a character (ASCII only).
inline std::string Latin(std::string_view text) {
  return U16(static_cast<unsigned>(text.size())) + '\0' + std::string(text);
}

inline std::string Bof(unsigned kind) {
  return BiffRecord(0x0809, U16(0x0600) + U16(kind) + U16(0x0DBB) + U16(0x07CC) + U32(0) + U32(6));
}

// A cell record's row, column and format (XF 15, the first cell format).
inline std::string Cell(unsigned row, unsigned column) { return U16(row) + U16(column) + U16(15); }

// The workbook stream: global records, one sheet entry pointing at the sheet, then the sheet.
inline std::string Workbook(const std::string& globals, const std::string& sheet) {
  std::string head = Bof(0x0005) + globals;
  const std::string entryBody = U32(0) + U16(0) + std::string("\x05\x00Sheet", 7);
  const std::size_t positionAt = head.size() + 4;
  head += BiffRecord(0x0085, entryBody) + BiffRecord(0x000A, "");
  const std::uint32_t at = static_cast<std::uint32_t>(head.size());
  head.replace(positionAt, 4, U32(at));
  return head + Bof(0x0010) + sheet + BiffRecord(0x000A, "");
}

// The compound file around one stream (in 512-byte sectors, padded past the 4096 bytes below
// which it would go to the mini stream): the stream's sectors first, then the directory, then
// the allocation table (no DIFAT sectors: streams up to 7 MB).
inline std::string Compound(std::string stream, std::u16string name = u"Workbook") {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  const std::uint32_t size = static_cast<std::uint32_t>(stream.size());
  stream.resize((stream.size() + 511) / 512 * 512, '\0');
  const std::uint32_t n = static_cast<std::uint32_t>(stream.size() / 512);
  std::uint32_t fatSectors = 1;
  while (fatSectors * 128 < n + 1 + fatSectors) ++fatSectors;
  std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header += std::string(16, '\0') + U16(0x3E) + U16(3) + U16(0xFFFE) + U16(9) + U16(6);
  header += std::string(6, '\0') + U32(0) + U32(fatSectors) + U32(n) + U32(0) + U32(4096);
  header += U32(0xFFFFFFFE) + U32(0) + U32(0xFFFFFFFE) + U32(0);
  for (std::uint32_t i = 0; i < 109; ++i) header += U32(i < fatSectors ? n + 1 + i : 0xFFFFFFFF);
  const auto entry = [](std::u16string entryName, int type, std::uint32_t child,
                        std::uint32_t start, std::uint32_t bytes) {
    std::string e;
    for (const char16_t u : entryName) e += U16(u);
    e.resize(64, '\0');
    e += U16(entryName.empty() ? 0 : static_cast<unsigned>(entryName.size() + 1) * 2);
    e += static_cast<char>(type);
    e += '\x01';
    e += U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(child) + std::string(36, '\0');
    e += U32(start) + U32(bytes) + U32(0);
    return e;
  };
  std::string directory = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  directory += entry(name, 2, 0xFFFFFFFF, 0, size);
  directory += entry(u"", 0, 0xFFFFFFFF, 0, 0) + entry(u"", 0, 0xFFFFFFFF, 0, 0);
  std::vector<std::uint32_t> fat(fatSectors * 128, 0xFFFFFFFF);
  for (std::uint32_t i = 0; i < n; ++i) fat[i] = i + 1 < n ? i + 1 : 0xFFFFFFFE;
  fat[n] = 0xFFFFFFFE;
  for (std::uint32_t i = 0; i < fatSectors; ++i) fat[n + 1 + i] = 0xFFFFFFFD;
  std::string file = header + stream + directory;
  for (const std::uint32_t f : fat) file += U32(f);
  return file;
}

// Where the allocation table's entry for a sector is in a file Compound made.
inline std::size_t FatEntryAt(const std::string& file, std::uint32_t sector) {
  const std::uint32_t firstFat = static_cast<unsigned char>(file[0x4C]) |
                                 static_cast<unsigned char>(file[0x4D]) << 8 |
                                 static_cast<unsigned char>(file[0x4E]) << 16;
  return (std::size_t{firstFat} + 1) * 512 + 4 * sector;
}

}  // namespace xlstest
