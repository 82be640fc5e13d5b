/*
 * Walks the system's interface list for the first link-layer entry that is not a loopback and has
 * a nonzero six-byte hardware address, and formats that address as text.
 */
#include "platform/adapter_address.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <cstdio>

namespace vedra {

std::string FirstAdapterAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string result;
  // The loop stops at the first address found, so later adapters are never looked at.
  for (ifaddrs* a = list; a && result.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    // Only six-byte addresses are taken; any other length is skipped.
    if (ll->sll_halen != 6) continue;
    bool allZero = true;
    for (int i = 0; i < 6; ++i) allZero = allZero && ll->sll_addr[i] == 0;
    if (allZero) continue;  // tunnels and the like carry no hardware address
    // Seventeen characters of "XX-XX-XX-XX-XX-XX" plus the terminating NUL.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", ll->sll_addr[0],
                  ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                  ll->sll_addr[5]);
    result = text;
  }
  ::freeifaddrs(list);
  return result;
}

}  // namespace vedra
