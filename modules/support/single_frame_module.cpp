/*
 * Serves one named function: trigerFunc with that name makes the frame through MakeFrame when none
 * exists or the old one was deleted (the QPointer goes null), then opens it.
 */
#include "single_frame_module.h"

#include <utility>

namespace vedra::modules {

SingleFrameModule::SingleFrameModule(QString function) : function_(std::move(function)) {}

void SingleFrameModule::attach(IVedraHost* host) { host_ = host; }

QWidget* SingleFrameModule::c_myfrm(int) {
  if (!frame_) frame_ = MakeFrame(host_);
  return frame_;
}

QStringList SingleFrameModule::getFunclist() { return {function_}; }

void SingleFrameModule::trigerFunc(const QString& function, const QStringList&, QStringList&) {
  if (function == function_ && c_myfrm(0)) frame_->Open();
}

}  // namespace vedra::modules
