/*
 * Gives modules the core's global variables, named objects, notifications and pages through
 * QString. Each call turns its text into GBK with Gbk, runs the core call inside Shielded, and
 * turns any answer back with FromCore. Because Shielded catches and logs everything, a failed call
 * returns whatever default its caller set first: an empty string, a null pointer or empty bytes.
 */
#include "vedra_host.h"

#include <QDebug>
#include <exception>
#include <string>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "page_scheme.h"
#include "platform/codec.h"
#include "web/ns_handler.h"

namespace vedra {
namespace {

// toStdString yields UTF-8, which ToGbk then converts for the core.
std::string Gbk(const QString& text) { return ToGbk(text.toStdString()); }

QString FromCore(const std::string& gbk) { return QString::fromStdString(FromGbk(gbk)); }

// A failure inside the core (a sink that throws, memory running out) must not unwind into the
// module that called us: the interface promises that none of these calls throws.
template <typename F>
void Shielded(const char* call, F&& work) {
  // Nothing is rethrown, so a failure leaves the caller's output variables at their defaults.
  try {
    work();
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("Module host: %1 failed: %2")
                                .arg(QLatin1String(call), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    qWarning().noquote() << QStringLiteral("Module host: %1 failed").arg(QLatin1String(call));
  }
}

}  // namespace

VedraHost& VedraHost::Shared() {
  // A function-local static is built on the first call and never rebuilt.
  static VedraHost host;
  return host;
}

QString VedraHost::g(const QString& name) const {
  QString value;
  Shielded("g", [&] { value = FromCore(Mydmloader::g(Gbk(name))); });
  return value;
}

void VedraHost::setvalue(const QString& name, const QString& value) {
  Shielded("setvalue", [&] { Mydmloader::setvalue(Gbk(name), Gbk(value)); });
}

void* VedraHost::m(const QString& name) const {
  void* object = nullptr;
  Shielded("m", [&] { object = Mydmloader::m(Gbk(name)); });
  return object;
}

void VedraHost::notify(int code, const QString& first, const QString& second) {
  // Unknown codes are dropped here, before any text is converted or the core is reached.
  if (!vedra::notify::IsKnownCode(code)) return;
  Shielded("notify", [&] { vedra::Notify(code, Gbk(first), Gbk(second)); });
}

}  // namespace vedra

namespace vedra {

QByteArray VedraHost::page(const QString& address, QString* error) {
  QByteArray bytes;
  // The error text is cleared only after a successful GetPage, so a missing service, a refusal or
  // a throw all leave some text.
  std::string why = "the page service is not running";
  Shielded("page", [&] {
    // The address is a URL: its non-ASCII characters stand for file names, kept in UTF-8.
    if (web::PageService* pages = web::Pages()) {
      std::string data;
      if (pages->GetPage(address.toStdString(), data, &why) == web::Hr::Ok) {
        bytes = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        why.clear();
      }
    }
  });
  if (error) *error = QString::fromStdString(why);
  return bytes;
}

void VedraHost::servePages(QWebEngineProfile* profile) {
  Shielded("servePages", [&] {
    QString why;
    const bool served = web::InstallPageSchemeHandler(profile, &why);
    // A handler may be served and still report text, which is logged under the milder prefix.
    if (!why.isEmpty())
      qWarning().noquote() << (served ? QStringLiteral("Module host: servePages: %1")
                                      : QStringLiteral("Module host: servePages failed: %1"))
                                  .arg(why);
  });
}

}  // namespace vedra
