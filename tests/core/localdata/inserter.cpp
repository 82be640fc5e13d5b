// Inserts contacts into the store of a program folder, one operation each, and prints the serial
// of every insert that has completed. A test kills it somewhere in the middle.
#include <cstdio>
#include <string>

#include "localdata/local_store.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: localdata_inserter PROGRAM_FOLDER FIRST COUNT\n");
    return 2;
  }
  vedra::TFrameLocalDataSmsGw store(argv[1]);
  const long first = std::stol(argv[2]), count = std::stol(argv[3]);
  std::string reply;
  for (long sn = first; sn < first + count; ++sn) {
    const std::string id = std::to_string(sn);
    store.InsertContact(id, "g" + std::to_string(sn % 100), "13800000000", "139" + id, "name" + id,
                        "", "", "", "", "", "", "", "", "", reply);
    if (reply != "00000000") return 1;
    std::printf("%ld\n", sn);
    std::fflush(stdout);
  }
  return 0;
}
