/*
 * Reads the signed-in user's name, email and phone from the local store and places the pop-up so
 * that it stays on the screen.
 */
#include "account/user_popup.h"

#include <algorithm>

#include "localdata/local_store.h"
#include "localdata/query_records.h"

namespace vedra {

UserInfoText ReadUserInfo(TFrameLocalDataSmsGw& store, const std::string& isdn) {
  UserInfoText info;
  info.number = isdn;
  if (isdn.empty()) return info;
  std::string reply;
  store.QueryUser(isdn, "", "", "", reply);
  auto records = QueryRecords(reply);
  // Fields 1 to 3 of the first record are name, email and phone, so a record with fewer than four
  // fields gives the number alone.
  if (!records || records->empty() || records->front().size() < 4) return info;
  const Record& r = records->front();
  info.name = r[1];
  info.email = r[2];
  info.phone = r[3];
  return info;
}

ScreenPoint PopupPosition(ScreenPoint userAreaTopLeft, int popupWidth, int popupHeight,
                          int screenLeft, int screenTop, int screenRight, int screenBottom) {
  ScreenPoint p{userAreaTopLeft.x - kPopupLeftOffset, userAreaTopLeft.y};
  // With the user area at x=100 and the screen starting at 0, x becomes -180 and is clamped to 0;
  // std::max runs last, so the left edge wins for a pop-up wider than the screen.
  p.x = std::max(screenLeft, std::min(p.x, screenRight - popupWidth));
  p.y = std::max(screenTop, std::min(p.y, screenBottom - popupHeight));
  return p;
}

}  // namespace vedra
