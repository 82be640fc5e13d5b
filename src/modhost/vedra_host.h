#pragma once
// The host side of the module interface: global variables, named objects and notifications of
// the core, seen by modules in QString. Text crosses into the core as GBK here and nowhere else.
#include <vedra/module.h>

namespace vedra {

class VedraHost final : public IVedraHost {
 public:
  // The host every loaded module talks to. It holds no state of its own, so one instance serves
  // the whole process and outlives every module (even one still running when its loader went).
  static VedraHost& Shared();

  QString g(const QString& name) const override;
  void setvalue(const QString& name, const QString& value) override;
  void* m(const QString& name) const override;
  // Forwards 1046, 1047, 1048, 1049 and 1054 to the main window; any other code is dropped.
  void notify(int code, const QString& first = {}, const QString& second = {}) override;
  // Served by the page service installed at start-up.
  QByteArray page(const QString& address, QString* error = nullptr) override;
  // Loads the page library (page_scheme.h) on first use; the program itself never maps the
  // browser engine.
  void servePages(QWebEngineProfile* profile = nullptr) override;
};

}  // namespace vedra
