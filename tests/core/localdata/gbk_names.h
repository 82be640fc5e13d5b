#pragma once
// Names as GBK bytes whose characters hold 0x7C, the byte of "|", as their second byte: every
// such character once, after 张 (lead bytes 0x81 to 0xFE), then a few as people write them, some
// beside four-byte GB18030 characters.
#include <string>
#include <vector>

#include "platform/codec.h"

namespace gbktest {

// `step` takes every step-th lead byte, for tests that cannot store all of them.
inline std::vector<std::string> NamesWithBarBytes(int step = 1) {
  std::vector<std::string> names;
  for (int lead = 0x81; lead <= 0xFE; lead += step)
    names.push_back(vedra::ToGbk("张") + static_cast<char>(lead) + '|');
  for (const char* utf8 : {"和珅", "東方億", "閨蜜", "珅東", "𠀀珅", "珅𠀀", "㐀東"})
    names.push_back(vedra::ToGbk(utf8));
  return names;
}

}  // namespace gbktest
