/*
 * Gives each gateway operation its numeric command code; every operation method of TFrameTcpSmsGw
 * passes exactly one of these to SendRequest, and the operation catalogue stores the same constant
 * beside the operation's name and parameters.
 */
#pragma once
// The command codes of the gateway operations; on the wire as eight upper-case hex digits.
#include <cstdint>

namespace vedra::cmd {

// All 27 values differ, so a code alone picks out one operation.
inline constexpr std::uint32_t kFetchUserInfo = 0x126C0101;
inline constexpr std::uint32_t kSignUp = 0x126C0103;
inline constexpr std::uint32_t kRequestPassword = 0x126C0104;
inline constexpr std::uint32_t kChangePassword = 0x126C0107;
inline constexpr std::uint32_t kLogin = 0x126C0110;
inline constexpr std::uint32_t kHeartbeat = 0x126C0111;
inline constexpr std::uint32_t kLogout = 0x126C0112;
inline constexpr std::uint32_t kSetVersion = 0x126C0114;
inline constexpr std::uint32_t kClearSentMonth = 0x126C0217;
inline constexpr std::uint32_t kClearScheduledMonth = 0x126C0220;
inline constexpr std::uint32_t kClearDraftsMonth = 0x126C0221;
// ClearInboxThisMonth sends these two: the listing twice, then one state change per message.
inline constexpr std::uint32_t kListInbox = 0x126C0301;
inline constexpr std::uint32_t kSetInboxState = 0x126C0304;
inline constexpr std::uint32_t kListContacts = 0x126C0402;
inline constexpr std::uint32_t kAddGroup = 0x126C0403;
inline constexpr std::uint32_t kRenameGroup = 0x126C0404;
inline constexpr std::uint32_t kRemoveGroup = 0x126C0405;
inline constexpr std::uint32_t kAddContact = 0x126C0406;
inline constexpr std::uint32_t kEditContact = 0x126C0407;
inline constexpr std::uint32_t kRemoveContact = 0x126C0408;
inline constexpr std::uint32_t kAddContactWithGroup = 0x126C0409;
inline constexpr std::uint32_t kListGroups = 0x126C0410;
inline constexpr std::uint32_t kRemoveAllGroups = 0x126C0411;
// ClearPhrases sends these three, in this order.
inline constexpr std::uint32_t kListPhraseClasses = 0x126C0501;
inline constexpr std::uint32_t kListPhrases = 0x126C0502;
inline constexpr std::uint32_t kRemovePhrase = 0x126C0505;
inline constexpr std::uint32_t kCheckVersion = 0x126C0602;

}  // namespace vedra::cmd
