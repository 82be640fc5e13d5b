#pragma once
// The server side of a gateway request: "GET /webcgi?CODE:SERIAL:PAYLOAD HTTP/1.1", the payload
// Base64 of a zlib stream of "signature|number|timestamp|data", the signature the MD5 of the salt,
// the number, "|", the timestamp, "|" and the data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::gwsim {

struct DecodedRequest {
  unsigned command = 0;
  unsigned long serial = 0;
  std::string plain;  // the inflated payload
  std::string signature, number, timestamp, data;
  std::vector<std::string> fields;  // data split at each "|" character, an empty last piece kept
  bool signatureOk = false;
};

// The request line's command and serial, and the payload decoded as far as it goes. nullopt when
// the line is not a gateway request at all or its payload does not decode into four pieces.
std::optional<DecodedRequest> DecodeRequest(std::string_view requestBytes);

// Splits at every separator that stands as a character of its own (a "|" inside a double-byte
// character is none); n separators give n+1 pieces, empty ones included.
std::vector<std::string> SplitKeepEmpty(std::string_view text, char separator);

// MD5 hex of "kovrap" + number + "|" + timestamp + "|" + data.
std::string Signature(std::string_view number, std::string_view timestamp, std::string_view data);

}  // namespace vedra::gwsim
