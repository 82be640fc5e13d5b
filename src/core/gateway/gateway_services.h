#pragma once
// How start-up creates the gateway client and the file transfer client and registers them as
// "FrameTcpSmsGw" and "FrameFtpSmsGw". Both use the process's global-variable table, which
// start-up installs before it creates the services.
#include "app/shell_controller.h"

namespace vedra {

// The gateway client; creating it sets "serial" to "0".
ServiceFactory TcpGatewayFactory();
ServiceFactory FtpClientFactory();

}  // namespace vedra
