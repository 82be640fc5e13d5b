#pragma once
// The pages of `face` for modules that show them in a QWebEngineView. The browser cannot take
// over "http://vedraface/", so the pages are reached as "vedraface://face/PATH?QUERY" (the same
// word as a scheme of its own); the handler turns that into the page address and serves what the
// core's page handler builds.
//
// The program itself does not link the browser engine: the handler lives in the library
// libvedra_pages.so (page_scheme_engine.h), loaded from beside the program or its "../lib"
// folder the first time it is needed. The browser reads its schemes once, when its first
// profile is made, so the scheme must be registered before that: the module host calls
// PreparePagesForBrowser() right after loading each module, and servePages() loads the library
// too (in time as long as no profile exists yet).
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace vedra::web {

// "vedraface://face/help/index.htm?a=1" for "http://vedraface/help/index.htm?a=1" or for
// "help/index.htm?a=1".
QUrl PageUrl(const QString& address);

// Loads the page library once and registers the scheme. False, with the reason, when the library
// cannot be loaded or the scheme came too late for the browser (a profile existed already).
bool LoadPageSupport(QString* why = nullptr);

// Loads the page support when the browser engine is in the process (a module that links it was
// just loaded); does nothing otherwise, so a client without such modules never maps the engine.
void PreparePagesForBrowser();

// Serves the scheme in `profile` (the default profile when null) from the installed page
// service, loading the page support first. The handler lives as long as the profile; a profile
// that already serves the scheme is left alone. False, with the reason, when the library
// cannot be loaded.
bool InstallPageSchemeHandler(QWebEngineProfile* profile = nullptr, QString* why = nullptr);

// Whether the browser engine library is mapped into this process.
bool BrowserEngineLoaded();

}  // namespace vedra::web
