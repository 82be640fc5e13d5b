// The host does not link the browser engine: until a module that shows pages is loaded, none of
// the engine's libraries (nor Qt Quick and QML, which it pulls in) is mapped. Loading such a
// module brings in the host's page library, which registers the page scheme before the module
// can make a browser profile, so its own profile and the default one both serve face.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "module_loader.h"
#include "page_scheme.h"
#include "platform/codec.h"
#include "web/ns_handler.h"

using namespace vedra;

namespace {

// The first mapped file of the process whose name holds one of `names`, or empty.
QString MappedLibrary(const QStringList& names) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return QStringLiteral("<maps unreadable>");
  for (const QByteArray& line : maps.readAll().split('\n'))
    for (const QString& name : names)
      if (line.contains(name.toLatin1())) return QString::fromLatin1(line);
  return {};
}

const QStringList kBrowserLibraries = {QStringLiteral("libQt6WebEngine"),
                                       QStringLiteral("libQt6Quick"), QStringLiteral("libQt6Qml"),
                                       QStringLiteral("libvedra_pages")};

}  // namespace

class PageModuleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void nothingOfTheBrowserBeforeAModuleBringsIt();
  void moduleBrowsersServeFace_data();
  void moduleBrowsersServeFace();
  void cleanupTestCase();

 private:
  QString Call(const QString& function, const QStringList& input = {});

  QTemporaryDir home_;
  std::unique_ptr<web::PageService> pages_;
  std::unique_ptr<TMyDMLoader> loader_;
};

void PageModuleTest::initTestCase() {
  QVERIFY(home_.isValid());
  QVERIFY2(!qEnvironmentVariableIsEmpty("VEDRA_TEST_MODULES"),
           "VEDRA_TEST_MODULES must point at the built test modules");
  QDir face(home_.filePath(QStringLiteral("face")));
  QVERIFY(face.mkpath(QStringLiteral("help")));
  QFile page(face.filePath(QStringLiteral("help/index.htm")));
  QVERIFY(page.open(QIODevice::WriteOnly));
  page.write(
      ToGbk("<html><head><title><%func:who%></title></head><body>帮助</body></html>\n").c_str());
  page.close();
  pages_ = std::make_unique<web::PageService>(home_.path().toStdString());
  pages_->RegisterFunction("who", [](const std::string&, const web::THtmlTemplete& e) {
    const auto& lines = e.Fields().Find("name").Lines();
    return ToGbk("你好，") + (lines.empty() ? std::string("?") : lines[0].substr(5));
  });
  web::InstallPages(pages_.get());
}

void PageModuleTest::cleanupTestCase() {
  loader_.reset();
  web::InstallPages(nullptr);
}

QString PageModuleTest::Call(const QString& function, const QStringList& input) {
  QStringList output;
  TDLLModule* module = loader_ ? loader_->module(QStringLiteral("PageModule1")) : nullptr;
  if (!module || !module->exec_Func_trigerFunc(function, input, output))
    return QStringLiteral("<call failed>");
  return output.value(0);
}

void PageModuleTest::nothingOfTheBrowserBeforeAModuleBringsIt() {
  // The program's own start: application, page service, module host.
  QCOMPARE(MappedLibrary(kBrowserLibraries), QString());
  QVERIFY(!web::BrowserEngineLoaded());

  loader_ = std::make_unique<TMyDMLoader>();
  loader_->setModDir(QDir(qEnvironmentVariable("VEDRA_TEST_MODULES"))
                         .absoluteFilePath(QStringLiteral("PageModules")));
  QCOMPARE(loader_->Load(home_.path()), 1);
  QVERIFY(web::BrowserEngineLoaded());
  QVERIFY(!MappedLibrary({QStringLiteral("libvedra_pages")}).isEmpty());
  // Registered at the module's load, before the module made any profile.
  QCOMPARE(Call(QStringLiteral("Func_scheme")), QStringLiteral("secure"));
}

void PageModuleTest::moduleBrowsersServeFace_data() {
  QTest::addColumn<QString>("profile");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("state");
  // The module's own profile first: it is made after the scheme was registered, and before the
  // default profile exists.
  QTest::newRow("own profile") << "own"
                               << "vedraface://face/help/index.htm?name=Li"
                               << "loaded:你好，Li";
  QTest::newRow("default profile") << "default"
                                   << "vedraface://face/help/index.htm?name=Wang"
                                   << "loaded:你好，Wang";
  QTest::newRow("outside face") << "own"
                                << "vedraface://face/../cdata.cfg"
                                << "failed";
  QTest::newRow("missing page") << "default"
                                << "vedraface://face/missing.htm"
                                << "failed";
}

void PageModuleTest::moduleBrowsersServeFace() {
  QFETCH(QString, profile);
  QFETCH(QString, address);
  QFETCH(QString, state);
  QVERIFY(loader_);
  QCOMPARE(Call(QStringLiteral("Func_show"), {profile, address}), QString());
  QTRY_COMPARE_WITH_TIMEOUT(Call(QStringLiteral("Func_state")), state, 30000);
}

// The browser engine is not built for AddressSanitizer and frees some of its own objects through
// a base of another size; that is its business, not a fault of ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
  // The browser's own sandbox cannot start as root or in containers; the pages are ours.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  // As the client's main does: the engine, loaded later, shares OpenGL contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  PageModuleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "page_module_test.moc"
