// "Module3": the contact list ("Func_contact").
#include "contact_list_frame.h"
#include "single_frame_module.h"

// A Qt plugin, described by contactlist.json, that hands the contact list frame to the shell
// through SingleFrameModule.
class ContactListModule : public vedra::modules::SingleFrameModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "contactlist.json")
  Q_INTERFACES(IVedraModule)

 public:
  ContactListModule() : SingleFrameModule(QStringLiteral("Func_contact")) {}

 private:
  // Builds a ContactListFrame that keeps this host for its reloads and commands.
  vedra::modules::ModuleFrame* MakeFrame(IVedraHost* host) override {
    return new vedra::modules::ContactListFrame(host);
  }
};

#include "contact_list_module.moc"
