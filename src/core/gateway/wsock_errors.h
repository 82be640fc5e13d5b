#pragma once
// Socket errors are recorded with the Winsock numbers, whatever the platform, so that the error
// texts and every user of the socket see one set of codes.
#include <string>

namespace vedra::wsock {

inline constexpr int kWouldBlock = 10035;
inline constexpr int kNotConnected = 10057;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kNoData = 11004;
inline constexpr int kProtocolNotSupported = 10043;

// The text of a Winsock error number; "Not a Winsock error" for any other number.
std::string ErrorText(int code);
// The Winsock number of a system error (errno). A system error without a Winsock counterpart
// keeps its own number, which has no text of its own.
int FromErrno(int err);
// The Winsock number of a name-resolution failure (getaddrinfo's EAI_* codes).
int FromResolverError(int eai);

}  // namespace vedra::wsock
