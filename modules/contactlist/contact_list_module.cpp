// "Module3": the contact list ("Func_contact").
#include <vedra/module.h>
#include <QObject>
#include <QPointer>

#include "contact_list_frame.h"

class ContactListModule : public QObject, public IVedraModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "contactlist.json")
  Q_INTERFACES(IVedraModule)

 public:
  void attach(IVedraHost* host) override { host_ = host; }
  QWidget* c_myfrm(int) override {
    if (!frame_) frame_ = new vedra::modules::ContactListFrame(host_);
    return frame_;
  }
  QStringList getFunclist() override { return {QStringLiteral("Func_contact")}; }
  void trigerFunc(const QString& function, const QStringList&, QStringList&) override {
    if (function == QLatin1String("Func_contact") && c_myfrm(0)) frame_->Open();
  }

 private:
  IVedraHost* host_ = nullptr;
  QPointer<vedra::modules::ContactListFrame> frame_;
};

#include "contact_list_module.moc"
