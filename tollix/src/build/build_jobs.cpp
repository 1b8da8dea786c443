/*
 * Runs a tool, writes a disk image or builds a sample, and turns the outcome into one answer on
 * the job's channel. Failures that come back as values are sent on as failed answers, and the tool
 * run also turns exceptions into one.
 */
#include "tollix/src/build/build_jobs.hpp"

#include "tollix/src/project/samples.hpp"

#include <exception>

#include "tollix/src/build/distribution.hpp"

namespace build_jobs {

void build(const jobs::Sender<build::ToolRunOutput>& answer, const build::Invocation& invocation,
           const std::shared_ptr<build::RunningProcessSlot>& running) {
  // Whatever happens, the build hears back: a Running build waits for this one answer.
  try {
    answer.send(build::run_command(invocation, *running));
  } catch (const std::exception& error) {
    // The exception may have come while the tool still ran, so its group is ended before the
    // failure is told; with the slot already empty there is nothing to end.
    build::kill_running(*running);
    answer.send({invocation.program + " did not finish: " + error.what(), false});
  } catch (...) {
    build::kill_running(*running);
    answer.send({invocation.program + " did not finish: an unknown failure", false});
  }
}

void distribution_image(const jobs::Sender<ImageAnswer>& answer,
                        const std::filesystem::path& project_folder, const project::Target& target,
                        const build::Artifact& artifact,
                        const std::vector<std::filesystem::path>& confirmed_outside) {
  auto created = distribution::build_image(project_folder, target, artifact, confirmed_outside);
  if (!created) {
    answer.send(std::unexpected(std::move(created.error())));
    return;
  }
  answer.send(ImageReport{std::move(created->path), created->file_count, created->byte_count});
}

void proof_build(const jobs::Sender<verify::ProofOutcome>& answer, verify::ProofInput input) {
  auto scratch = verify::scratch_dir();
  if (!scratch) {
    // The target and sample are read while input is still whole; it is moved away only after the
    // scratch folder exists.
    answer.send({input.target.name,
                 std::unexpected("could not lay out the sample to build: " + scratch.error()),
                 input.sample ? std::string(input.sample->id) : std::string()});
    return;
  }
  input.scratch = std::move(*scratch);
  answer.send(verify::proof_build(std::move(input)));
}

}  // namespace build_jobs
