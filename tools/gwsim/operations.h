#pragma once
// The gateway operations as the server carries them out, one table entry per command code.
#include <functional>
#include <string>
#include <vector>

#include "reply_codec.h"
#include "request_codec.h"
#include "sim_db.h"

namespace vedra::gwsim {

struct OpContext {
  Db& db;
  const DecodedRequest& request;
  const std::vector<std::string>& f;             // the data fields
  std::string now;                               // YYYYMMDDHHMMSS, local time
  std::function<void(const std::string&)> note;  // a line for the log (the "SMS" we send)
};

struct Operation {
  unsigned code;
  const char* name;
  std::size_t fieldCount;
  // Operations of a signed-in subscriber act for the number that signed the request; a field
  // holding the subscriber's own number must name that number.
  bool forSigner;
  int isdnField;             // index of that field, -1 when there is none
  const char* noSubscriber;  // the code when the signer is not a subscriber (or removed)
  Reply (*run)(OpContext&);
};

const std::vector<Operation>& Operations();
const Operation* FindOperation(unsigned code);

// Checks the request and runs its operation in one transaction.
Reply Execute(Db& db, const DecodedRequest& request, const std::string& now,
              const std::function<void(const std::string&)>& note);

}  // namespace vedra::gwsim
