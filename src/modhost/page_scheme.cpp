#include "page_scheme.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>
#include <filesystem>
#include <string>

#include "page_scheme_engine.h"
#include "platform/program_folder.h"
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

PageAnswer::Failure FailureOf(Hr hr) {
  switch (hr) {
    case Hr::NotFound:
      return PageAnswer::Failure::NotFound;
    case Hr::Refused:
      return PageAnswer::Failure::Refused;
    case Hr::BadQuery:
      return PageAnswer::Failure::BadAddress;
    default:
      return PageAnswer::Failure::Failed;
  }
}

// One request of the scheme, answered from the installed page service.
PageAnswer Answer(const QUrl& url) {
  PageAnswer answer;
  try {
    // The path as the page names its file; an escaped "?" in a file name cannot be told from
    // the query, so such a name is simply not found.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    std::string address = NamespacePrefix() + path.toStdString();
    if (url.hasQuery()) address += "?" + url.query(QUrl::FullyEncoded).toStdString();

    PageService* pages = Pages();
    if (!pages) return answer;
    TOurNSHandler handler(*pages);
    const Hr started = handler.Start(address, nullptr);
    if (started != Hr::Ok) {
      answer.failure = FailureOf(started);
      return answer;
    }
    answer.bytes = QByteArray(static_cast<qsizetype>(handler.TotalSize()), Qt::Uninitialized);
    std::size_t read = 0;
    handler.Read(answer.bytes.data(), static_cast<std::size_t>(answer.bytes.size()), read);
    handler.Terminate();
    answer.bytes.truncate(static_cast<qsizetype>(read));
    const std::optional<PageAddress> page = SplitPageAddress(address);
    answer.contentType = ContentType(page ? page->path : std::string(), page && page->isTemplate);
    answer.failure = PageAnswer::Failure::None;
  } catch (...) {
    // Nothing may unwind into the browser: the request fails instead.
    answer = PageAnswer{};
  }
  return answer;
}

const PageEngineHost& EngineHost() {
  static const PageEngineHost host{kPageEngineVersion, SchemeName(), &Answer};
  return host;
}

// Where the library may be: beside the program, or in the "lib" folder next to its folder (the
// build tree's bin/ and lib/, and an installed prefix). Nothing on the library search path is
// tried, so no other file of that name is ever run.
QStringList LibraryCandidates() {
  const QString folder = QString::fromStdString(ExecutablePath().parent_path().string());
  return {folder + QStringLiteral("/libvedra_pages.so"),
          folder + QStringLiteral("/../lib/libvedra_pages.so"),
          folder + QStringLiteral("/../lib/vedra/libvedra_pages.so")};
}

struct Loaded {
  const PageEngine* engine = nullptr;
  QString why;
  bool registered = false;
};

// Loads the library the first time (never unloaded: the handlers live in it) and registers the
// scheme; later calls only try the registration again while it has not succeeded.
Loaded& Support() {
  static Loaded loaded = [] {
    Loaded l;
    QStringList tried;
    for (const QString& candidate : LibraryCandidates()) {
      if (!QFileInfo::exists(candidate)) continue;
      QLibrary library(candidate);
      library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
      auto entry =
          reinterpret_cast<decltype(&vedra_page_engine)>(library.resolve("vedra_page_engine"));
      if (!entry) {
        tried << QStringLiteral("%1: %2").arg(candidate, library.errorString());
        continue;
      }
      l.engine = entry(&EngineHost());
      if (l.engine && l.engine->version == kPageEngineVersion) break;
      l.engine = nullptr;
      tried << QStringLiteral("%1: built for another version of the program").arg(candidate);
    }
    if (!l.engine)
      l.why = tried.isEmpty() ? QStringLiteral("libvedra_pages.so not found beside the program")
                              : tried.join(QStringLiteral("; "));
    return l;
  }();
  if (loaded.engine && !loaded.registered) {
    loaded.registered = loaded.engine->registerScheme();
    if (!loaded.registered)
      loaded.why = QStringLiteral(
          "the page scheme came too late: the browser had made a profile before the pages were "
          "asked for");
  }
  return loaded;
}

}  // namespace

QUrl PageUrl(const QString& address) {
  const std::string whole = CompleteAddress(address.toStdString());
  return QUrl(QString::fromLatin1(SchemeName()) + QStringLiteral("://face/") +
              QString::fromStdString(whole.substr(NamespacePrefix().size())));
}

bool LoadPageSupport(QString* why) {
  const Loaded& loaded = Support();
  if (why) *why = loaded.why;
  return loaded.engine && loaded.registered;
}

namespace {

std::string QtLibrary(const char* name) {
  return "libQt" + std::to_string(QT_VERSION_MAJOR) + name + ".so." +
         std::to_string(QT_VERSION_MAJOR);
}

// True when the library is mapped; with `pin`, it then stays mapped until the process ends.
bool Mapped(const std::string& soname, bool pin) {
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0));
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

bool BrowserEngineLoaded() { return Mapped(QtLibrary("WebEngineCore"), false); }

void PreparePagesForBrowser() {
  if (!BrowserEngineLoaded()) return;
  // The browser libraries a module brought in stay until the process ends, whenever the module
  // goes: the engine leaves objects behind that the application object destroys last (the
  // accessibility cache holds the views' interfaces, whose code is in the widgets library), and
  // these must not point into a library unloaded with the module.
  for (const char* name : {"WebEngineCore", "WebEngineWidgets", "WebEngineQuick"})
    Mapped(QtLibrary(name), true);
  LoadPageSupport();
}

bool InstallPageSchemeHandler(QWebEngineProfile* profile, QString* why) {
  const Loaded& loaded = Support();
  if (why) *why = loaded.why;
  if (!loaded.engine) return false;
  loaded.engine->serve(profile);
  return true;
}

}  // namespace vedra::web
