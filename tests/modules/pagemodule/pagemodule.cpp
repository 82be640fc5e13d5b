// A module that shows pages of face in a browser of its own, as a real module would: it links
// the browser engine itself, the host does not. Its functions start work and report on it later,
// so that nothing waits inside a call.
//   Func_show  [profile, address]  shows the address in a new view; profile "own" makes a
//                                  profile of the module's, anything else uses the default one
//   Func_state                     "loading", or "loaded:TITLE", or "failed"
//   Func_scheme                    how the browser knows the page scheme: "secure" when it was
//                                  registered as the host registers it, else "unknown"
#include <vedra/module.h>
#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWidget>

class PageModule : public QObject, public IVedraModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "pagemodule.json")
  Q_INTERFACES(IVedraModule)

 public:
  void attach(IVedraHost* host) override { host_ = host; }
  QWidget* c_myfrm(int) override {
    if (!frame_) frame_ = new QWidget;
    return frame_;
  }
  QStringList getFunclist() override {
    return {QStringLiteral("Func_show"), QStringLiteral("Func_state"),
            QStringLiteral("Func_scheme")};
  }

  void trigerFunc(const QString& function, const QStringList& input, QStringList& output) override {
    if (function == QLatin1String("Func_show")) {
      delete view_.data();
      QWebEngineProfile* profile = nullptr;
      if (input.value(0) == QLatin1String("own")) {
        // Off the record: nothing of the test is written to the user's disk.
        if (!ownProfile_) ownProfile_ = new QWebEngineProfile(this);
        profile = ownProfile_;
      }
      host_->servePages(profile);
      view_ = new QWebEngineView;
      if (profile) view_->setPage(new QWebEnginePage(profile, view_));
      view_->resize(320, 240);
      view_->show();
      state_ = QStringLiteral("loading");
      QObject::connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        state_ = ok ? QStringLiteral("loaded:") + view_->title() : QStringLiteral("failed");
      });
      view_->load(QUrl(input.value(1)));
    } else if (function == QLatin1String("Func_state")) {
      output.append(state_);
    } else if (function == QLatin1String("Func_scheme")) {
      const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("vedraface");
      const bool secure = scheme.name() == "vedraface" &&
                          scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme);
      output.append(secure ? QStringLiteral("secure") : QStringLiteral("unknown"));
    }
  }

  ~PageModule() override {
    delete view_.data();
    delete ownProfile_.data();
  }

 private:
  IVedraHost* host_ = nullptr;
  QPointer<QWidget> frame_;
  QPointer<QWebEngineView> view_;
  QPointer<QWebEngineProfile> ownProfile_;
  QString state_;
};

#include "pagemodule.moc"
