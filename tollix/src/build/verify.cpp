/*
 * Carries one sample build from layout to verdict on the calling thread. proof_build writes the
 * sample into the scratch folder, starts the build service, polls it until it ends or the time
 * limit passes, and has judged turn the final state into a result. scratch_dir only creates the
 * folder; proof_build takes it over and removes it on each of its return paths, so the folder must
 * hold nothing worth keeping and serves one proof only.
 */
#include "tollix/src/build/verify.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/samples.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace verify {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPollEvery = 25ms;

// The path's last component as text, or the whole path when it has none.
std::string file_name(const fs::path& path) {
  // A path that ends in a separator has an empty last component, and the whole path is shown then.
  const fs::path name = path.filename();
  return os::path_text(name.empty() ? path : name);
}

std::string trimmed(std::string_view text) {
  return std::string(zqm::unicode::trim(text));
}

// A reported success is not enough: the first artifact must exist and have a size above zero. A
// failure is explained by the first error diagnostic, else by the tool's trimmed output, else by a
// fixed sentence.
std::expected<ProvenProgram, std::string> judged(const build::BuildState& state,
                                                 std::chrono::milliseconds limit) {
  switch (state.status) {
    case build::BuildStatus::Succeeded: {
      if (state.artifacts.empty())
        return std::unexpected(std::string("the tool reported success but published no artifact"));
      const fs::path& program = state.artifacts.front().path;
      const std::string name = file_name(program);
      std::error_code error;
      const std::uintmax_t size = fs::file_size(program, error);
      if (error) {
        return std::unexpected("the tool reported success but " + name +
                               " is not there: " + error.message());
      }
      if (size == 0) return std::unexpected("the tool reported success but " + name + " is empty");
      return ProvenProgram{name, static_cast<std::uint64_t>(size)};
    }
    case build::BuildStatus::Idle:
      return std::unexpected(std::string("the build never started"));
    // Still running at this point means the polling loop gave up at the deadline. The limit is cut
    // to whole seconds for the text, so 1500 ms reads as 1.
    case build::BuildStatus::Running:
      return std::unexpected(
          "the build was still going after " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
          " seconds and was stopped");
    case build::BuildStatus::Failed:
      break;
  }
  for (const build::Diagnostic& diagnostic : state.diagnostics) {
    if (diagnostic.severity == build::Severity::Error)
      return std::unexpected(trimmed(diagnostic.message));
  }
  if (std::string output = trimmed(state.output); !output.empty())
    return std::unexpected(std::move(output));
  return std::unexpected(std::string("the build failed without saying why"));
}

}  // namespace

std::expected<fs::path, std::string> scratch_dir() {
  fs::path base = "/tmp";
  // A relative TMPDIR is ignored, since it would make the folder's place depend on the current
  // directory.
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && fs::path(tmpdir).is_absolute())
    base = tmpdir;
  const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // mkdtemp overwrites the six trailing X characters in place, so the name must be a modifiable
  // string and must end with them. The clamp to zero keeps a minus sign out of the name when the
  // clock is set before 1970.
  std::string name =
      (base / ("vessmer-tollix-proof-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::max<std::int64_t>(0, since_1970.count())) + "-XXXXXX"))
          .native();
  if (::mkdtemp(name.data()) == nullptr) {
    return std::unexpected("could not make a scratch folder in " + os::path_text(base) + ": " +
                           platform::system_text(errno));
  }
  return fs::path(name);
}

ProofOutcome proof_build(ProofInput input) {
  // The target's name is copied now because the target itself is moved into the build context
  // further down.
  ProofOutcome outcome{input.target.name, std::unexpected(std::string()),
                       input.sample ? std::string(input.sample->id) : std::string()};
  // Whatever happens below, nothing of the layout stays: links inside are removed, never
  // followed, and the removal stops at other file systems.
  const auto clean_up = [&] {
    // A failed removal is deliberately ignored and leaves the outcome as it is. The scratch path
    // is never moved from, so it is still intact when this runs last.
    static_cast<void>(platform::files::remove_tree(input.scratch.native()));
  };
  if (input.sample == nullptr) {
    outcome.result =
        std::unexpected(std::string("could not lay out the sample to build: no sample"));
    clean_up();
    return outcome;
  }
  auto folder = samples::write_sample_manifest(*input.sample, input.scratch);
  if (!folder) {
    outcome.result = std::unexpected("could not lay out the sample to build: " + folder.error());
    clean_up();
    return outcome;
  }

  {
    // The inner block destroys the build state and the process slot handle before the scratch
    // folder is removed.
    build::BuildState state;
    const auto running = std::make_shared<build::RunningProcessSlot>();
    project::ActiveTarget context{*folder, std::move(input.target), std::move(input.keychain),
                                  std::move(input.setup)};
    if (!build::start(state, std::move(context), running)) {
      outcome.result = std::unexpected(std::string("the build service refused to start"));
    } else {
      // The steady clock keeps the limit unaffected by changes to the system time.
      const auto deadline = std::chrono::steady_clock::now() + input.limit;
      while (state.status == build::BuildStatus::Running) {
        if (std::chrono::steady_clock::now() >= deadline) {
          // The status is left at Running after the kill, and judged relies on that to report the
          // timeout.
          build::kill_running(*running);
          break;
        }
        // The pause is skipped when finish returns true, so the new status is tested at once.
        if (!build::finish(state)) std::this_thread::sleep_for(kPollEvery);
      }
      outcome.result = judged(state, input.limit);
    }
  }
  clean_up();
  return outcome;
}

}  // namespace verify
