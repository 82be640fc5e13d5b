// Contact import and export.
//  - Import of 1,000 rows from a text file against the simulator, in-process on loopback: read
//    the file, send each row with AddContactWithGroup, store each accepted contact locally. The
//    baseline sends the same 1,000 requests through the same gateway client and does nothing
//    else; both start from an empty account.
//  - Export of 10,000 local contacts in 50 groups to each format, collecting included, with a
//    limit of one second each.
#if __has_include("gateway_simulator.h")

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "app/global_var.h"
#include "bench_folder.h"
#include "bench_ratio.h"
#include "contacts/transfer/contact_import.h"
#include "contacts/transfer/export_table.h"
#include "contacts/transfer/export_writers.h"
#include "contacts/transfer/import_file.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "platform/codec.h"

namespace fs = std::filesystem;
using namespace vedra;
using namespace vedra::transfer;

namespace {

// The one account the simulator is given (in ImportSetup) and the owner of every request and every
// local row in both the import and the export benchmarks.
constexpr const char* kSubscriber = "13912345678";
// ImportRun treats anything short of exactly this many imported contacts as a failure, so a
// rejected row ends the benchmark with an error instead of timing a partial import.
constexpr int kImportRows = 1000;
constexpr int kExportContacts = 10000;
// The same string names the ratio limit and both import registrations, the baseline with
// "/baseline" added, so all three must change together.
constexpr const char* kImportName = "import 1000 rows";

// Never read: the array exists so these calls run during static initialisation, before any
// benchmark is run.
[[maybe_unused]] const bool kLimits[] = {
    bench::SetRatioLimit(kImportName, 1.3),
    bench::SetTimeLimit("export 10000 csv", 1.0),
    bench::SetTimeLimit("export 10000 csv-utf8", 1.0),
    bench::SetTimeLimit("export 10000 htm", 1.0),
    bench::SetTimeLimit("export 10000 rtf", 1.0),
    bench::SetTimeLimit("export 10000 xls", 1.0),
    bench::SetTimeLimit("export 10000 xlsx", 1.0),
};

using Folder = vedra::bench::BenchFolder;

// Builds a three-character name from the decimal digits of i: surname from the ones digit, given
// characters from the tens and hundreds. For i = 123 that is kSurnames[3] "赵", kGiven[2] "娜",
// kGiven[1] "芳", giving "赵娜芳". Names repeat every 1,000, so the 10,000 export contacts hold each
// name ten times. The text is UTF-8; callers convert it with ToGbk.
std::string Name(int i) {
  static const char* const kSurnames[] = {"张", "王", "李", "赵", "陈",
                                          "刘", "杨", "黄", "周", "吴"};
  static const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋"};
  return std::string(kSurnames[i % 10]) + kGiven[(i / 10) % 10] + kGiven[(i / 100) % 10];
}

// Built once through Import() and shared by both import benchmarks: a running simulator with one
// subscriber, globals pointing at its gateway port on loopback, the gateway client and local store
// built after those globals are set, and the input file.
struct ImportSetup {
  ImportSetup() : sim(gwsim::Options()) {
    // A simulator that cannot start throws out of the constructor, so neither import benchmark
    // runs without a gateway.
    if (!sim.Start()) throw std::runtime_error(sim.LastError());
    sim.AddSubscriber(kSubscriber, "345678");
    globals.setvalue(gv::kSvrURL, "127.0.0.1");
    globals.setvalue(gv::kSvrPort, std::to_string(sim.GatewayPort()));
    globals.setvalue(gv::kIsdn, kSubscriber);
    gateway = std::make_unique<TFrameTcpSmsGw>(&globals);
    store = std::make_unique<TFrameLocalDataSmsGw>(folder.home());
    // Row i goes to group i % 20 and gets the number 13900000000 + i, so all 1,000 numbers differ.
    // Each row is written in GBK, and binary mode keeps its "\r\n" exactly as written.
    std::ofstream out(folder.file("contacts.txt"), std::ios::binary);
    for (int i = 0; i < kImportRows; ++i)
      out << ToGbk("分组" + std::to_string(i % 20) + "," + Name(i) + "," +
                   std::to_string(13900000000LL + i) + ",备注,男,a@b.cn,家庭住址,01012345678," +
                   "公司地址,02012345678,02087654321\r\n");
  }
  // An empty account on both sides.
  void Empty() {
    // Both sides are cleared so that every iteration adds 1,000 new contacts instead of meeting
    // the ones the last iteration added.
    sim.Sql("DELETE FROM contacts; DELETE FROM contact_groups;");
    std::string reply;
    store->DeleteContact(kSubscriber, "", "", "", reply);
    store->DeleteGroup(kSubscriber, "", reply);
  }

  // Members are built in declaration order, so the folder exists before the store that is given
  // its home, and is destroyed after it.
  Folder folder;
  gwsim::Simulator sim;
  TGlobalVar globals;
  std::unique_ptr<TFrameTcpSmsGw> gateway;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
};

ImportSetup& Import() {
  static ImportSetup setup;
  return setup;
}

void ImportRun(benchmark::State& state) {
  ImportSetup& s = Import();
  for (auto _ : state) {
    // Clearing the account is not timed; only reading the file, sending every row and storing the
    // accepted contacts are.
    state.PauseTiming();
    s.Empty();
    state.ResumeTiming();
    // Unlike the baseline, reading and parsing the file counts in the time.
    const ImportRows rows = ReadImportFile(s.folder.file("contacts.txt"));
    ContactImport import(*s.gateway, *s.store, kSubscriber);
    const ImportOutcome outcome = import.Run(rows.rows);
    if (outcome.imported != static_cast<std::size_t>(kImportRows)) {
      state.SkipWithError(FromGbk(outcome.Report()).c_str());
      return;
    }
  }
}

// The baseline: the file is read once, outside the timed loop, and each row only goes through
// AddContactWithGroup, with nothing stored locally. The import's ratio limit compares ImportRun
// against this.
void ImportRequestsAlone(benchmark::State& state) {
  ImportSetup& s = Import();
  const ImportRows rows = ReadImportFile(s.folder.file("contacts.txt"));
  for (auto _ : state) {
    state.PauseTiming();
    s.Empty();
    state.ResumeTiming();
    for (const ImportRow& r : rows.rows) {
      // Sex is always "1" here, whatever the row holds.
      const ContactDetails details{r[kPhone],     r[kContactName], r[kRemark],    "1",
                                   r[kEmail],     r[kHomeAddr],    r[kHomePhone], r[kCorpAddr],
                                   r[kCorpPhone], r[kCorpFax]};
      const std::string reply = s.gateway->AddContactWithGroup(r[kGroupName], kSubscriber, details);
      // The first reply that does not start with the success code ends the benchmark, with that
      // reply as the error.
      if (!reply.starts_with("00000000|")) {
        state.SkipWithError(reply.c_str());
        return;
      }
    }
  }
}

// Fills the local store directly, with no gateway: groups "1" to "50", and contact i in group i %
// 50 + 1, so 200 contacts to a group. Sex is "2" when i % 3 == 0 and "1" otherwise.
struct ExportSetup {
  ExportSetup() : store(folder.home()) {
    std::string reply;
    for (int g = 0; g < 50; ++g)
      store.InsertGroup(std::to_string(g + 1), kSubscriber, ToGbk("分组" + std::to_string(g)), "",
                        "", reply);
    for (int i = 0; i < kExportContacts; ++i)
      store.InsertContact(std::to_string(i + 1), std::to_string(i % 50 + 1), kSubscriber,
                          std::to_string(13900000000LL + i), ToGbk(Name(i)), ToGbk("备注"), "",
                          i % 3 ? "1" : "2", "someone@example.com", ToGbk("北京市海淀区某路1号"),
                          "01012345678", ToGbk("某某公司"), "02012345678", "02087654321", reply);
  }
  Folder folder;
  TFrameLocalDataSmsGw store;
};

void Export(benchmark::State& state, ExportFormat format) {
  // Built on the first call and shared by all six formats.
  static ExportSetup setup;
  const std::string path = setup.folder.file(ExportFileName("contacts", format));
  for (auto _ : state) {
    const std::vector<ExportRow> rows = CollectExportRows(setup.store, kSubscriber);
    const std::string error = ExportContacts(rows, format, path);
    // A wrong row count also ends the benchmark, with an empty error text.
    if (!error.empty() || rows.size() != static_cast<std::size_t>(kExportContacts)) {
      state.SkipWithError(FromGbk(error).c_str());
      return;
    }
  }
}

}  // namespace

// Wall-clock time is reported, because much of each iteration is spent waiting for replies over
// loopback.
BENCHMARK(ImportRun)
    ->Name(kImportName)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ImportRequestsAlone)
    ->Name(std::string(kImportName) + "/baseline")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The format reaches Export as its second argument; Name replaces the generated name with the one
// its time limit was set under.
BENCHMARK_CAPTURE(Export, csv, ExportFormat::Csv)
    ->Name("export 10000 csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, csv_utf8, ExportFormat::CsvUtf8)
    ->Name("export 10000 csv-utf8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, htm, ExportFormat::Html)
    ->Name("export 10000 htm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, rtf, ExportFormat::Rtf)
    ->Name("export 10000 rtf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, xls, ExportFormat::Xls)
    ->Name("export 10000 xls")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, xlsx, ExportFormat::Xlsx)
    ->Name("export 10000 xlsx")
    ->Unit(benchmark::kMillisecond);

#endif
