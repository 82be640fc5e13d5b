/*
 * Fills a 138-byte buffer with spaces, sets bytes 0 to 3 from single characters, then writes each
 * text field at its offset.
 */
#include "gateway/transfer_header.h"

#include <string_view>

#include "platform/codec.h"

namespace vedra {

namespace {

void Put(std::string& header, std::size_t offset, std::size_t width, std::string_view value) {
  const std::string_view cut = GbkCut(value, width);
  // Replacing cut.size() bytes with as many keeps the header's length, and the field's remaining
  // bytes stay spaces, so "123" in a width of 8 leaves five.
  header.replace(offset, cut.size(), cut);
}

char FirstOrSpace(const std::string& text) { return text.empty() ? ' ' : text.front(); }

}  // namespace

std::string BuildTransferHeader(const TransferRequest& r) {
  std::string header(kTransferHeaderSize, ' ');
  header[0] = FirstOrSpace(r.kind);
  header[1] = FirstOrSpace(r.direction);
  header[2] = FirstOrSpace(r.flagA);
  header[3] = FirstOrSpace(r.flagB);
  Put(header, 4, 40, r.remoteName);
  Put(header, 44, 8, r.size);
  Put(header, 52, 16, r.identity);
  Put(header, 68, 14, r.time);
  Put(header, 82, 8, r.code);
  Put(header, 90, 48, r.reserve);
  return header;
}

}  // namespace vedra
