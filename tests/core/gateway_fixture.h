/*
 * GatewayFixture installs an IconCounter as the notification sink in SetUp, removes it in TearDown
 * and seeds the server address and number. Client creates a TCP gateway on a given port with the
 * fixed clock. FormRequest fixes every transfer field except direction, remote name, size and
 * local path.
 */
#pragma once
// What the gateway tests share: a global-variable table of their own, a main window that counts
// the icon notifications, and the fixed clock of 09:30:00 on 5 January 2024.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "app/global_var.h"
#include "app/notifications.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway/tcp_sms_gw.h"

namespace gwtest {

class IconCounter : public vedra::INotificationSink {
 public:
  // Only state notifications count, with black and colour tallied apart. The mutex is there
  // because a client may notify from a worker thread while the test reads the counts.
  void Notify(int code, const std::string& first, const std::string&) override {
    if (code != vedra::notify::kState) return;
    std::lock_guard lock(mutex_);
    if (first == vedra::notify::kIconBlack) ++black_;
    if (first == vedra::notify::kIconColor) ++color_;
  }
  int black() const {
    std::lock_guard lock(mutex_);
    return black_;
  }
  int color() const {
    std::lock_guard lock(mutex_);
    return color_;
  }

 private:
  mutable std::mutex mutex_;
  int black_ = 0;
  int color_ = 0;
};

// A file transfer as the network settings form asks for it.
inline vedra::TransferRequest FormRequest(const std::string& direction, const std::string& remote,
                                          const std::string& size, const std::string& local) {
  vedra::TransferRequest r;
  r.direction = direction;
  r.remoteName = remote;
  r.size = size;
  r.identity = "23001155798wlodl";
  r.time = "20100506134820";
  r.code = "00000000";
  // Fills the 48-character reserve that ends the transfer header at offset 90.
  r.reserve = std::string(48, '0');
  r.localPath = local;
  return r;
}

inline std::tm FixedTime() {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from zero.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 30;
  t.tm_sec = 0;
  return t;
}

class GatewayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vedra::SetNotificationSink(&icons);
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kIsdn, "13912345678");
  }
  void TearDown() override { vedra::SetNotificationSink(nullptr); }

  // Writes the port into the shared table before building the client, so each call targets its own
  // server. Several clients may exist at once.
  std::unique_ptr<vedra::TFrameTcpSmsGw> Client(const std::string& port) {
    globals.setvalue(vedra::gv::kSvrPort, port);
    auto client = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    client->SetClock(FixedTime);
    return client;
  }

  vedra::TGlobalVar globals;
  IconCounter icons;
};

}  // namespace gwtest
