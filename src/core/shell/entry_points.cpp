/*
 * Maps component names of the main window to a module and function pair through one static table,
 * and turns a found name into an open-function notification. EntryPoints builds the table once on
 * first use. FindEntryPoint and OpenEntryPoint both read that table, so the pointers they hand out
 * stay valid for the rest of the run.
 */
#include "shell/entry_points.h"

#include "app/notifications.h"

namespace vedra {

const std::vector<EntryPoint>& EntryPoints() {
  // Several names share one pair; for example "TraySend" and "Image4" both open Module1's
  // Func_msgnew. Names must stay unique, because FindEntryPoint returns the first entry whose name
  // matches.
  static const std::vector<EntryPoint> table = {
      {"actmsgnew", "Module1", "Func_msgnew"},
      {"TraySend", "Module1", "Func_msgnew"},  // tray "发送(&S)..."
      {"Image4", "Module1", "Func_msgnew"},    // the new-message picture button
      {"actmsgrecv", "Module11", "Func_msgrecv"},
      {"N58", "Module11", "Func_msgrecv"},  // Tools "收 件 箱" › "查看"
      {"actmsgsend", "Module12", "Func_msgsend"},
      {"N59", "Module12", "Func_msgsend"},  // Tools "已发短信" › "查看"
      {"actmsgdraft", "Module13", "Func_msgdraft"},
      {"N60", "Module13", "Func_msgdraft"},  // Tools "草 稿 箱" › "查看"
      {"actmsgappointment", "Module14", "Func_msgapointment"},
      {"N61", "Module14", "Func_msgapointment"},  // Tools "预约短信" › "查看"
      {"actmsgrecycle", "Module15", "Func_msgrecycle"},
      {"actgrpset", "Module2", "Func_groupsetup"},
      {"actgrpmsg", "Module2", "Func_groupmsg"},
      {"actconlst", "Module3", "Func_contact"},
      {"actsetpd", "Module6", "Func_Funpwdupdate"},
      {"actsetuser", "Module61", "Func_Funuserinfo"},
      {"actclssys", "Module4", "Func_Clssys"},
      {"actclsprt", "Module41", "Func_Clsprt"},
      {"N57", "Module41", "Func_Clsprt"},  // Tools "常用短语" › "查看"
      {"actsmshelp", "Module7", "Func_SmsHelp"},
      {"N30", "Module7", "Func_SmsHelp"},  // Help "使用帮助(&M)"
      {"actvote", "Module8", "Func_Vote"},
      {"actshare", "Module9", "Func_Share"},
  };
  return table;
}

// A linear scan comparing string contents; the result points into the static table, or is null
// when no name matches.
const EntryPoint* FindEntryPoint(std::string_view name) {
  for (const EntryPoint& e : EntryPoints())
    if (name == e.name) return &e;
  return nullptr;
}

bool OpenEntryPoint(std::string_view name) {
  const EntryPoint* entry = FindEntryPoint(name);
  // The && short-circuits, so an unknown name sends no notification at all.
  return entry && Notify(notify::kOpenFunction, entry->module, entry->function);
}

}  // namespace vedra
