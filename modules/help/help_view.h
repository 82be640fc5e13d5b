#pragma once
// The help window's browser, a library of its own (libvedra_helpview.so) so that the browser
// engine is mapped only when help is first shown. The help module resolves this one function.
class QWidget;
class IVedraHost;

extern "C" {
// Version of the entry below; the module refuses a library that answers another.
inline constexpr int kHelpViewVersion = 1;
int vedra_help_view_version();
// A widget with the back / forward / contents buttons over a browser that shows `address`
// ("help/index.htm") from the program's face folder, made a child of `parent`. The pages come
// through host->servePages(), which must run before the browser makes its first profile.
QWidget* vedra_help_view_create(IVedraHost* host, QWidget* parent, const char* address);
}
