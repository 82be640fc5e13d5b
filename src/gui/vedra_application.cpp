#include "vedra_application.h"
#include "message_boxes.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "account/password_form.h"
#include "app/mydmloader.h"
#include "build_info.h"
#include "contacts_io/form_import.h"
#include "dispatch/single_instance.h"
#include "dispatch/web_trigger.h"
#include "gateway/gateway_services.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store_service.h"
#include "main_window.h"
#include "netset/form_pro_set.h"
#include "platform/program_folder.h"
#include "riser_window.h"
#include "shell/about_form.h"
#include "termination.h"
#include "web/ns_handler.h"
#include "web/shell_page_functions.h"

namespace vedra {

VedraApplication::VedraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VedraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ++dropped_;
    if (mainWindow_) mainWindow_->setEnabled(true);
    return false;
  }
}

namespace {

struct Arguments {
  std::optional<std::filesystem::path> home;
  std::vector<std::string> all;  // as given, for a restart
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    args.all.push_back(a);
    if (a == "--home" && i + 1 < argc) {
      args.home = argv[++i];
      args.all.push_back(*args.home);
    } else if (a.rfind("--home=", 0) == 0) {
      args.home = a.substr(7);
    }
  }
  return args;
}

// "--open" and addresses never make this process the client: they are answered by the running
// one, or refused.
bool ForwardsOnly(const std::vector<std::string>& args) {
  const auto trigger = ParseTriggerArguments(args);
  const auto* request = std::get_if<TriggerRequest>(&trigger);
  return !request || std::holds_alternative<OpenFunctionRequest>(*request);
}

// The shared service objects the start-up creates, in the order it fixes.
void RegisterServices(ShellController& controller) {
  controller.SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
  controller.SetServiceFactory(names::kFrameLocalDataSmsGw,
                               LocalDataStoreFactory(controller.ProgramFolder()));
  controller.SetServiceFactory(names::kFrameFtpSmsGw, FtpClientFactory());
  controller.SetServiceFactory(
      names::kFormImportVedra, [](TNamedObjectList& list, const char* name) {
        list.Add<TFormImportVedra>(
            name, new TFormImportVedra(nullptr, TFormImportVedra::Build::OnFirstUse));
      });
  controller.SetServiceFactory(names::kFormUpdatepdVedra, ChangePasswordFormFactory());
  controller.SetServiceFactory(names::kFormReferenceVedra, AboutBoxFactory(controller));
  controller.SetServiceFactory(names::kFormProSetVedra, ProSetFormFactory());
}

}  // namespace

void PaintWhileWaiting() {
  // Layouts first: settling them asks for the paint of what moved.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void ConnectGatewayToTheWindow() {
  if (auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw))
    gateway->SetProcessMessagesHook(&PaintWhileWaiting);
}

int RunVedra(int argc, char** argv) {
  // Answered before anything else: no display, no program folder, no running client needed.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("vedra %s\n", build::kVersion);
    return 0;
  }
  Arguments args = ParseArguments(argc, argv);
  // A start that may become the client holds SIGTERM, SIGINT and SIGHUP from its first moment
  // until the window can act on them, so a signal during start-up still ends in the full
  // shutdown. A start that only hands a function to the running client stays interruptible.
  if (!ForwardsOnly(args.all)) CatchTerminationSignals();
  VedraApplication::setApplicationName("Vedra");
  ProgramFolderChoice choice;
  choice.homeArgument = args.home;
  if (const char* env = std::getenv("VEDRA_HOME")) choice.homeEnvironment = env;
  choice.executableFolder = ExecutablePath().parent_path();
  // An installed program (its shipped files beside its bin/ folder) keeps the user's files in the
  // per-user data folder and reads Images/, face/ and its modules from where it was installed.
  const std::optional<InstalledFiles> installed = FindInstalledFiles(choice.executableFolder);
  choice.installed = installed.has_value();
  choice.userDataFolder = PerUserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  std::string folder;
  try {
    folder = ResolveProgramFolder(choice);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vedra: cannot use the program folder: %s\n", e.what());
    return 1;
  }

  // One client per program folder: a later start hands its request to the running one and ends.
  // Decided before the application object exists, so that "vedra --open" needs no display.
  StartDecision start = DecideStart(args.all, folder);
  if (!start.run) return start.exitCode;
  VedraApplication app(argc, argv);
  VedraApplication::setQuitOnLastWindowClosed(false);  // the shutdown decides when to end
  InstallQtTranslations(app);  // Qt's file dialogs and standard buttons in Chinese

  // One page service (engine and an empty function table) for the whole run; modules reach it
  // through the host, and their browsers through the scheme handler of the page library, which
  // is loaded only when a module brings the browser engine in (src/modhost/page_scheme.h).
  web::PageService pages(ShippedFolder(folder, installed));
  web::InstallPages(&pages);
  ShellController controller(folder);
  controller.SetInstalledFiles(installed);
  // The help pages show the version and the signed-in number (<%func:version%>, <%func:isdn%>).
  web::RegisterShellPageFunctions(pages, [&controller] {
    return controller.Config() ? controller.Config()->record().appver
                               : std::string(cfgdefault::kAppVer);
  });
  RegisterServices(controller);
  int rc = 0;
  {
    TFrmMainVedra window(controller);
    app.setMainWindow(&window);
    ConnectGatewayToTheWindow();
    // A termination is handled from the main loop only: never inside a request (no request runs
    // the loop) and never inside a dialog's loop (the shutdown waits until it has returned).
    ShutdownOutsideNestedLoops outsideNestedLoops(controller, window);
    TerminationWatcher termination([&] { controller.EndSession(window); });
    for (const auto& [name, reason] : controller.FailedServices())
      std::fprintf(stderr, "vedra: %s: %s\n", name.c_str(), reason.c_str());
    // Listens once the window can answer, then lets the next start in. Closed when this block
    // ends, so the restart below never finds this process.
    SingleInstanceServer laterStarts(
        start.endpoint ? QString::fromStdString(start.endpoint->socketPath) : QString(),
        [&window](const TriggerRequest& request) { return AnswerTrigger(window, request); });
    if (QString why; start.endpoint && !laterStarts.Listen(&why))
      std::fprintf(stderr, "vedra: warning: a second start will not find this one: %s\n",
                   qPrintable(why));
    start.lock.reset();
    window.show();
    std::fprintf(stderr, "vedra: ready\n");  // for scripts that wait for the window
    if (std::string notice = controller.FailedServicesNotice(); !notice.empty()) ShowNotice(notice);
    rc = app.exec();
    // A shutdown put off while a dialog was open, when the loop ended before it could run.
    outsideNestedLoops.RunPendingShutdown();
    if (!controller.ShutdownDone()) {
      // The loop ended some other way (the session manager quit the application): shut down
      // in order all the same.
      controller.EndSession(window);
    }
  }
  web::InstallPages(nullptr);
  if (controller.RestartRequested()) StartDetached(ExecutablePath(), args.all);
  return rc;
}

}  // namespace vedra
