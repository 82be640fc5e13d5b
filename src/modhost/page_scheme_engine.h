#pragma once
// The browser side of the pages, built as the library libvedra_pages.so: the one part of the
// program that links the browser engine. The host (page_scheme.h) loads it only when a module
// brings the engine into the process or asks for the pages, so a client that never shows a page
// never maps the engine (nor the Qt Quick, QML and OpenGL libraries it pulls in).
//
// Both sides are built together from this header; the version refuses a stale library left
// beside a newer program.
#include <QByteArray>
#include <QUrl>

class QWebEngineProfile;

namespace vedra::web {

inline constexpr int kPageEngineVersion = 1;

// The answer to one request of the scheme.
struct PageAnswer {
  enum class Failure { None, NotFound, Refused, BadAddress, Failed };
  Failure failure = Failure::Failed;
  QByteArray contentType;
  QByteArray bytes;
};

// What the host hands the library.
struct PageEngineHost {
  int version = kPageEngineVersion;
  QByteArray scheme;                      // "vedraface"
  PageAnswer (*answer)(const QUrl& url);  // called on the main thread, for every request
};

// What the library offers the host.
struct PageEngine {
  int version;
  // Registers the scheme with the browser. The browser reads its schemes once, when the first
  // profile is made: false when that has already happened (the scheme then stays unknown).
  bool (*registerScheme)();
  // Serves the scheme in `profile` (the default profile when null); a profile that already
  // serves it is left alone. The handler lives as long as the profile.
  void (*serve)(QWebEngineProfile* profile);
};

}  // namespace vedra::web

// The library's one entry point. `host` must outlive the process's use of the library (the
// library is never unloaded). Null when the versions differ.
extern "C" const vedra::web::PageEngine* vedra_page_engine(const vedra::web::PageEngineHost* host);
