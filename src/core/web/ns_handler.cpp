/*
 * Builds each page of the face folder in one go when a handler starts, then hands its bytes out
 * through Read until Terminate drops them. TOurNSHandler::Start checks the address with
 * SplitPageAddress and asks the shared PageService to build it. Plain files are read whole;
 * template pages are loaded into the one engine, given the query's fields and rendered, with func:
 * tags answered from the registered function table. GetPage runs that whole round for callers that
 * want only the bytes, and Pages/InstallPages publish the service created at start-up.
 */
#include "web/ns_handler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>

#include "web/page_address.h"

namespace vedra::web {
namespace {

// Read and written atomically, so any thread may fetch the service while start-up or shut-down
// sets it.
std::atomic<PageService*> installed{nullptr};

Hr ReadPlainFile(const std::filesystem::path& file, std::string& page, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "no such file in face";
    return Hr::NotFound;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // A file above kMaxPageBytes is Refused, while a size that cannot be read counts as NotFound;
  // for example, 70 MB against the 64 MB limit is Refused.
  if (ec || size > PageService::kMaxPageBytes) {
    why = ec ? "the file cannot be read" : "the file is too large to serve";
    return ec ? Hr::NotFound : Hr::Refused;
  }
  std::ifstream in(file, std::ios::binary);
  page.assign(static_cast<std::size_t>(size), '\0');
  // The peek must reach EOF, so a file that grew after its size was taken is refused rather than
  // served cut off.
  if (!in || !in.read(page.data(), static_cast<std::streamsize>(size)) || in.peek() != EOF) {
    page.clear();
    why = "the file cannot be read whole";
    return Hr::NotFound;
  }
  return Hr::Ok;
}

}  // namespace

const char* Describe(Hr hr) {
  switch (hr) {
    case Hr::Ok:
      return "done";
    case Hr::False:
      return "all data read";
    case Hr::Pending:
      return "more data to come";
    case Hr::NotImpl:
      return "not implemented";
    case Hr::UseDefault:
      return "the address is not under the namespace prefix";
    case Hr::NotFound:
      return "the page cannot be read";
    case Hr::Refused:
      return "the address is refused";
    case Hr::BadQuery:
      return "the query holds a malformed % escape";
    case Hr::NotStarted:
      return "the request has not started";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

PageService::PageService(const std::filesystem::path& programFolder)
    : face_(programFolder / kFaceFolder) {}

void PageService::RegisterFunction(const std::string& name, TemplateFunction function) {
  std::lock_guard guard(functionsLock_);
  functions_[name] = std::move(function);
}

std::string PageService::CallFunction(const std::string& name, const THtmlTemplete& engine) const {
  TemplateFunction function;
  {
    std::lock_guard guard(functionsLock_);
    // The function is copied under the lock and called after the lock is released, so a function
    // may itself register functions without blocking on this lock.
    if (auto it = functions_.find(name); it != functions_.end()) function = it->second;
  }
  // A missing function does not fail the page: this text appears where the tag was.
  if (!function) return "function:'" + name + "' not found";
  return function(name, engine);
}

Hr PageService::BuildPage(const PageAddress& address, std::string& page, std::string& why) {
  std::optional<std::filesystem::path> file = ResolveFacePath(face_, address.path, &why);
  if (!file) return Hr::Refused;
  if (!address.isTemplate) return ReadPlainFile(*file, page, why);

  // Held from loading to rendering because the one engine keeps template, fields and output
  // between these calls; page receives a copy of the output before the lock is released on return.
  std::lock_guard guard(engineLock_);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec) ||
      std::filesystem::file_size(*file, ec) > kMaxPageBytes || ec ||
      !engine_.Load(*file, address.path)) {
    why = "the template cannot be read";
    return Hr::NotFound;
  }
  if (!engine_.SetQuery(address.query)) {
    why = Describe(Hr::BadQuery);
    return Hr::BadQuery;
  }
  // The resolver belongs to the service, not to the request that happened to install it, so it
  // outlives every handler object.
  if (!engine_.HasFunctionHook())
    engine_.SetFunctionHook(
        [this](const std::string& name, const THtmlTemplete& e) { return CallFunction(name, e); });
  page = engine_.Render();
  return Hr::Ok;
}

Hr PageService::GetPage(std::string_view address, std::string& bytes, std::string* why) {
  TOurNSHandler handler(*this);
  const std::string whole = CompleteAddress(address);
  Hr hr = handler.Start(whole, nullptr);
  if (hr != Hr::Ok) {
    if (why) *why = handler.Error();
    return hr;
  }
  // A single Read of the full size takes the whole page, since Start has built it completely.
  bytes.resize(handler.TotalSize());
  std::size_t read = 0;
  handler.Read(bytes.data(), bytes.size(), read);
  handler.Terminate();
  return Hr::Ok;
}

Hr TOurNSHandler::Start(std::string_view address, IProtocolSink* sink) {
  std::optional<PageAddress> page = SplitPageAddress(address);
  if (!page) {
    error_ = Describe(Hr::UseDefault);
    return Hr::UseDefault;
  }
  address_ = std::string(address);
  position_ = 0;
  sink_ = sink;
  page_.clear();
  // Cleared before building, so a failed Start leaves Read answering NotStarted.
  started_ = false;
  error_.clear();
  std::string built;
  const Hr hr = service_.BuildPage(*page, built, error_);
  if (hr != Hr::Ok) {
    sink_ = nullptr;
    return hr;
  }
  page_ = std::move(built);
  started_ = true;
  if (sink_) {
    // The sink hears the whole size as both progress and maximum, since the page is complete at
    // once.
    sink_->ReportData(IProtocolSink::kAllDataFlags, page_.size(), page_.size());
    sink_->ReportResult(Hr::Ok);
  }
  return Hr::Ok;
}

Hr TOurNSHandler::Terminate() {
  page_.clear();
  // shrink_to_fit lets go of the page's memory, not only its contents; a Read after this answers
  // NotStarted until the next Start resets the position.
  page_.shrink_to_fit();
  sink_ = nullptr;
  started_ = false;
  return Hr::Ok;
}

Hr TOurNSHandler::Read(char* buffer, std::size_t count, std::size_t& read) {
  read = 0;
  if (!started_) return Hr::NotStarted;
  read = std::min(count, page_.size() - position_);
  if (read) std::memcpy(buffer, page_.data() + position_, read);
  position_ += read;
  // With a 10-byte page and count 4, Read gives 4 bytes and Pending, 4 and Pending, then 2 and
  // False; further reads give 0 and False.
  return position_ == page_.size() ? Hr::False : Hr::Pending;
}

PageService* Pages() { return installed.load(); }
void InstallPages(PageService* service) { installed.store(service); }

}  // namespace vedra::web
