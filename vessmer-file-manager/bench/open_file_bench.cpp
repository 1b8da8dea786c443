// "Open with Default App" waits for xdg-open, at most ten seconds, and reduces its ending to
// one line. The job through the real xdg-open, in a cleared environment whose BROWSER is a
// script that takes the file's address, beside xdg-open started directly (posix_spawn and
// waitpid) on the same address in the same environment: the job's own cost is the difference.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "vessmer-file-manager/src/run/open_refusal.hpp"

namespace {

struct Setup {
  std::string folder = platform::files::make_private_folder("fm-open-bench").value_or("");
  std::string xdg_open;
  std::vector<std::string> environment;
  platform::desktop::OpenOptions options;

  Setup() {
    const char* path = std::getenv("PATH");
    xdg_open = platform::process::find_on_path("xdg-open", path ? path : "").value_or("");
    const std::string browser = folder + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$RECORD\"\n";
    ::chmod(browser.c_str(), 0755);
    std::ofstream(folder + "/manual.pdf") << "%PDF-1.4\n";
    environment = {"PATH=/usr/bin:/bin", "HOME=" + folder, "BROWSER=" + browser,
                   "RECORD=" + folder + "/record"};
    options.opener = xdg_open;
    options.environment = platform::Environment::none()
                              .set("PATH", "/usr/bin:/bin")
                              .set("HOME", folder)
                              .set("BROWSER", browser)
                              .set("RECORD", folder + "/record");
  }
  ~Setup() { static_cast<void>(platform::files::remove_tree(folder)); }
  [[nodiscard]] bool ready() const { return !folder.empty() && !xdg_open.empty(); }
};

void BM_OpenFileTask(benchmark::State& state) {
  Setup setup;
  if (!setup.ready()) return state.SkipWithError("no xdg-open or no folder");
  for (auto _ : state) {
    if (run::open_file_task(setup.folder + "/manual.pdf", setup.options))
      state.SkipWithError("the opener failed");
  }
}

void BM_XdgOpenDirectly(benchmark::State& state) {
  Setup setup;
  if (!setup.ready()) return state.SkipWithError("no xdg-open or no folder");
  std::string url = "file://" + setup.folder + "/manual.pdf";
  std::vector<char*> argv = {setup.xdg_open.data(), url.data(), nullptr};
  std::vector<char*> envp;
  for (std::string& entry : setup.environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("xdg-open failed");
  }
}

BENCHMARK(BM_OpenFileTask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XdgOpenDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
