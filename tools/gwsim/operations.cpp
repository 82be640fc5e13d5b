/*
 * Holds the command table and the dispatch of decoded requests. Each Operation row gives a code, a
 * name, the exact field count, whether a signed-in subscriber is needed, the index of the field
 * that must equal the signing number, the code for a signer who is not a subscriber, and the
 * handler. Execute looks the row up and checks the signature, the command and the field count,
 * answering kIllegal if any fails. For signer operations it also checks the number field and the
 * subscriber row. It then runs the handler inside a transaction, committing only when the handler
 * returns.
 */
#include "operations.h"

#include "op_support.h"

namespace vedra::gwsim {

const std::vector<Operation>& Operations() {
  // Built once, on first call. FindOperation takes the first row with a matching code, so each
  // code must appear only once.
  static const std::vector<Operation> table = {
      {0x126C0101, "FetchUserInfo", 1, true, 0, code::kNotSignedUp, FetchUserInfo},
      {0x126C0103, "SignUp", 1, false, -1, nullptr, SignUp},
      {0x126C0104, "RequestPassword", 1, false, -1, nullptr, RequestPassword},
      {0x126C0107, "ChangePassword", 3, true, 0, code::kNoSuchUser, ChangePassword},
      {0x126C0110, "Login", 3, false, -1, nullptr, Login},
      {0x126C0111, "Heartbeat", 2, true, 0, code::kNotSignedUp, Heartbeat},
      {0x126C0112, "Logout", 2, true, 0, code::kNotSignedUp, Logout},
      {0x126C0114, "SetVersion", 2, false, -1, nullptr, SetVersion},
      {0x126C0217, "ClearSentMonth", 2, true, 0, code::kNotSignedUp, ClearSentMonth},
      {0x126C0220, "ClearScheduledMonth", 2, true, 0, code::kNotSignedUp, ClearScheduledMonth},
      {0x126C0221, "ClearDraftsMonth", 2, true, 0, code::kNotSignedUp, ClearDraftsMonth},
      {0x126C0301, "ListInbox", 11, true, 2, code::kNotSignedUp, ListInbox},
      {0x126C0304, "SetInboxState", 3, true, -1, code::kNotSignedUp, SetInboxState},
      {0x126C0402, "ListContacts", 8, true, 3, code::kNotSignedUp, ListContacts},
      {0x126C0403, "AddGroup", 2, true, 0, code::kNotSignedUp, AddGroup},
      {0x126C0404, "RenameGroup", 2, true, -1, code::kNotSignedUp, RenameGroup},
      {0x126C0405, "RemoveGroup", 4, true, 1, code::kNotSignedUp, RemoveGroup},
      {0x126C0406, "AddContact", 12, true, 1, code::kNotSignedUp, AddContact},
      {0x126C0407, "EditContact", 12, true, -1, code::kNotSignedUp, EditContact},
      {0x126C0408, "RemoveContact", 1, true, -1, code::kNotSignedUp, RemoveContact},
      {0x126C0409, "AddContactWithGroup", 12, true, 1, code::kNotSignedUp, AddContactWithGroup},
      {0x126C0410, "ListGroups", 4, true, 2, code::kNotSignedUp, ListGroups},
      {0x126C0411, "RemoveAllGroups", 1, true, 0, code::kNotSignedUp, RemoveAllGroups},
      {0x126C0501, "ListPhraseClasses", 4, true, 0, code::kNotSignedUp, ListPhraseClasses},
      {0x126C0502, "ListPhrases", 6, true, 3, code::kNotSignedUp, ListPhrases},
      {0x126C0505, "RemovePhrase", 1, true, -1, code::kNotSignedUp, RemovePhrase},
      {0x126C0602, "CheckVersion", 1, false, -1, nullptr, CheckVersion},
  };
  return table;
}

// A linear scan of the table; nullptr for an unknown code.
const Operation* FindOperation(unsigned command) {
  for (const Operation& op : Operations())
    if (op.code == command) return &op;
  return nullptr;
}

Reply Execute(Db& db, const DecodedRequest& request, const std::string& now,
              const std::function<void(const std::string&)>& note) {
  const Operation* op = FindOperation(request.command);
  // Each of these failures gets the same kIllegal. The count must match exactly, so a Login with
  // two fields is refused.
  if (!request.signatureOk || !op || request.fields.size() != op->fieldCount)
    return CodeOnly(code::kIllegal);
  if (op->forSigner) {
    // Indexing is in range because the field count was checked above, and every isdnField in the
    // table is below its fieldCount.
    if (op->isdnField >= 0 && request.fields[op->isdnField] != request.number)
      return CodeOnly(code::kIllegal);
    // A removed subscriber counts as absent and is answered with the row's own code, such as
    // kNotSignedUp.
    if (db.Count("SELECT count(*) FROM subscribers WHERE user_isdn = ? AND removed = 0",
                 {request.number}) == 0)
      return CodeOnly(op->noSubscriber);
  }
  try {
    Transaction transaction(db);
    OpContext context{db, request, request.fields, now, note};
    Reply reply = op->run(context);
    // Reached only when the handler returns normally. A DbError skips the commit.
    transaction.Commit();
    return reply;
  } catch (const DbError& e) {
    // note may be empty, so it is called only when set. Exceptions other than DbError are not
    // caught here.
    if (note) note(std::string(op->name) + ": " + e.what());
    return CodeOnly(code::kInternal);
  }
}

}  // namespace vedra::gwsim
