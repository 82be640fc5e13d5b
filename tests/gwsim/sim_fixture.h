#pragma once
// A running simulator with the demo data, on loopback ports of its own.
#include <gtest/gtest.h>

#include "gateway_simulator.h"
#include "raw_client.h"

namespace gwtest {

class SimulatorTest : public ::testing::Test {
 protected:
  explicit SimulatorTest(std::string seed = "demo") {
    vedra::gwsim::Options options;
    options.seed = std::move(seed);
    sim = std::make_unique<vedra::gwsim::Simulator>(options);
  }
  void SetUp() override { ASSERT_TRUE(sim->Start()) << sim->LastError(); }
  int port() const { return sim->GatewayPort(); }

  std::unique_ptr<vedra::gwsim::Simulator> sim;
};

}  // namespace gwtest
