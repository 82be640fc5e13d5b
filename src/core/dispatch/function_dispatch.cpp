/*
 * Maps function names to captions and display names, builds the once-per-function notice for a
 * missing module, and opens a function window for a module through the window host. Dispatch keeps
 * a fixed order: an exit request closes the main window; a module with no frame stops before any
 * window exists; then the window is created or reused, shown with the frame, restored and placed,
 * and the module function is run. A new message window then takes the size and place saved in the
 * user's local record, read through SavedMsgnewGeometry and ParseSavedGeometry.
 */
#include "dispatch/function_dispatch.h"

#include <charconv>
#include <utility>

#include "app/mydmloader.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"

namespace vedra {
namespace {

// The one function whose new window takes a saved geometry after it has run.
constexpr const char* kNewMessage = "Func_msgnew";

// The Msgnew_ columns of a user record as the store lists it.
constexpr std::size_t kMsgnewWidth = 18, kMsgnewHeight = 19, kMsgnewTop = 20, kMsgnewLeft = 21;

// The whole text must be a number: "12a", "" and values outside int all give nullopt.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// Linear lookup. Each listed caption goes through Text. An unlisted function gets the literal
// "FormLoader".
std::string FunctionCaption(const std::string& function) {
  static const std::pair<const char*, const char*> kCaptions[] = {
      {"Func_msgnew",
       "新建短信 短信发送限量100条/小时，节假日500条/小时，发送费用与手机直接发送短信资费相同"},
      {"Func_msgrecv", "收件箱"},
      {"Func_msgsend", "已发信息"},
      {"Func_msgdraft", "草稿箱"},
      {"Func_msgapointment", "预约短信"},
      {"Func_msgrecycle", "回收站"},
      {"Func_groupsetup", "Func_groupsetup"},
      {"Func_groupmsg", "Func_groupmsg"},
      {"Func_contact", "联系人列表"},
      {"Func_Funpwdupdate", "修改密码"},
      {"Func_Funuserinfo", "用户资料"},
      {"Func_Clssys", "系统推荐"},
      {"Func_Clsprt", "常用短语"},
      {"Func_SmsHelp", "使用帮助"},
      {"Func_Vote", "意见反馈"},
      {"Func_Share", "精彩共享"},
  };
  for (const auto& [name, caption] : kCaptions)
    if (function == name) return Text(caption);
  return "FormLoader";
}

// Unlisted names, including Func_groupsetup and Func_groupmsg, give an empty string, which
// MissingModuleNotices::After takes as "no notice".
std::string FunctionName(const std::string& function) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"Func_msgnew", "新建短信"},        {"Func_msgrecv", "收件箱"},
      {"Func_msgsend", "已发短信"},       {"Func_msgdraft", "草稿箱"},
      {"Func_msgapointment", "预约短信"}, {"Func_msgrecycle", "回收站"},
      {"Func_contact", "联系人列表"},     {"Func_Funpwdupdate", "修改密码"},
      {"Func_Funuserinfo", "用户资料"},   {"Func_Clssys", "系统推荐"},
      {"Func_Clsprt", "常用短语"},        {"Func_SmsHelp", "使用帮助"},
      {"Func_Vote", "意见反馈"},          {"Func_Share", "精彩共享"},
  };
  for (const auto& [name, text] : kNames)
    if (function == name) return Text(text);
  return {};
}

// A function with no display name is shown by its raw name.
std::string MissingModuleNotice(const std::string& function, const std::string& modulesFolder) {
  std::string name = FunctionName(function);
  if (name.empty()) name = function;
  return Text("“") + name + Text("”的功能模块没有安装。模块放在程序目录的 Modules 文件夹：") +
         modulesFolder;
}

// Only a missing module of a named function gives a notice, and only the first time per function
// for this object: told_ refuses a repeated name.
std::string MissingModuleNotices::After(DispatchResult result, const std::string& function) {
  if (result != DispatchResult::ModuleMissing || FunctionName(function).empty()) return {};
  if (!told_.insert(function).second) return {};
  return MissingModuleNotice(function, folder_);
}

// Opened and ClosedMain are no failure and give an empty string. The final return covers values
// outside the listed cases.
std::string DescribeFailure(DispatchResult r, const std::string& module,
                            const std::string& function) {
  // Names come from outside (a web page); only their UTF-8 form is printed.
  const std::string m = FromGbk(module), f = FromGbk(function);
  switch (r) {
    case DispatchResult::Opened:
    case DispatchResult::ClosedMain:
      return {};
    case DispatchResult::NoModuleName:
      return "no module name was given";
    case DispatchResult::NoWindow:
      return "the window for " + f + " could not be created";
    case DispatchResult::ModuleMissing:
      return "module " + m + " is not loaded";
    case DispatchResult::FunctionFailed:
      return "module " + m + " failed to run " + f;
  }
  return "the function could not be opened";
}

FunctionDispatch::FunctionDispatch(IFunctionWindowHost& host)
    : host_(host), savedGeometry_(&SavedMsgnewGeometry) {}

// The exit request is checked before the empty-module test, so it works with any function name.
DispatchResult FunctionDispatch::Dispatch(const std::string& module, const std::string& function) {
  if (module == "system" && function == "SysExit") {
    host_.CloseMainWindow();
    return DispatchResult::ClosedMain;
  }
  if (module.empty()) return DispatchResult::NoModuleName;

  // Names come from outside too (notification 1046, the instance socket): a window is made only
  // for a module that can fill it, so unknown names cost nothing and leave nothing behind.
  if (!host_.HasModuleFrame(module)) return DispatchResult::ModuleMissing;

  bool isNew = false;
  // An existing window is reused; isNew records whether this call made it, which later decides
  // placement.
  if (!host_.HasFunctionWindow(function)) {
    if (!host_.CreateFunctionWindow(function, FunctionCaption(function)))
      return DispatchResult::NoWindow;
    isNew = true;
  }
  // Checked again where it is used: a frame destroyed by its module is no longer listed.
  if (!host_.ShowWithModuleFrame(function, module)) return DispatchResult::ModuleMissing;
  host_.RestoreFunctionWindow(function);
  // Placement applies only to a new window, and only when the main window's top is above 0. For
  // example, main left 500 and a window 300 wide gives x = 200, at the main window's top.
  if (isNew && host_.MainWindowRect().top > 0) PlaceLeftOfMainWindow(function);

  if (!host_.RunModuleFunction(module, function)) return DispatchResult::FunctionFailed;

  // A saved geometry replaces that placement. With no saved geometry, or no getter, the window is
  // placed left of the main window anyway.
  if (function == kNewMessage && isNew) {
    std::optional<WindowRect> saved = savedGeometry_ ? savedGeometry_() : std::nullopt;
    if (saved)
      host_.SetFunctionWindowGeometry(function, *saved);
    else
      PlaceLeftOfMainWindow(function);  // whatever the main window's top
  }
  return DispatchResult::Opened;
}

void FunctionDispatch::PlaceLeftOfMainWindow(const std::string& function) {
  const WindowRect main = host_.MainWindowRect();
  host_.MoveFunctionWindow(function, main.left - host_.FunctionWindowOuterWidth(function),
                           main.top);
}

// An empty width gives nullopt before any parsing. Top and left may be zero or negative; only
// width and height must be positive.
std::optional<WindowRect> ParseSavedGeometry(const std::string& width, const std::string& height,
                                             const std::string& top, const std::string& left) {
  if (width.empty()) return std::nullopt;
  auto w = WholeNumber(width), h = WholeNumber(height);
  auto t = WholeNumber(top), l = WholeNumber(left);
  // A record whose columns are not numbers (the placeholder record holds "-") gives the default
  // placement rather than a window of no size.
  if (!w || !h || !t || !l || *w <= 0 || *h <= 0) return std::nullopt;
  return WindowRect{*l, *t, *w, *h};
}

// Reads the user record for the current isdn from the local store and takes its first record.
std::optional<WindowRect> SavedMsgnewGeometry() {
  const std::string isdn = Mydmloader::g("isdn");
  if (isdn.empty()) return std::nullopt;  // an empty number would list every user record
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  if (!store) return std::nullopt;
  std::string reply;
  store->QueryUser(isdn, "", "", "", reply);
  std::optional<std::vector<Record>> records = QueryRecords(reply);
  if (!records || records->empty()) return std::nullopt;
  const Record& user = records->front();
  // Column kMsgnewLeft is index 21, so the record needs at least 22 columns.
  if (user.size() <= kMsgnewLeft) return std::nullopt;
  return ParseSavedGeometry(user[kMsgnewWidth], user[kMsgnewHeight], user[kMsgnewTop],
                            user[kMsgnewLeft]);
}

}  // namespace vedra
