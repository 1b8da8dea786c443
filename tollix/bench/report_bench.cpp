// The problem report's two bounds as a user meets them: the mail text keeps only the last 60
// lines of the build's output, however long that output is, and the mail draft's hand-over to
// the real xdg-open ends when the handler does, or at the opener's 10-second limit when the
// handler stays in the foreground (it then counts as opened).
//
// Measured on the build machine beside other builds: the text of a build of 60 lines 1 µs, of
// 10,000 lines 0.07 ms, of 1,000,000 lines (42 MB) 20 ms; the hand-over 27 ms to a handler that
// returns, 10.0 s to one that stays in the foreground (one iteration).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tollix/src/report/report.hpp"

namespace {

namespace fs = std::filesystem;

void BM_ReportOfALongBuild(benchmark::State& state) {
  std::string output;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    output += "main.asm(" + std::to_string(i) + "): error: value out of range\r\n";
  const report::ReportDetails details{"0.5.0-beta.7", "Debian GNU/Linux 12 (6.1.0)", "x86_64",
                                      "Tools:\n  acme OK /home/al/tools/acme\n",
                                      report::LastBuild{"Failed", output}};
  for (auto _ : state) {
    std::string body = report::report_body(details, std::string("/home/al"));
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(output.size()));
}
BENCHMARK(BM_ReportOfALongBuild)
    ->Arg(60)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The real opener in an environment with nothing configured but BROWSER, a script of its own.
void hand_over(benchmark::State& state, const char* browser) {
  std::string folder = (fs::temp_directory_path() / "report-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr || ::access("/usr/bin/xdg-open", X_OK) != 0) {
    state.SkipWithError("no temporary folder or no xdg-open");
    return;
  }
  const fs::path script = fs::path(folder) / "browser";
  std::ofstream(script) << "#!/bin/sh\n" << browser;
  ::chmod(script.c_str(), 0700);
  fs::create_directories(fs::path(folder) / "empty");
  platform::desktop::OpenOptions options;
  options.environment = platform::Environment::none();
  options.environment.set("PATH", "/usr/bin:/bin")
      .set("HOME", folder)
      .set("XDG_DATA_DIRS", folder + "/empty")
      .set("XDG_DATA_HOME", folder + "/empty")
      .set("XDG_CONFIG_HOME", folder + "/empty")
      .set("BROWSER", script.string());
  for (auto _ : state) {
    auto error = report::open_external(report::mail_link(), options);
    if (error) state.SkipWithError(error->c_str());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void BM_HandOverToAHandlerThatReturns(benchmark::State& state) {
  hand_over(state, "exit 0\n");
}
void BM_HandOverToAHandlerInTheForeground(benchmark::State& state) {
  hand_over(state, "exec sleep 30\n");
}
BENCHMARK(BM_HandOverToAHandlerThatReturns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverToAHandlerInTheForeground)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
