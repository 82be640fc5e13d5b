// The dispatch of module functions against a recording window host: which window is made,
// shown, placed and told to run, and what a caller hears back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "dispatch/function_dispatch.h"
#include "localdata/local_op_codes.h"
#include "localdata/local_store.h"
#include "platform/codec.h"
#include "shell/entry_points.h"
#include "temp_folder.h"

using namespace vedra;

namespace {

// Records what the dispatch asks of the window host instead of making real windows. Windows are
// keyed by function name, `modules` decides which modules count as loaded, and `refuseWindows` and
// `failingFunctions` script the two failures a test can ask for.
class FakeHost : public IFunctionWindowHost {
 public:
  struct Window {
    std::string caption;
    bool shown = false;
    bool minimised = false;
    std::string frameOf;  // the module whose frame it holds
    // Fields are left, top, width, height, as the placement checks below read them. A new window
    // starts at left 100, top 100, size 688 by 545.
    WindowRect rect{100, 100, 688, 545};
  };

  bool HasFunctionWindow(const std::string& f) const override { return windows.count(f) > 0; }
  // The count is 0 or 1, so the set works as a membership test.
  bool HasModuleFrame(const std::string& module) const override { return modules.count(module); }
  // `operator[]` makes the entry. `order` logs each creation, so a test can tell that a second
  // opening made no new window.
  bool CreateFunctionWindow(const std::string& f, const std::string& caption) override {
    if (refuseWindows) return false;
    windows[f].caption = caption;
    order.push_back(f);
    return true;
  }
  // Fails for a module that is not loaded. Otherwise it takes the module's frame away from
  // whichever window held it, so at most one window has a given module's frame.
  bool ShowWithModuleFrame(const std::string& f, const std::string& module) override {
    if (!modules.count(module)) return false;
    for (auto& [name, w] : windows)
      if (w.frameOf == module) w.frameOf.clear();  // a module has one frame
    windows[f].shown = true;
    windows[f].frameOf = module;
    return true;
  }
  void RestoreFunctionWindow(const std::string& f) override { windows[f].minimised = false; }
  WindowRect MainWindowRect() const override { return main; }
  // The outer width adds 8 to the client width. With the default 688 that is 696, the amount the
  // dispatch moves a new window left of the main window.
  int FunctionWindowOuterWidth(const std::string& f) const override {
    return windows.at(f).rect.width + 8;
  }
  void MoveFunctionWindow(const std::string& f, int left, int top) override {
    windows[f].rect.left = left;
    windows[f].rect.top = top;
  }
  void SetFunctionWindowGeometry(const std::string& f, const WindowRect& r) override {
    windows[f].rect = r;
  }
  // The call is logged even when it fails, so a test sees the attempt as well as the failed
  // result.
  bool RunModuleFunction(const std::string& module, const std::string& f) override {
    runs.push_back(module + "/" + f);
    return !failingFunctions.count(f);
  }
  void CloseMainWindow() override { ++closeRequests; }

  std::map<std::string, Window> windows;
  std::vector<std::string> order;
  std::vector<std::string> runs;
  std::set<std::string> modules{"Module1", "Module12", "Module2"};
  std::set<std::string> failingFunctions;
  // The main window sits at left 900 and top 200. A new function window placed to its left lands
  // at 900 - 696 = 204.
  WindowRect main{900, 200, 260, 545};
  bool refuseWindows = false;
  int closeRequests = 0;
};

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    // The lambda reads `saved` on each call, so a test can change the saved geometry between two
    // dispatches.
    dispatch.SetGeometrySource([this] { return saved; });
  }
  FakeHost host;
  // `host` is declared before `dispatch`, so it is built first and destroyed after it.
  FunctionDispatch dispatch{host};
  std::optional<WindowRect> saved;
};

TEST_F(DispatchTest, SecondOpeningShowsTheSameWindowAndRunsTheFunctionAgain) {
  EXPECT_EQ(dispatch.Dispatch("Module12", "Func_msgsend"), DispatchResult::Opened);
  const WindowRect placed = host.windows["Func_msgsend"].rect;
  // Left is 900 - (688 + 8) = 204, and the top copies the main window's top of 200.
  EXPECT_EQ(placed, (WindowRect{900 - 696, 200, 688, 545}));  // left of the main window, tops equal

  // The user moved and minimised it; the second opening restores it where it is.
  host.windows["Func_msgsend"].rect = {10, 20, 700, 600};
  host.windows["Func_msgsend"].minimised = true;
  // The window already exists, so nothing is created. It is restored in place and the function is
  // run a second time.
  EXPECT_EQ(dispatch.Dispatch("Module12", "Func_msgsend"), DispatchResult::Opened);
  EXPECT_EQ(host.order, std::vector<std::string>{"Func_msgsend"});
  EXPECT_FALSE(host.windows["Func_msgsend"].minimised);
  EXPECT_EQ(host.windows["Func_msgsend"].rect, (WindowRect{10, 20, 700, 600}));
  EXPECT_EQ(host.runs,
            (std::vector<std::string>{"Module12/Func_msgsend", "Module12/Func_msgsend"}));
}

TEST_F(DispatchTest, NewWindowStaysWhereItIsWhenTheMainWindowIsAtTheTop) {
  // With the main window's top at 0, the new window keeps its default rect instead of being
  // placed.
  host.main.top = 0;
  EXPECT_EQ(dispatch.Dispatch("Module12", "Func_msgsend"), DispatchResult::Opened);
  EXPECT_EQ(host.windows["Func_msgsend"].rect, (WindowRect{100, 100, 688, 545}));
}

TEST_F(DispatchTest, CaptionsComeFromTheTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"Func_msgsend", "已发信息"},
      {"Func_msgrecv", "收件箱"},
      {"Func_groupsetup", "Func_groupsetup"},
      {"Func_Share", "精彩共享"},
      {"Func_msgnew",
       "新建短信 短信发送限量100条/小时，节假日500条/小时，发送费用与手机直接发送短信资费相同"},
      {"Func_unknown", "FormLoader"},
      {"func_msgsend", "FormLoader"},  // names are compared exactly
  };
  // `FunctionCaption` gives GBK bytes. `FromGbk` turns them into UTF-8 so they can be compared
  // with the literals. Unknown names, including a case variant, fall back to "FormLoader".
  for (const auto& [function, caption] : cases)
    EXPECT_EQ(FromGbk(FunctionCaption(function)), caption) << function;
  dispatch.Dispatch("Module1", "Func_SmsHelp");
  EXPECT_EQ(FromGbk(host.windows["Func_SmsHelp"].caption), "使用帮助");
}

TEST_F(DispatchTest, MissingModuleMakesNoWindowAndFailsEveryTime) {
  // Names as a page or another program may send them: none makes a window that would stay for
  // the rest of the run, however often it is asked for.
  const std::pair<const char*, const char*> cases[] = {
      {"Module99", "Func_vote"},     // a module not installed, a known function
      {"Module99", "Func_no_such"},  // nothing known
      {"system", "Func_x"},          // "system" only knows SysExit
      {"module12", "Func_msgsend"},  // names are compared exactly
      {"Module12 ", "Func_msgsend"},
  };
  // The same names are sent three times to show that repeated requests never leave a window behind
  // or run anything.
  for (int round = 0; round < 3; ++round)
    for (const auto& [module, function] : cases) {
      EXPECT_EQ(dispatch.Dispatch(module, function), DispatchResult::ModuleMissing)
          << module << " " << function;
      EXPECT_EQ(DescribeFailure(DispatchResult::ModuleMissing, module, function),
                std::string("module ") + module + " is not loaded");
    }
  EXPECT_TRUE(host.windows.empty());
  EXPECT_TRUE(host.order.empty());
  EXPECT_TRUE(host.runs.empty());

  // A function whose window exists, asked for with a module that is not loaded: the window stays
  // as it was, and the loaded module still opens it.
  EXPECT_EQ(dispatch.Dispatch("Module12", "Func_msgsend"), DispatchResult::Opened);
  // The unknown module is refused before anything touches the existing window, so its frame stays
  // with Module12.
  EXPECT_EQ(dispatch.Dispatch("Module98", "Func_msgsend"), DispatchResult::ModuleMissing);
  EXPECT_EQ(host.windows["Func_msgsend"].frameOf, "Module12");
  EXPECT_EQ(host.order, std::vector<std::string>{"Func_msgsend"});
  EXPECT_EQ(host.runs, std::vector<std::string>{"Module12/Func_msgsend"});
}

TEST_F(DispatchTest, FrameSitsInTheWindowOpenedLast) {
  // Opening the second group function takes the frame from the first window. Reopening the first
  // window takes it back without creating it again.
  dispatch.Dispatch("Module2", "Func_groupsetup");
  dispatch.Dispatch("Module2", "Func_groupmsg");
  EXPECT_EQ(host.windows["Func_groupsetup"].frameOf, "");
  EXPECT_EQ(host.windows["Func_groupmsg"].frameOf, "Module2");
  dispatch.Dispatch("Module2", "Func_groupsetup");
  EXPECT_EQ(host.windows["Func_groupsetup"].frameOf, "Module2");
  EXPECT_EQ(host.order, (std::vector<std::string>{"Func_groupsetup", "Func_groupmsg"}));
}

TEST_F(DispatchTest, SystemExitClosesTheMainWindowAndOpensNothing) {
  // SysExit asks the host to close the main window once. It makes no window and still counts as a
  // success.
  EXPECT_EQ(dispatch.Dispatch("system", "SysExit"), DispatchResult::ClosedMain);
  EXPECT_EQ(host.closeRequests, 1);
  EXPECT_TRUE(host.windows.empty());
  EXPECT_TRUE(Succeeded(DispatchResult::ClosedMain));
  // Another function of "system" is an ordinary (missing) module.
  EXPECT_EQ(dispatch.Dispatch("system", "Func_x"), DispatchResult::ModuleMissing);
  EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(DispatchTest, EmptyModuleNameOrRefusedWindowOpensNothing) {
  // An empty module name is refused before any window is asked for.
  EXPECT_EQ(dispatch.Dispatch("", "Func_msgnew"), DispatchResult::NoModuleName);
  EXPECT_TRUE(host.windows.empty());
  host.refuseWindows = true;
  // When the host refuses the window, the function is never run.
  EXPECT_EQ(dispatch.Dispatch("Module1", "Func_msgnew"), DispatchResult::NoWindow);
  EXPECT_TRUE(host.runs.empty());
}

TEST_F(DispatchTest, FailingFunctionLeavesItsWindowShownAndIsReported) {
  host.failingFunctions.insert("Func_msgsend");
  // The window is already made and shown when the function fails, so it stays visible.
  EXPECT_EQ(dispatch.Dispatch("Module12", "Func_msgsend"), DispatchResult::FunctionFailed);
  EXPECT_TRUE(host.windows["Func_msgsend"].shown);
  EXPECT_FALSE(Succeeded(DispatchResult::FunctionFailed));
  EXPECT_EQ(DescribeFailure(DispatchResult::FunctionFailed, "Module12", "Func_msgsend"),
            "module Module12 failed to run Func_msgsend");
}

TEST_F(DispatchTest, NewMessageWindowTakesItsSavedGeometryOnlyWhenNew) {
  saved = WindowRect{30, 40, 700, 560};
  // With the main window at the top, the default placement would leave the rect at 100,100. The
  // rect that is seen can therefore only have come from the saved geometry.
  host.main.top = 0;
  dispatch.Dispatch("Module1", "Func_msgnew");
  EXPECT_EQ(host.windows["Func_msgnew"].rect, (WindowRect{30, 40, 700, 560}));
  saved = WindowRect{1, 1, 800, 800};
  // The window already exists, so the new saved value is ignored and the rect stays as first set.
  dispatch.Dispatch("Module1", "Func_msgnew");
  EXPECT_EQ(host.windows["Func_msgnew"].rect, (WindowRect{30, 40, 700, 560}));
}

TEST_F(DispatchTest, NewMessageWindowWithoutSavedGeometryGoesLeftOfTheMainWindowEvenAtTheTop) {
  host.main = {500, 0, 260, 545};
  dispatch.Dispatch("Module1", "Func_msgnew");
  // Unlike the case with the main window at the top, Func_msgnew is placed left of the main window
  // at 500 - 696 = -196.
  EXPECT_EQ(host.windows["Func_msgnew"].rect, (WindowRect{500 - 696, 0, 688, 545}));
}

TEST(SavedGeometry, ColumnsThatAreNotASizeGiveTheDefaultPlacement) {
  struct Case {
    const char *w, *h, *t, *l;
    std::optional<WindowRect> want;
  } cases[] = {
      {"700", "560", "40", "30", WindowRect{30, 40, 700, 560}},
      {"700", "560", "-20", "-900", WindowRect{-900, -20, 700, 560}},  // on a left-hand screen
      {"", "560", "40", "30", std::nullopt},
      {"-", "-", "-", "-", std::nullopt},  // the placeholder record
      {"700", "", "40", "30", std::nullopt},
      {"0", "560", "40", "30", std::nullopt},
      {"700x", "560", "40", "30", std::nullopt},
      {"99999999999", "560", "40", "30", std::nullopt},
  };
  // Arguments go width, height, top, left, and the result is built as {left, top, width, height}.
  // Negative positions are accepted. Empty, zero, non-numeric and oversized values give no
  // geometry.
  for (const Case& c : cases)
    EXPECT_EQ(ParseSavedGeometry(c.w, c.h, c.t, c.l), c.want) << c.w << " " << c.h;
}

TEST(SavedGeometry, ReadFromTheSignedInUsersRecord) {
  TempFolder home;
  std::filesystem::create_directories(home.path() / "datas");
  TGlobalVar globals;
  TNamedObjectList objects;
  objects.Add(names::kFrameLocalDataSmsGw, std::make_unique<TFrameLocalDataSmsGw>(home.folder()));
  // `SavedMsgnewGeometry` finds the globals and the store through these installed pointers.
  Mydmloader::Install(&globals);
  Mydmloader::Install(&objects);
  auto* store = objects.Get<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  std::string reply;
  // The record's last four columns are width 710, height 580, top 12 and left 34, which gives {34,
  // 12, 710, 580} below. The test treats the reply "00000000" as success.
  store->ExecuteLocalOp(localop::kInsertUser, "13800138000|u|||||||||||||pw|0|||||710|580|12|34",
                        reply);
  ASSERT_EQ(reply, "00000000");
  // Msgnew_width empty: no saved geometry, whatever the other columns hold.
  store->ExecuteLocalOp(localop::kInsertUser, "13900000000|v|||||||||||||pw|0|||||||1|5", reply);
  ASSERT_EQ(reply, "00000000");

  // With no "isdn" set there is no signed-in user, so no geometry is given.
  EXPECT_EQ(SavedMsgnewGeometry(), std::nullopt);  // nobody signed in: no record is looked at
  globals.setvalue("isdn", "13800138000");
  EXPECT_EQ(SavedMsgnewGeometry(), (WindowRect{34, 12, 710, 580}));
  globals.setvalue("isdn", "13900000000");
  EXPECT_EQ(SavedMsgnewGeometry(), std::nullopt);
  // A number with no user record also gives no geometry.
  globals.setvalue("isdn", "13700000000");
  EXPECT_EQ(SavedMsgnewGeometry(), std::nullopt);

  // Clears the installed pointers before the local store, globals and object list are destroyed,
  // so no later test reaches freed objects.
  Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
}

TEST(MissingModuleNotices, OncePerKnownFunctionAndRunOnlyForAMissingModule) {
  // The notice text ends with the modules folder passed in here.
  MissingModuleNotices notices("/opt/vedra/Modules/");
  const std::string newMessage =
      Text("“新建短信”的功能模块没有安装。模块放在程序目录的 Modules 文件夹：") +
      "/opt/vedra/Modules/";
  struct Case {
    DispatchResult result;
    const char* function;
    bool told;
  };
  const Case cases[] = {
      {DispatchResult::Opened, "Func_msgnew", false},
      {DispatchResult::FunctionFailed, "Func_msgnew", false},  // the module is there
      {DispatchResult::NoWindow, "Func_msgnew", false},
      {DispatchResult::ModuleMissing, "Func_msgnew", true},
      {DispatchResult::ModuleMissing, "Func_msgnew", false},   // told before in this run
      {DispatchResult::ModuleMissing, "Func_msgdraft", true},  // another function: its own
      {DispatchResult::ModuleMissing, "Func_nosuch", false},   // a name from outside
      {DispatchResult::ModuleMissing, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Only ModuleMissing for a known function gives a notice, and only the first time for each
    // function in this object. Unknown and empty names never give one.
    const std::string notice = notices.After(c.result, c.function);
    EXPECT_EQ(!notice.empty(), c.told) << static_cast<int>(c.result);
    if (c.told && std::string(c.function) == "Func_msgnew") {
      EXPECT_EQ(notice, newMessage);
    }
  }
  // Each run starts afresh.
  EXPECT_EQ(MissingModuleNotices("/m/").After(DispatchResult::ModuleMissing, "Func_msgnew"),
            Text("“新建短信”的功能模块没有安装。模块放在程序目录的 Modules 文件夹：") + "/m/");
}

TEST(MissingModuleNotices, EveryEntryPointsFunctionHasAName) {
  // A function the user can click must be named in its notice, not by its internal name.
  for (const EntryPoint& e : EntryPoints()) {
    SCOPED_TRACE(e.name);
    // The two group functions have no entry the user sees (their actions are hidden, untitled).
    if (std::string_view(e.function).starts_with("Func_group")) continue;
    EXPECT_FALSE(FunctionName(e.function).empty());
  }
  // The name from `FunctionName` can differ from the window caption: "已发短信" here versus the
  // caption "已发信息" for the same function.
  EXPECT_EQ(FunctionName("Func_Clsprt"), Text("常用短语"));
  EXPECT_EQ(FunctionName("Func_msgsend"), Text("已发短信"));
}

}  // namespace
