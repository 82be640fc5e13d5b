// libvedra_pages.so: the scheme handler and its registration, the host's only code that links
// the browser engine (see page_scheme_engine.h).
#include "page_scheme_engine.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace vedra::web {
namespace {

// The page engine host handed in by vedra_page_engine; the handler, RegisterScheme and Serve all
// read the scheme name and answer function from it, so they may run only after that entry point
// accepted a host.
const PageEngineHost* host = nullptr;

QWebEngineUrlRequestJob::Error JobError(PageAnswer::Failure failure) {
  switch (failure) {
    case PageAnswer::Failure::NotFound:
      return QWebEngineUrlRequestJob::UrlNotFound;
    case PageAnswer::Failure::Refused:
      return QWebEngineUrlRequestJob::RequestDenied;
    case PageAnswer::Failure::BadAddress:
      return QWebEngineUrlRequestJob::UrlInvalid;
    default:
      return QWebEngineUrlRequestJob::RequestFailed;
  }
}

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // Answers synchronously: the host builds the whole page, and the bytes reach the browser through
  // a buffer parented to the job, so it is freed with the job.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    PageAnswer answer = host->answer(job->requestUrl());
    if (answer.failure != PageAnswer::Failure::None) {
      job->fail(JobError(answer.failure));
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(answer.bytes);
    job->reply(answer.contentType, buffer);
  }
};

bool RegisterScheme() {
  // An existing registration under this name counts as success, so a repeated call registers
  // nothing.
  if (QWebEngineUrlScheme::schemeByName(host->scheme).name() == host->scheme) return true;
  QWebEngineUrlScheme scheme(host->scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
  // registerScheme reports nothing itself; reading the scheme back is the only way to learn
  // whether the browser took it.
  return QWebEngineUrlScheme::schemeByName(host->scheme).name() == host->scheme;
}

void Serve(QWebEngineProfile* profile) {
  if (!profile) profile = QWebEngineProfile::defaultProfile();
  // The handler is parented to the profile, so it lives and dies with it.
  if (profile->urlSchemeHandler(host->scheme)) return;
  profile->installUrlSchemeHandler(host->scheme, new PageSchemeHandler(profile));
}

const PageEngine engine{kPageEngineVersion, &RegisterScheme, &Serve};

}  // namespace
}  // namespace vedra::web

extern "C" Q_DECL_EXPORT const vedra::web::PageEngine* vedra_page_engine(
    const vedra::web::PageEngineHost* host) {
  // A null host, a host of another version or one without an answer function gets null, which the
  // loader reports as a mismatch.
  if (!host || host->version != vedra::web::kPageEngineVersion || !host->answer) return nullptr;
  vedra::web::host = host;
  return &vedra::web::engine;
}
