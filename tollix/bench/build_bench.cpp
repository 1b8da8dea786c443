// A whole ACME build through the build service, from `build::start` to the `build::finish`
// that takes the answer, beside acme run alone on the same source with the same arguments.
// The difference is what the service adds to a build: removing the old program, preparing
// the command line, the worker thread, the process group and the checks afterwards. It must
// stay under 5 ms.
//
// Measured on two cores of the build machine (Debian acme 0.97, the C64 sample, medians of
// three runs): acme alone 16.6 ms, the whole build 15.5 ms; the service's share is below the
// run-to-run spread of about 1 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/src/process.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/tests/app/acme_samples.hpp"

namespace {

namespace fs = std::filesystem;

struct Project {
  fs::path folder;
  Project() {
    std::string name = (fs::temp_directory_path() / "tollix-build-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) != nullptr) folder = name;
    std::ofstream(folder / "main.asm") << tollix_test::kC64AcmeMain;
    fs::create_directories(folder / "build");
  }
  ~Project() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

void acme_alone(benchmark::State& state) {
  const Project project;
  const project::ActiveTarget context = tollix_test::acme_context(project.folder, "c64");
  auto invocation = toolchains::builtin_toolchain("acme")->invocation(context);
  if (!invocation) {
    state.SkipWithError(invocation.error().c_str());
    return;
  }
  platform::process::Command command;
  command.program = invocation->program;
  command.arguments = invocation->arguments;
  command.working_folder = project.folder.native();
  for (auto _ : state) {
    auto result = platform::process::run(command, {});
    if (!result || !result->status.succeeded()) state.SkipWithError("acme failed");
  }
}
BENCHMARK(acme_alone)->Unit(benchmark::kMillisecond)->UseRealTime();

void whole_build(benchmark::State& state) {
  const Project project;
  const project::ActiveTarget context = tollix_test::acme_context(project.folder, "c64");
  build::BuildState build_state;
  const auto slot = std::make_shared<build::RunningProcessSlot>();
  for (auto _ : state) {
    build::start(build_state, context, slot);
    // Polled far more often than the workbench's tick, so the figure is the service's own.
    while (!build::finish(build_state)) std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (build_state.status != build::BuildStatus::Succeeded) state.SkipWithError("build failed");
  }
}
BENCHMARK(whole_build)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
