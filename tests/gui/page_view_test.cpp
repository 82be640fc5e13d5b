// A template page from face shown in a real QWebEngineView through the scheme handler: the DOM
// holds the filled-in text, a plain file next to it arrives byte for byte, and refused or
// missing pages fail to load instead of showing anything. The scheme is registered as late as
// the client registers it: by the first servePages(), after the application object exists and
// right before the first browser profile is made.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include "page_scheme.h"
#include "platform/codec.h"
#include "vedra_host.h"
#include "wait_bound.h"
#include "web/ns_handler.h"

using namespace vedra;

namespace {

void Write(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Runs `script` in the page and waits for its answer.
QVariant Evaluate(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, waittest::Bound(30000)))
    return QStringLiteral("<no answer>");
  return result;
}

}  // namespace

class PageViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void templatePageRendersInTheView();
  void plainFileAndRefusals();
  void cleanupTestCase();

 private:
  bool Load(const QUrl& url);

  QTemporaryDir home_;
  std::unique_ptr<web::PageService> pages_;
  std::unique_ptr<QWebEngineView> view_;
};

void PageViewTest::initTestCase() {
  QVERIFY(home_.isValid());
  const QString face = home_.filePath(QStringLiteral("face"));
  // A GBK template, as every page of this program is written.
  Write(face + QStringLiteral("/help/index.htm"),
        QByteArray::fromStdString(ToGbk("<html><head><title>帮助</title></head><body>"
                                        "<p id=\"who\"><%func:who%></p>"
                                        "<p id=\"none\"><%func:nosuch%></p>"
                                        "<img id=\"logo\" src=\"img/logo.gif\"></body></html>\n")));
  // A 1×1 GIF, so that the image's size shows it arrived whole.
  Write(face + QStringLiteral("/help/img/logo.gif"),
        QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs="));
  pages_ = std::make_unique<web::PageService>(home_.path().toStdString());
  pages_->RegisterFunction("who", [](const std::string&, const web::THtmlTemplete& e) {
    const auto& lines = e.Fields().Find("name").Lines();
    return ToGbk("你好，") + (lines.empty() ? std::string("?") : lines[0].substr(5));
  });
  web::InstallPages(pages_.get());
  QCOMPARE(QWebEngineUrlScheme::schemeByName("vedraface").name(), QByteArray());
  VedraHost::Shared().servePages();  // as a module would
  VedraHost::Shared().servePages();  // and again: still one handler
  const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("vedraface");
  QCOMPARE(scheme.name(), QByteArray("vedraface"));
  QVERIFY(scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme));
  view_ = std::make_unique<QWebEngineView>();
  view_->resize(640, 480);
  view_->show();
}

void PageViewTest::cleanupTestCase() {
  view_.reset();
  web::InstallPages(nullptr);
}

bool PageViewTest::Load(const QUrl& url) {
  QSignalSpy finished(view_.get(), &QWebEngineView::loadFinished);
  view_->load(url);
  if (!finished.wait(waittest::Bound(60000))) return false;
  return finished.takeFirst().at(0).toBool();
}

void PageViewTest::templatePageRendersInTheView() {
  const QUrl url = web::PageUrl(QStringLiteral("http://VEDRAFACE/help/INDEX.htm?name=Li"));
  QCOMPARE(url.toString(), QStringLiteral("vedraface://face/help/INDEX.htm?name=Li"));
  QVERIFY(!Load(url));  // the path keeps its case: no such template
  QVERIFY(Load(web::PageUrl(QStringLiteral("help/index.htm?name=Li"))));
  QWebEnginePage* page = view_->page();
  QCOMPARE(Evaluate(page, QStringLiteral("document.title")).toString(), QStringLiteral("帮助"));
  QCOMPARE(Evaluate(page, QStringLiteral("document.getElementById('who').textContent")).toString(),
           QStringLiteral("你好，Li"));
  QCOMPARE(Evaluate(page, QStringLiteral("document.getElementById('none').textContent")).toString(),
           QStringLiteral("function:'nosuch' not found"));
  // The relative image came through the same handler and decoded.
  QVERIFY(QTest::qWaitFor(
      [&] {
        return Evaluate(page, QStringLiteral("document.getElementById('logo').naturalWidth"))
                   .toInt() == 1;
      },
      waittest::Bound(30000)));
}

void PageViewTest::plainFileAndRefusals() {
  QVERIFY(!Load(QUrl(QStringLiteral("vedraface://face/../cdata.cfg"))));
  QVERIFY(!Load(QUrl(QStringLiteral("vedraface://face/%2e%2e/cdata.cfg"))));
  QVERIFY(!Load(QUrl(QStringLiteral("vedraface://face/missing.htm"))));
  // After the failures the handler still serves.
  QVERIFY(Load(web::PageUrl(QStringLiteral("help/index.htm"))));
  QCOMPARE(Evaluate(view_->page(), QStringLiteral("document.getElementById('who').textContent"))
               .toString(),
           QStringLiteral("你好，?"));
}

// The browser engine is not built for AddressSanitizer and frees some of its own objects through
// a base of another size; that is its business, not a fault of ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
  // The browser's own sandbox cannot start as root or in containers; the pages are ours.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  QApplication app(argc, argv);
  PageViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "page_view_test.moc"
