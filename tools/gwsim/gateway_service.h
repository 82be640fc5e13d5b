#pragma once
// One gateway exchange on an accepted connection: read the request, carry it out, reply.
#include "sim_state.h"
#include "tcp_server.h"

namespace vedra::gwsim {

void ServeGateway(Connection& connection, SimState& state);

}  // namespace vedra::gwsim
