#pragma once
// The pages of `face` for modules that show them in a QWebEngineView. The browser cannot take
// over "http://vedraface/", so the pages are reached as "vedraface://face/PATH?QUERY" (the same
// word as a scheme of its own); the handler turns that into the page address and serves what the
// core's page handler builds.
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace vedra::web {

// Registers the scheme with the browser; must run before the application object exists.
void RegisterPageScheme();

// "vedraface://face/help/index.htm?a=1" for "http://vedraface/help/index.htm?a=1" or for
// "help/index.htm?a=1".
QUrl PageUrl(const QString& address);

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Serves the scheme in `profile` (the default profile when null) from the installed page
// service. The handler lives as long as the profile.
void InstallPageSchemeHandler(QWebEngineProfile* profile = nullptr);

}  // namespace vedra::web
