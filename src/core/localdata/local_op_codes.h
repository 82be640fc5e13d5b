/*
 * Twelve 32-bit codes naming the local operations; the store's typed methods pass them to
 * ExecuteLocalOp, and FindOp in local_ops looks an operation up by them.
 */
#pragma once
// The local operation codes, beside the gateway's 126C.... codes.
#include <cstdint>

namespace vedra::localop {
// Four codes per table (users, then groups, then contacts), each block in the order insert, query,
// update, delete.
inline constexpr std::uint32_t kInsertUser = 0x126C0001;
inline constexpr std::uint32_t kQueryUser = 0x126C0002;
inline constexpr std::uint32_t kUpdateUser = 0x126C0003;
inline constexpr std::uint32_t kDeleteUser = 0x126C0004;
inline constexpr std::uint32_t kInsertGroup = 0x126C0005;
inline constexpr std::uint32_t kQueryGroup = 0x126C0006;
inline constexpr std::uint32_t kUpdateGroup = 0x126C0007;
inline constexpr std::uint32_t kDeleteGroup = 0x126C0008;
inline constexpr std::uint32_t kInsertContact = 0x126C0009;
inline constexpr std::uint32_t kQueryContact = 0x126C000A;
inline constexpr std::uint32_t kUpdateContact = 0x126C000B;
inline constexpr std::uint32_t kDeleteContact = 0x126C000C;
}  // namespace vedra::localop
