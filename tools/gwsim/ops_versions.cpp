// The client versions the server offers.
#include <algorithm>
#include <charconv>

#include "op_support.h"

namespace vedra::gwsim {
namespace {
// Compares dotted versions part by part, numerically where both parts are numbers ("1.10" is
// newer than "1.9"; "1.02" and "1.2" are equal).
int CompareVersions(std::string_view a, std::string_view b) {
  auto pa = SplitKeepEmpty(a, '.');
  auto pb = SplitKeepEmpty(b, '.');
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    std::string x = i < pa.size() ? pa[i] : "0", y = i < pb.size() ? pb[i] : "0";
    if (IsDigits(x) && IsDigits(y) && x.size() <= 9 && y.size() <= 9) {
      long nx = 0, ny = 0;
      std::from_chars(x.data(), x.data() + x.size(), nx);
      std::from_chars(y.data(), y.data() + y.size(), ny);
      if (nx != ny) return nx < ny ? -1 : 1;
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}
}  // namespace

Reply CheckVersion(OpContext& c) {
  std::vector<std::string> newer;
  for (const Row& row : c.db.Query("SELECT version FROM versions"))
    if (CompareVersions(row[0], c.f[0]) > 0) newer.push_back(row[0]);
  if (newer.empty()) return CodeOnly(code::kNothingNewer);
  std::sort(newer.begin(), newer.end(),
            [](const std::string& a, const std::string& b) { return CompareVersions(a, b) < 0; });
  Reply r = CodeOnly(code::kOk);
  r.head = newer.back();
  r.records.push_back(JoinColumns(newer));
  return r;
}

Reply SetVersion(OpContext& c) {
  // Publishes a version; it becomes the installer "update" + version + ".exe".
  const std::string& version = c.f[0];
  if (version.empty() || !FitsInRecord(version) || version.find('/') != std::string::npos ||
      version.find('\\') != std::string::npos)
    return CodeOnly(code::kBadValue);
  c.db.Change("INSERT OR IGNORE INTO versions (version) VALUES (?)", {version});
  return CodeOnly(code::kOk);
}

}  // namespace vedra::gwsim
