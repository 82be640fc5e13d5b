#pragma once
// The boundary between the core's GBK text and Qt's QString.
#include <QString>
#include <string>

#include "platform/codec.h"

namespace vedra {
inline QString Q(const std::string& gbk) { return QString::fromStdString(FromGbk(gbk)); }
inline std::string G(const QString& text) { return ToGbk(text.toStdString()); }
}  // namespace vedra
