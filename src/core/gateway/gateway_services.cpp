/*
 * Supplies two factories; each, given a list and a name, adds a newly made default gateway client
 * or file transfer client under that name.
 */
#include "gateway/gateway_services.h"

#include <memory>

#include "gateway/ftp_sms_gw.h"
#include "gateway/tcp_sms_gw.h"

namespace vedra {

ServiceFactory TcpGatewayFactory() {
  return [](TNamedObjectList& list, const char* name) {
    list.Add(name, std::make_unique<TFrameTcpSmsGw>());
  };
}

ServiceFactory FtpClientFactory() {
  return [](TNamedObjectList& list, const char* name) {
    list.Add(name, std::make_unique<TFrameFtpSmsGw>());
  };
}

}  // namespace vedra
