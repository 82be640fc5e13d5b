#pragma once
// The pictures of the working window, drawn by the program itself: the tree's images, the tab
// and function icons, the avatar, the new-message button and the advertisement strip.
#include <QIcon>
#include <QPixmap>

namespace vedra {

enum class Picture {
  Contact,      // tree image 0
  GroupClosed,  // tree image 7
  GroupOpen,    // tree image 8
  TabContacts,
  TabFunctions,
  TabSettings,
  TabClassic,
  TabManual,
  NewMessage,
  SentMessages,
  Drafts,
  Scheduled,
  Password,
  UserInfo,
  Recommended,
  Phrases,
  Help,
  Clear,
};

QIcon PictureIcon(Picture picture);
// The same picture with `accent` where the default draws the orange of the default theme (the
// envelopes' outline, the drafts' pencil, the star).
QIcon PictureIcon(Picture picture, const QColor& accent);
// The tree's image list: 0 a contact, 7 a closed group, 8 an open group; others are empty.
QIcon TreeImage(int index);
QPixmap AvatarPicture(int size);
QPixmap AdvertPicture(int width, int height);

}  // namespace vedra
