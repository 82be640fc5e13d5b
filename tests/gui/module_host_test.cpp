// The module host against real plugins: the test module and the misfits built beside it
// (VEDRA_TEST_MODULES), copied into a temporary program folder for every test.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "app/notifications.h"
#include "module_loader.h"
#include "vedra_host.h"
#include "web/ns_handler.h"

using namespace vedra;

namespace {

// The name the test module reports for itself; the loader lists the module and its frame under it,
// and every lookup through module() and frame() uses it.
const QString kName = QStringLiteral("TestModule1");

// One notification as the sink saw it; the defaulted == lets QCOMPARE check a whole vector of them
// at once.
struct Received {
  int code;
  std::string first;
  std::string second;
  bool operator==(const Received&) const = default;
};

// Stands in for the main window as notification sink: it records each call in order, then runs
// `then`, so a test can react from inside the notification as the real receiver would.
class RecordingSink : public INotificationSink {
 public:
  void Notify(int code, const std::string& first, const std::string& second) override {
    received.push_back({code, first, second});
    // `then` runs after the call is recorded, so the record stays even when the callback tears
    // down the loader, as unloadWhileModuleRuns does.
    if (then) then(code);
  }
  std::vector<Received> received;
  std::function<void(int)> then;  // runs inside the notification, as the main window would
};

// If VEDRA_TEST_MODULES is unset the path resolves against the working directory; initTestCase
// checks the test module exists there so that case fails early and plainly.
QString Built(const QString& relative) {
  return QDir(qEnvironmentVariable("VEDRA_TEST_MODULES")).filePath(relative);
}

// Whether the dynamic linker still has the library mapped.
bool IsMapped(const QString& path) {
  // RTLD_NOLOAD gives a handle only for a library already loaded, without loading it; that handle
  // adds a reference, so it is closed at once to leave the count as it was.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

// init() gives each test a new temporary folder, global variable table, named object list and
// sink; cleanup() uninstalls them, so no test sees another's state.
class ModuleHostTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void loadTakesOnlyModulesOfOurs();
  void moduleFolderIsModDir_data();
  void moduleFolderIsModDir();
  void shippedModulesComeFirst();
  void frameIsListedUnderModuleName();
  void textsOutliveTheModule();
  void triggerFunction_data();
  void triggerFunction();
  void inputAndOutputMayBeOneList();
  void globalVariablesCrossAsGbk();
  void namedObjectsReachTheModule();
  void moduleNotificationReachesMainWindow();
  void moduleGetsPageBytes();
  void hostForwardsNotifications_data();
  void hostForwardsNotifications();
  void faultInEntryPoint_data();
  void faultInEntryPoint();
  void unloadDeletesFrame_data();
  void unloadDeletesFrame();
  void unloadWhileModuleRuns();

 private:
  // A new program folder; its Modules folder holds the test module plus `extra` (file name ->
  // source path, an empty source meaning random bytes).
  QString ProgramFolder(const QList<std::pair<QString, QString>>& extra = {});
  // Loads a fresh program folder holding only the test module; returns null unless exactly one
  // module loaded, so callers need only QVERIFY(loader).
  std::unique_ptr<TMyDMLoader> LoadedModule();

  // Recreated in each init(); replacing it removes the previous test's folders from disk.
  std::unique_ptr<QTemporaryDir> temp_;
  // Never reset, so folder names keep climbing across tests; they only need to be unique inside
  // the current temp_.
  int folders_ = 0;
  // Handed to Mydmloader by raw pointer; cleanup() uninstalls them before the next init() destroys
  // and replaces them, so the loader never keeps a pointer to a destroyed table.
  std::unique_ptr<TGlobalVar> table_;
  std::unique_ptr<TNamedObjectList> objects_;
  // Reassigned in init(), which drops the previous test's records and its `then`.
  RecordingSink sink_;
};

void ModuleHostTest::initTestCase() {
  QVERIFY2(QFile::exists(Built("Modules/libtestmodule.so")),
           "VEDRA_TEST_MODULES must point at the built test modules");
}

void ModuleHostTest::init() {
  temp_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temp_->isValid());
  table_ = std::make_unique<TGlobalVar>();
  objects_ = std::make_unique<TNamedObjectList>();
  // Installed before any module loads, since a module may read variables or objects while
  // attaching.
  Mydmloader::Install(table_.get());
  Mydmloader::Install(objects_.get());
  sink_ = RecordingSink();
  SetNotificationSink(&sink_);
  // Every warning a test causes is one it expects.
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void ModuleHostTest::cleanup() {
  SetNotificationSink(nullptr);
  // The casts pick the Install overload; a bare nullptr would fit both. Teardown runs in the
  // reverse order of init().
  Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
}

// Each call makes a new numbered folder, so several program folders in one test do not collide;
// any failure (mkpath, copy, write) yields an empty string, which callers test.
QString ModuleHostTest::ProgramFolder(const QList<std::pair<QString, QString>>& extra) {
  const QString folder = temp_->filePath(QString::number(++folders_));
  const QDir modules(QDir(folder).filePath(QStringLiteral("Modules")));
  // mkpath(".") creates both the program folder and its Modules folder in one step.
  if (!modules.mkpath(QStringLiteral("."))) return {};
  QList<std::pair<QString, QString>> files = extra;
  files.append({QStringLiteral("libtestmodule.so"), Built("Modules/libtestmodule.so")});
  for (const auto& [name, source] : files) {
    const QString target = modules.filePath(name);
    if (!source.isEmpty()) {
      // QFile::copy refuses an existing target, so an extra entry named libtestmodule.so would
      // make this return empty.
      if (!QFile::copy(source, target)) return {};
      continue;
    }
    // An empty source becomes 4096 bytes from a generator with a fixed seed, so the broken library
    // has the same content on every run and a failure reproduces.
    QByteArray garbage(4096, '\0');
    QRandomGenerator random(20240611);
    for (char& byte : garbage) byte = static_cast<char>(random.bounded(256));
    QFile file(target);
    // A short write counts as failure, so the loader never meets a truncated file by accident.
    if (!file.open(QIODevice::WriteOnly) || file.write(garbage) != garbage.size()) return {};
  }
  return folder;
}

std::unique_ptr<TMyDMLoader> ModuleHostTest::LoadedModule() {
  auto loader = std::make_unique<TMyDMLoader>();
  const QString folder = ProgramFolder();
  // Load returns how many modules it took, as the other tests compare it with count().
  if (folder.isEmpty() || loader->Load(folder) != 1) return nullptr;
  return loader;
}

void ModuleHostTest::loadTakesOnlyModulesOfOurs() {
  const QString folder = ProgramFolder({
      {QStringLiteral("libbroken.so"), QString()},
      {QStringLiteral("libforeign.so"), Built("Foreign/libforeign.so")},
      {QStringLiteral("libimpostor.so"), Built("Foreign/libimpostor.so")},
      {QStringLiteral("libnameless.so"), Built("Foreign/libnameless.so")},
      {QStringLiteral("libplain.so"), Built("Foreign/libplain.so")},
      {QStringLiteral("libunresolved.so"), Built("Foreign/libunresolved.so")},
      {QStringLiteral("libtestmodule_again.so"), Built("Modules/libtestmodule.so")},
  });
  QVERIFY(!folder.isEmpty());
  // Not named like a library: not looked at.
  QFile notes(QDir(folder).filePath(QStringLiteral("Modules/readme.txt")));
  QVERIFY(notes.open(QIODevice::WriteOnly));
  notes.write("Modules for the test program.\n");
  notes.close();
  // One line for each library skipped, naming it and the reason.
  const std::pair<const char*, const char*> skipped[] = {
      {"libbroken.so", "not a plugin"},
      {"libforeign.so", "another interface"},
      {"libimpostor.so", "does not implement the module interface"},
      {"libnameless.so", "no module name"},
      {"libplain.so", "not a plugin"},
      {"libtestmodule_again.so", "\"TestModule1\" already loaded from .*/libtestmodule.so"},
      {"libunresolved.so", "cannot be loaded"},
  };
  // With failOnWarning(".*") set in init(), any warning not expected here fails the test, as does
  // an expected one that never comes. The file name is escaped for its dots; the reason is used as
  // a pattern as it stands, so the ".*" in the duplicate's reason matches the first copy's full
  // path. Example: "/libbroken\.so skipped: .*not a plugin".
  for (const auto& [file, why] : skipped)
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("/%1 skipped: .*%2")
                                             .arg(QRegularExpression::escape(QLatin1String(file)),
                                                  QLatin1String(why))));

  TMyDMLoader loader;
  // The default folder name, which is why ProgramFolder puts modules under Modules.
  QCOMPARE(loader.ModDir(), QStringLiteral("Modules"));
  QCOMPARE(loader.Load(folder), 1);
  QCOMPARE(loader.count(), 1);
  QCOMPARE(loader.moduleNames(), QStringList{kName});
  QVERIFY(loader.module(kName));
  // The copy taken is the one named libtestmodule.so, not the _again duplicate.
  QVERIFY(loader.module(kName)->fileName().endsWith(QLatin1String("/Modules/libtestmodule.so")));
  // Nothing of the rejected libraries stays in the process.
  for (const auto& [file, why] : skipped)
    QVERIFY2(!IsMapped(QDir(folder).filePath(QStringLiteral("Modules/") + QLatin1String(file))),
             file);
}

void ModuleHostTest::moduleFolderIsModDir_data() {
  QTest::addColumn<QString>("content");
  QTest::addColumn<int>("loaded");
  // "content" says what the Plugins folder holds; "loaded" is the count Load must report.
  QTest::newRow("no module folder") << "none" << 0;
  QTest::newRow("empty module folder") << "empty" << 0;
  QTest::newRow("module in it") << "module" << 1;
}

void ModuleHostTest::moduleFolderIsModDir() {
  QFETCH(QString, content);
  QFETCH(int, loaded);
  // The program folder has the test module in "Modules"; the loader is told to look elsewhere.
  const QString folder = ProgramFolder();
  const QDir plugins(QDir(folder).filePath(QStringLiteral("Plugins")));
  // For "none" the Plugins folder does not exist at all, and Load must still return 0 without a
  // warning.
  if (content != QLatin1String("none")) QVERIFY(plugins.mkpath(QStringLiteral(".")));
  if (content == QLatin1String("module"))
    QVERIFY(QFile::copy(Built("Modules/libtestmodule.so"), plugins.filePath("libtestmodule.so")));

  TMyDMLoader loader;
  // Set by name through QObject::setProperty. The Modules folder keeps its copy, so the rows
  // expecting 0 show that Load does not fall back to it.
  loader.setProperty("ModDir", QStringLiteral("Plugins"));
  QCOMPARE(loader.Load(folder), loaded);
  QCOMPARE(loader.count(), loaded);
  QCOMPARE(loader.module(kName) != nullptr, loaded == 1);
}

void ModuleHostTest::shippedModulesComeFirst() {
  // An installed program: its shipped module folder, then the user's own "Modules" (which here
  // holds a copy of the same module, as an older version would be). The shipped one is loaded,
  // the user's copy skipped; a missing folder is no error.
  const QString user = ProgramFolder();
  // The shipped folder lies inside temp_ but outside the numbered program folder, as an installed
  // location would.
  const QString shipped = temp_->filePath(QStringLiteral("usr/lib/vedra/Modules"));
  QVERIFY(QDir().mkpath(shipped));
  QVERIFY(QFile::copy(Built("Modules/libtestmodule.so"), shipped + "/libtestmodule.so"));
  // The warning names the user's copy as skipped and the shipped one as already loaded, which
  // proves the shipped folder was read first.
  QTest::ignoreMessage(
      QtWarningMsg,
      QRegularExpression(
          QStringLiteral("%1/Modules/libtestmodule.so skipped: module name \"TestModule1\" "
                         "already loaded from .*usr/lib/vedra/Modules/libtestmodule.so")
              .arg(QRegularExpression::escape(user))));
  TMyDMLoader loader;
  // Folders are read in the given order; the missing one comes first, and since any warning would
  // fail the test, it must be passed over silently.
  QCOMPARE(loader.LoadFolders({temp_->filePath(QStringLiteral("missing")), shipped,
                               QDir(user).filePath(QStringLiteral("Modules"))}),
           1);
  QCOMPARE(loader.moduleNames(), QStringList{kName});
  QCOMPARE(loader.module(kName)->fileName(), shipped + "/libtestmodule.so");
}

void ModuleHostTest::frameIsListedUnderModuleName() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  QVERIFY(loader->ModuleFrameList().isEmpty());

  TDLLModule* module = loader->module(kName);
  QVERIFY(module->exec_Func_c_myfrm(0));
  const auto frames = loader->ModuleFrameList();
  QCOMPARE(frames.keys(), QStringList{kName});
  // A QPointer turns null when the frame is deleted, so the checks below catch a frame that was
  // replaced or destroyed.
  QPointer<QWidget> frame = frames.value(kName);
  QVERIFY(frame);
  QCOMPARE(frame->objectName(), QStringLiteral("TestModule1Frame"));
  QCOMPARE(loader->frame(kName), frame.data());

  // Asked again, the module hands back the same frame, which stays.
  QVERIFY(module->exec_Func_c_myfrm(0));
  QVERIFY(frame);
  QCOMPARE(loader->frame(kName), frame.data());
}

void ModuleHostTest::textsOutliveTheModule() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  const QString path = loader->module(kName)->fileName();
  bool ok = false;
  const QStringList functions = loader->module(kName)->exec_Func_getFunclist(&ok);
  QVERIFY(ok);
  QStringList output;
  // Taken while the module is loaded; after reset(), reading them would touch unmapped memory if
  // they still pointed into the module's data.
  QVERIFY(loader->module(kName)->exec_Func_trigerFunc(QStringLiteral("Func_literal"), {}, output));

  loader.reset();
  // Proves the library has really left the process, so the comparisons below are meaningful.
  QVERIFY(!IsMapped(path));
  // The module's string literals are gone with it; these texts must be the host's own.
  QCOMPARE(functions.first(), QStringLiteral("Func_echo"));
  QVERIFY(functions.contains(QStringLiteral("Func_throw")));
  QCOMPARE(output, QStringList{QStringLiteral("literal text")});
}

void ModuleHostTest::triggerFunction_data() {
  QTest::addColumn<QString>("function");
  QTest::addColumn<QStringList>("input");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("output");
  // The output is prefilled with "stale" so that rows can show it is left untouched when no result
  // comes back.
  const QStringList stale{QStringLiteral("stale")};
  // Func_echo reverses its input and prefixes each item: {"a","b"} gives {"echo:b","echo:a"}. An
  // unknown function still returns true but writes nothing; both throwing rows return false.
  QTest::newRow("results") << "Func_echo" << QStringList{"a", "b"} << true
                           << QStringList{"echo:b", "echo:a"};
  QTest::newRow("unknown function") << "Func_none" << QStringList{"a"} << true << stale;
  QTest::newRow("std::exception") << "Func_throw" << QStringList{} << false << stale;
  QTest::newRow("other exception") << "Func_throw" << QStringList{"int"} << false << stale;
}

void ModuleHostTest::triggerFunction() {
  QFETCH(QString, function);
  QFETCH(QStringList, input);
  QFETCH(bool, ok);
  QFETCH(QStringList, output);
  auto loader = LoadedModule();
  QVERIFY(loader);
  TDLLModule* module = loader->module(kName);
  // Only the throwing rows may log; the others must stay silent, as failOnWarning in init()
  // enforces.
  if (!ok)
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("TestModule1: trigerFunc\\(Func_throw\\) threw")));

  QStringList result{QStringLiteral("stale")};
  QCOMPARE(module->exec_Func_trigerFunc(function, input, result), ok);
  QCOMPARE(result, output);

  // Whatever happened, the module and the host carry on.
  QVERIFY(module->exec_Func_trigerFunc(QStringLiteral("Func_echo"), {"x"}, result));
  // `result` still holds the previous row's output, so this also shows that output is replaced,
  // not appended to: {"x"} gives exactly {"echo:x"}.
  QCOMPARE(result, QStringList{QStringLiteral("echo:x")});
}

void ModuleHostTest::inputAndOutputMayBeOneList() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  QStringList list{QStringLiteral("a"), QStringLiteral("b")};
  // The same list serves as input and output; the expected result equals that of separate lists,
  // so the input must be read in full before the output is written.
  QVERIFY(loader->module(kName)->exec_Func_trigerFunc(QStringLiteral("Func_echo"), list, list));
  QCOMPARE(list, (QStringList{QStringLiteral("echo:b"), QStringLiteral("echo:a")}));
}

void ModuleHostTest::globalVariablesCrossAsGbk() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  TDLLModule* module = loader->module(kName);
  // A failed call yields {"failed"}, which no expected list matches, not even the empty one.
  const auto run = [&](const char* function, const QStringList& input) {
    QStringList output;
    return module->exec_Func_trigerFunc(QLatin1String(function), input, output)
               ? output
               : QStringList{QStringLiteral("failed")};
  };

  table_->setvalue("isdn", "13800000000");
  // With no input Func_readvar reads isdn; with a name it reads that variable.
  QCOMPARE(run("Func_readvar", {}), QStringList{QStringLiteral("13800000000")});
  table_->setvalue("ContactName", "\xD5\xC5\xC8\xFD");  // 张三 in GBK
  // The name is matched without regard to case: "contactname" finds "ContactName".
  QCOMPARE(run("Func_readvar", {"contactname"}), QStringList{QStringLiteral("张三")});

  QCOMPARE(run("Func_setvar", {"Reglogin", QStringLiteral("朋友")}), QStringList{});
  // The value written under "Reglogin" is read back under "RegLogin", and what is stored are the
  // GBK bytes of the text the module passed.
  QCOMPARE(table_->getvalue("RegLogin"), std::string("\xC5\xF3\xD3\xD1"));
  // An empty value is stored as an empty string, not ignored.
  QCOMPARE(run("Func_setvar", {"reglogin", ""}), QStringList{});
  QCOMPARE(table_->getvalue("Reglogin"), std::string());

  // Before the table exists (or after it is gone) a module reads empty values.
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
  // Without a table the call still succeeds and yields one empty string rather than failing.
  QCOMPARE(run("Func_readvar", {}), QStringList{QString()});
}

void ModuleHostTest::namedObjectsReachTheModule() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  auto gateway = std::make_unique<int>(7);
  // The address is taken before the object moves into the list, which then owns it.
  const quintptr address = reinterpret_cast<quintptr>(gateway.get());
  objects_->Add(names::kFrameTcpSmsGw, std::move(gateway));

  for (const auto& [name, expected] :
       {std::pair{"FrameTcpSmsGw", address}, std::pair{"FrameFtpSmsGw", quintptr(0)}}) {
    QStringList output;
    QVERIFY(loader->module(kName)->exec_Func_trigerFunc(QStringLiteral("Func_object"),
                                                        {QLatin1String(name)}, output));
    QCOMPARE(output, QStringList{QString::number(expected)});
  }
}

void ModuleHostTest::moduleNotificationReachesMainWindow() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  QStringList output;
  QVERIFY(loader->module(kName)->exec_Func_trigerFunc(QStringLiteral("Func_notify"), {}, output));
  // Func_notify with no input sends exactly one notification, which must reach the sink unchanged.
  QCOMPARE(sink_.received, (std::vector<Received>{{1046, "Module1", "Func_msgnew"}}));
}

void ModuleHostTest::hostForwardsNotifications_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<bool>("forwarded");
  // The bytes the sink must receive as the second text; the Chinese part of row 1048 arrives as
  // GBK bytes while its ASCII parts stay as they are.
  QTest::addColumn<QByteArray>("gbkSecond");
  QTest::newRow("1046") << 1046 << "Module7"
                        << "Func_SmsHelp" << true << QByteArray("Func_SmsHelp");
  QTest::newRow("1047") << 1047 << "backgroundcolor"
                        << "0|0|0|" << true << QByteArray("0|0|0|");
  QTest::newRow("1048 in GBK") << 1048 << "GroupAdd" << QStringLiteral("13800000000|7|朋友||")
                               << true << QByteArray("13800000000|7|\xC5\xF3\xD3\xD1||");
  QTest::newRow("1049") << 1049 << "contactadd"
                        << "" << true << QByteArray();
  QTest::newRow("1054") << 1054 << ""
                        << "" << true << QByteArray();
  // These codes lie just outside or between the forwarded ones (1050 and 1053 sit between 1049 and
  // 1054), and -1046 checks that the sign matters.
  for (const int code : {0, 1024, 1045, 1050, 1053, 1055, -1046})
    QTest::addRow("%d ignored", code) << code << "Module1"
                                      << "Func_msgnew" << false << QByteArray();
}

void ModuleHostTest::hostForwardsNotifications() {
  QFETCH(int, code);
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(bool, forwarded);
  QFETCH(QByteArray, gbkSecond);
  // The test calls the shared host directly, as a module would.
  VedraHost::Shared().notify(code, first, second);
  if (!forwarded) {
    QVERIFY(sink_.received.empty());
    return;
  }
  // Exactly one call: a forwarded notification is delivered once.
  QCOMPARE(sink_.received.size(), std::size_t{1});
  QCOMPARE(sink_.received[0].code, code);
  QCOMPARE(sink_.received[0].first, first.toStdString());
  QCOMPARE(sink_.received[0].second, gbkSecond.toStdString());
}

void ModuleHostTest::faultInEntryPoint_data() {
  QTest::addColumn<QString>("fault");
  QTest::newRow("attach") << "attach";
  QTest::newRow("c_myfrm") << "c_myfrm";
  QTest::newRow("getFunclist") << "getFunclist";
}

void ModuleHostTest::faultInEntryPoint() {
  QFETCH(QString, fault);
  // The test module reads TestModuleFault from the table and throws in the entry point it names;
  // it is set before loading because attaching happens inside Load.
  table_->setvalue("TestModuleFault", fault.toStdString());
  const QString folder = ProgramFolder();
  TMyDMLoader loader;
  if (fault == QLatin1String("attach")) {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "libtestmodule.so skipped: threw while attaching: "
                                           "attach failed on request")));
    // A throw while attaching drops the module, and the library must be unmapped as well.
    QCOMPARE(loader.Load(folder), 0);
    QVERIFY(!IsMapped(QDir(folder).filePath(QStringLiteral("Modules/libtestmodule.so"))));
    return;
  }
  QCOMPARE(loader.Load(folder), 1);
  TDLLModule* module = loader.module(kName);
  // Expected exactly once; the entry points that do not fail must log nothing.
  QTest::ignoreMessage(
      QtWarningMsg,
      QRegularExpression(QStringLiteral("TestModule1: %1 threw: %1 failed on request").arg(fault)));
  bool listed = false;
  const QStringList functions = module->exec_Func_getFunclist(&listed);
  // Both entry points are called, so the one that does not fail is shown to keep working; without
  // a frame, none may be listed.
  const bool framed = module->exec_Func_c_myfrm(0);
  QCOMPARE(framed, fault != QLatin1String("c_myfrm"));
  QCOMPARE(loader.ModuleFrameList().contains(kName), framed);
  QCOMPARE(listed, fault != QLatin1String("getFunclist"));
  // A failed function list comes back empty, a successful one not.
  QCOMPARE(functions.isEmpty(), !listed);

  QStringList output;
  QVERIFY(module->exec_Func_trigerFunc(QStringLiteral("Func_echo"), {"x"}, output));
  QCOMPARE(output, QStringList{QStringLiteral("echo:x")});
}

// The four ways the frame must go: Unload, the loader's destruction, a new Load, and the window
// deleted before the loader.
void ModuleHostTest::unloadDeletesFrame_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Unload") << "Unload";
  QTest::newRow("loader destroyed") << "destroy";
  QTest::newRow("Load again") << "Load";
  QTest::newRow("window destroyed first") << "window first";
}

void ModuleHostTest::unloadDeletesFrame() {
  QFETCH(QString, how);
  auto loader = LoadedModule();
  QVERIFY(loader);
  const QString path = loader->module(kName)->fileName();
  QVERIFY(loader->module(kName)->exec_Func_c_myfrm(0));
  auto window = std::make_unique<QWidget>();
  QPointer<QWidget> frame = loader->frame(kName);
  // Reparented into a window, as the main window would embed it; the loader must still delete it
  // on unload although the window now owns it.
  frame->setParent(window.get());
  window->show();

  // Deleting the window deletes the frame as its child; the loader must notice and drop it from
  // its list, or a later unload would delete it twice.
  if (how == QLatin1String("window first")) {
    window.reset();
    QVERIFY(frame.isNull());
    QVERIFY(loader->ModuleFrameList().isEmpty());
    QVERIFY(!loader->frame(kName));
  }
  if (how == QLatin1String("destroy") || how == QLatin1String("window first")) loader.reset();
  if (how == QLatin1String("Unload")) loader->Unload();
  // Loading a folder that does not exist first drops whatever was loaded; its result does not
  // matter here.
  if (how == QLatin1String("Load")) loader->Load(temp_->filePath(QStringLiteral("nothing")));

  QVERIFY(frame.isNull());
  QVERIFY(!IsMapped(path));
  // No child left in the window shows the frame was deleted, not just hidden.
  if (window) QVERIFY(window->findChildren<QWidget*>().isEmpty());
  if (loader) {
    QCOMPARE(loader->count(), 0);
    QVERIFY(!loader->module(kName));
    QVERIFY(loader->ModuleFrameList().isEmpty());
  }
}

void ModuleHostTest::unloadWhileModuleRuns() {
  // A module's function closes the program: the main window tears down the loader while the
  // module is still inside the call. Its code has to stay until the call returns.
  auto loader = LoadedModule();
  QVERIFY(loader);
  table_->setvalue("isdn", "13800000000");
  QPointer<TDLLModule> module = loader->module(kName);
  const QString path = module->fileName();
  QVERIFY(module->exec_Func_c_myfrm(0));
  QPointer<QWidget> frame = loader->frame(kName);
  // With input "1054" Func_notify sends code 1054; this destroys the loader while the module is
  // still inside that call.
  sink_.then = [&](int code) {
    if (code == 1054) loader.reset();
  };

  QStringList output;
  QVERIFY(module->exec_Func_trigerFunc(QStringLiteral("Func_notify"), {"1054"}, output));
  QVERIFY(!loader);
  // The output holds isdn, so the module went on after the notification and read a variable.
  QCOMPARE(output, QStringList{QStringLiteral("13800000000")});
  // Gone as soon as the call was over; the module object itself goes with the event loop.
  QVERIFY(frame.isNull());
  QVERIFY(!IsMapped(path));
  // A call on the surviving module object now fails instead of running unmapped code.
  QVERIFY(!module->exec_Func_trigerFunc(QStringLiteral("Func_echo"), {"x"}, output));
  // Runs pending deleteLater deletions now, without an event loop, after which the QPointer turns
  // null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(module.isNull());
}

void ModuleHostTest::moduleGetsPageBytes() {
  auto loader = LoadedModule();
  QVERIFY(loader);
  const QString home = temp_->filePath(QStringLiteral("pages"));
  const QDir face(home + QStringLiteral("/face"));
  QVERIFY(face.mkpath(QStringLiteral("help")));
  QFile page(face.filePath(QStringLiteral("help/t.htm")));
  QVERIFY(page.open(QIODevice::WriteOnly));
  // The page calls a function nobody registered, so the expected body holds the service's
  // not-found text; the expected bytes show the line end arriving as CRLF.
  page.write("v=<%func:none%>\n");
  page.close();
  auto ask = [&](const char* address) {
    QStringList output;
    // Output is {hex of the page bytes, error text}; the result of the call itself is not checked,
    // only what it wrote.
    loader->module(kName)->exec_Func_trigerFunc(QStringLiteral("Func_page"),
                                                {QLatin1String(address)}, output);
    return output;
  };
  // Before the service runs, a module hears why there is nothing.
  QCOMPARE(ask("help/t.htm"),
           (QStringList{QString(), QStringLiteral("the page service is not running")}));

  web::PageService pages(home.toStdString());
  web::InstallPages(&pages);
  const QByteArray expected("v=function:'none' not found\r\n");
  // The query is not part of the file looked up, and the bytes come back hex-encoded.
  QCOMPARE(ask("help/t.htm?a=1"), (QStringList{QString::fromLatin1(expected.toHex()), QString()}));
  // Scheme and host are matched without regard to case.
  QCOMPARE(ask("HTTP://VedraFace/help/t.htm"),
           (QStringList{QString::fromLatin1(expected.toHex()), QString()}));
  const QStringList refused = ask("http://vedraface/../cdata.cfg");
  QCOMPARE(refused.value(0), QString());
  // A path leaving the page folder is refused with a reason that names the "..".
  QVERIFY(refused.value(1).contains(QStringLiteral("..")));
  // `pages` lives on the stack and dies at return, so it is uninstalled first.
  web::InstallPages(nullptr);
}

// QTEST_MAIN supplies main(): it makes the application object and runs the private slots in
// declaration order, with init() and cleanup() around each.
QTEST_MAIN(ModuleHostTest)
#include "module_host_test.moc"
