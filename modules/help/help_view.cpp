/*
 * Builds the help browser that the help module loads at run time, behind two plain C entry points.
 * One reports the interface version so the loader can turn away a library built against another
 * one. The other builds a toolbar over a web view showing the face pages, once the host has been
 * asked to serve them.
 */
#include "help_view.h"

#include <vedra/module.h>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <QWidget>

namespace {

QUrl PageUrl(const char* address) {
  return QUrl(QStringLiteral("vedraface://face/") + QString::fromUtf8(address));
}

}  // namespace

extern "C" Q_DECL_EXPORT int vedra_help_view_version() { return kHelpViewVersion; }

extern "C" Q_DECL_EXPORT QWidget* vedra_help_view_create(IVedraHost* host, QWidget* parent,
                                                         const char* address) {
  // Must come before the QWebEngineView below exists, because the pages have to be served before
  // the browser makes its first profile.
  host->servePages(nullptr);
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("HelpViewBox"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(box);
  bar->setObjectName(QStringLiteral("HelpToolBar"));
  auto* view = new QWebEngineView(box);
  view->setObjectName(QStringLiteral("HelpView"));
  const QUrl home = PageUrl(address);
  QAction* back = bar->addAction(QStringLiteral("后退"), view, &QWebEngineView::back);
  QAction* forward = bar->addAction(QStringLiteral("前进"), view, &QWebEngineView::forward);
  // Contents loads the start page again as a new history entry, so Back returns to the page that
  // was showing.
  bar->addAction(QStringLiteral("目录"), view, [view, home] { view->load(home); });
  back->setEnabled(false);
  forward->setEnabled(false);
  // Every move through history shows up as a URL change, so the buttons are re-enabled here; both
  // start disabled because a new view has no history.
  QObject::connect(view, &QWebEngineView::urlChanged, box, [view, back, forward] {
    back->setEnabled(view->history()->canGoBack());
    forward->setEnabled(view->history()->canGoForward());
  });
  layout->addWidget(bar);
  layout->addWidget(view, 1);
  view->load(home);
  return box;
}
