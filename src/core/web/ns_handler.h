#pragma once
// Serving the pages in `face` to a browser: one handler object per request, in the shape of a
// pluggable protocol (Start builds the whole page, Read hands it out in parts, Terminate lets
// it go), and the page service that holds what all requests share: the folder, the template
// engine and the table of template functions.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "web/html_templete.h"
#include "web/page_address.h"

namespace vedra::web {

// The answers of the protocol calls.
enum class Hr {
  Ok,          // done
  False,       // Read: the last part has been handed out
  Pending,     // Read: more is to come
  NotImpl,     // Abort, Suspend, Resume, Seek
  UseDefault,  // Start: the address is not ours; the browser's own handling applies
  NotFound,    // Start: the file or template cannot be read
  Refused,     // Start: the path would leave `face`
  BadQuery,    // Start: the query holds a malformed "%" escape
  NotStarted,  // Read before a successful Start or after Terminate
};
const char* Describe(Hr hr);

// Where a handler reports the page: once with the data flags and the size, then the result.
class IProtocolSink {
 public:
  virtual ~IProtocolSink() = default;
  // First data, last data and all data available.
  static constexpr unsigned kAllDataFlags = 13;
  virtual void ReportData(unsigned flags, std::size_t progress, std::size_t progressMax) = 0;
  virtual void ReportResult(Hr result) = 0;
};

// A template function: gets the name it was asked for and the engine (the request's fields).
using TemplateFunction = std::function<std::string(const std::string& name, const THtmlTemplete&)>;

class PageService {
 public:
  // A page larger than this is refused rather than held in memory.
  static constexpr std::size_t kMaxPageBytes = 64u << 20;

  // `programFolder` holds `face`.
  explicit PageService(const std::filesystem::path& programFolder);

  const std::filesystem::path& FaceFolder() const { return face_; }
  // The function table starts empty; a module may add functions to it.
  void RegisterFunction(const std::string& name, TemplateFunction function);

  // The bytes served for `address` (given whole or after the prefix), with the reason when
  // refused. The whole Start/Read/Terminate round, for callers that want only the bytes.
  Hr GetPage(std::string_view address, std::string& bytes, std::string* why = nullptr);

 private:
  friend class TOurNSHandler;
  // Builds the page for a handled address into `page`.
  Hr BuildPage(const PageAddress& address, std::string& page, std::string& why);
  std::string CallFunction(const std::string& name, const THtmlTemplete& engine) const;

  std::filesystem::path face_;
  std::mutex engineLock_;  // one engine, shared by every request, whatever thread it comes from
  THtmlTemplete engine_;
  mutable std::mutex functionsLock_;
  std::map<std::string, TemplateFunction, std::less<>> functions_;
};

class TOurNSHandler {
 public:
  explicit TOurNSHandler(PageService& service) : service_(service) {}

  Hr Start(std::string_view address, IProtocolSink* sink);
  Hr Continue() { return Hr::Ok; }
  Hr Abort() { return Hr::NotImpl; }
  Hr Terminate();
  Hr Suspend() { return Hr::NotImpl; }
  Hr Resume() { return Hr::NotImpl; }
  // Copies up to `count` bytes; False once everything has been read, else Pending.
  Hr Read(char* buffer, std::size_t count, std::size_t& read);
  Hr Seek() { return Hr::NotImpl; }
  Hr LockRequest() { return Hr::Ok; }
  Hr UnlockRequest() { return Hr::Ok; }

  const std::string& Address() const { return address_; }
  std::size_t Position() const { return position_; }
  std::size_t TotalSize() const { return page_.size(); }
  // Why the last Start failed, in English.
  const std::string& Error() const { return error_; }

 private:
  PageService& service_;
  std::string address_;
  std::size_t position_ = 0;
  IProtocolSink* sink_ = nullptr;
  std::string page_;
  bool started_ = false;
  std::string error_;
};

// The service created at start-up, for the module host and the browser's scheme handler; null
// before and after.
PageService* Pages();
void InstallPages(PageService* service);

}  // namespace vedra::web
