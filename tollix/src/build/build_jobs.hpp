// The bodies of the jobs that run build tools and write disk images, each on a thread of its
// own: they own copies of their inputs and answer once through their channel.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "tollix/src/build/build.hpp"
#include "tollix/src/build/verify.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/project/manifest.hpp"

namespace build_jobs {

// Runs the invocation and answers with what the tool printed and whether it succeeded.
void build(const jobs::Sender<build::ToolRunOutput>& answer, const build::Invocation& invocation,
           const std::shared_ptr<build::RunningProcessSlot>& running);

// What a distribution image job wrote: the image as text, the files written, the bytes of
// source data; or why it wrote nothing.
struct ImageReport {
  std::string image;
  std::uint64_t files = 0;
  std::uint64_t source_bytes = 0;
  friend bool operator==(const ImageReport&, const ImageReport&) = default;
};
using ImageAnswer = std::expected<ImageReport, std::string>;

// `confirmed_outside`: the files from outside the project folder the user let into the image.
void distribution_image(const jobs::Sender<ImageAnswer>& answer,
                        const std::filesystem::path& project_folder, const project::Target& target,
                        const build::Artifact& artifact,
                        const std::vector<std::filesystem::path>& confirmed_outside = {});

// Builds a sample project for the target in a fresh scratch folder and answers how it went.
void proof_build(const jobs::Sender<verify::ProofOutcome>& answer, verify::ProofInput input);

}  // namespace build_jobs
