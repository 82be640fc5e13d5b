#pragma once
// The local-store mirror (notification 1048): a dialog or the contacts tree has made a change on
// the gateway and the gateway accepted it; the same change is now made in the local store, for
// the signed-in subscriber.
#include <string>
#include <string_view>

#include "localdata/local_store.h"

namespace vedra {

// Repeats `operation` ("GroupAdd", "GroupEdit", "GroupDel", "GroupDelA", "GroupDelT",
// "ContactGEdit", "ContactAdd", "ContactEdit", "ContactDel") with its "|"-separated `values` for
// the subscriber `owner`. Returns the notice to show (GBK) when the values do not fit the
// operation, and then changes nothing; otherwise, and for any other operation name, returns an
// empty text. What the store answers is not looked at.
std::string MirrorLocalChange(TFrameLocalDataSmsGw& store, std::string_view owner,
                              std::string_view operation, std::string_view values);

}  // namespace vedra
