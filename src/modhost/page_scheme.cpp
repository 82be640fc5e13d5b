#include "page_scheme.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "web/ns_handler.h"
#include "web/page_address.h"

namespace vedra::web {
namespace {

const QByteArray& SchemeName() {
  static const QByteArray name(kNamespaceWord);
  return name;
}

// Templates are GBK text like everything the core writes; the browser must be told.
QByteArray ContentType(const std::string& path, bool isTemplate) {
  if (isTemplate) return "text/html;charset=GB18030";
  const auto dot = path.rfind('.');
  const QByteArray ext = dot == std::string::npos
                             ? QByteArray()
                             : QByteArray::fromStdString(path.substr(dot + 1)).toLower();
  static const std::pair<const char*, const char*> types[] = {
      {"css", "text/css"},      {"js", "text/javascript"},
      {"gif", "image/gif"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},
      {"bmp", "image/bmp"},     {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"}, {"txt", "text/plain;charset=GB18030"},
      {"xml", "text/xml"},      {"swf", "application/x-shockwave-flash"},
  };
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

QWebEngineUrlRequestJob::Error JobError(Hr hr) {
  switch (hr) {
    case Hr::NotFound:
      return QWebEngineUrlRequestJob::UrlNotFound;
    case Hr::Refused:
      return QWebEngineUrlRequestJob::RequestDenied;
    case Hr::BadQuery:
      return QWebEngineUrlRequestJob::UrlInvalid;
    default:
      return QWebEngineUrlRequestJob::RequestFailed;
  }
}

}  // namespace

void RegisterPageScheme() {
  QWebEngineUrlScheme scheme(SchemeName());
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl PageUrl(const QString& address) {
  const std::string whole = CompleteAddress(address.toStdString());
  return QUrl(QString::fromLatin1(SchemeName()) + QStringLiteral("://face/") +
              QString::fromStdString(whole.substr(NamespacePrefix().size())));
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // The path as the page names its file; an escaped "?" in a file name cannot be told from
  // the query, so such a name is simply not found.
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  std::string address = NamespacePrefix() + path.toStdString();
  if (url.hasQuery()) address += "?" + url.query(QUrl::FullyEncoded).toStdString();

  PageService* pages = Pages();
  if (!pages) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  TOurNSHandler handler(*pages);
  const Hr started = handler.Start(address, nullptr);
  if (started != Hr::Ok) {
    job->fail(JobError(started));
    return;
  }
  QByteArray bytes(static_cast<qsizetype>(handler.TotalSize()), Qt::Uninitialized);
  std::size_t read = 0;
  handler.Read(bytes.data(), static_cast<std::size_t>(bytes.size()), read);
  handler.Terminate();
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  const std::optional<PageAddress> page = SplitPageAddress(address);
  job->reply(ContentType(page->path, page->isTemplate), buffer);
}

void InstallPageSchemeHandler(QWebEngineProfile* profile) {
  if (!profile) profile = QWebEngineProfile::defaultProfile();
  if (profile->urlSchemeHandler(SchemeName())) return;
  profile->installUrlSchemeHandler(SchemeName(), new PageSchemeHandler(profile));
}

}  // namespace vedra::web
