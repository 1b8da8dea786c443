// What the image-copy bench and its whole-process driver share: full disk images as a user has
// them (a D64 of 41 files and a D81 of 79 that cc1541 writes, an OFS floppy of 61 files from
// the tests' volume builder), every file of one copied into a host folder through the transfer
// queue as the File Manager starts it, and the peer that extracts the same image started in
// that folder.
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/doorbell.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"

namespace image_copy {

enum class Image { D64, D81, Adf };

inline const char* file_name(Image image) {
  switch (image) {
    case Image::D64:
      return "full.d64";
    case Image::D81:
      return "full.d81";
    case Image::Adf:
      return "full.adf";
  }
  return "";
}

inline std::string random_bytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The wall time of the program's run in `folder` in milliseconds; none when it cannot be
// started or does not exit with 0.
inline std::optional<double> run_in(const std::string& folder, const std::string& program,
                                    const std::vector<std::string>& arguments) {
  auto ran = bench_peer::run(program, arguments, folder);
  if (!ran || ran->exit_code != 0) return std::nullopt;
  return ran->ms;
}

// A full image in `folder`, its path; none when it could not be made. The D64 holds 41 files of
// 16 blocks, the D81 79 of 39, the floppy 61 files of 27 data blocks: each disk nearly full.
inline std::optional<std::string> make_image(const std::string& folder, Image image) {
  std::mt19937 random(139);
  const std::string path = folder + "/" + file_name(image);
  if (image == Image::Adf) {
    amiga_fixture::Volume volume(0, 1760, "Full");
    for (int i = 0; i < 61; ++i)
      volume.file(volume.root(), "file" + std::to_string(i), random_bytes(random, 27 * 488));
    amiga_fixture::save(path, volume.reseal());
    return path;
  }
  const bool d64 = image == Image::D64;
  const int files = d64 ? 41 : 79;
  const std::size_t size = d64 ? 16 * 254 - 2 : 39 * 254 - 2;
  // -m: names whose hashes meet are fine outside one fast loader.
  std::vector<std::string> arguments{"-q", "-m", "-n", "FULL"};
  for (int i = 0; i < files; ++i) {
    const std::string host = folder + "/h" + std::to_string(i) + ".bin";
    const std::string bytes = random_bytes(random, size);
    std::ofstream(host, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    arguments.insert(arguments.end(), {"-f", "file" + std::to_string(i), "-w", host});
  }
  arguments.push_back(path);
  if (!run_in("", "cc1541", arguments)) return std::nullopt;
  for (int i = 0; i < files; ++i) ::unlink((folder + "/h" + std::to_string(i) + ".bin").c_str());
  return path;
}

// The peer's extraction of the whole image into `into`: cbmconvert for the Commodore images
// (native files, in the current folder), `unadf -d` for the floppy.
inline std::optional<double> peer_extract(Image image, const std::string& path,
                                          const std::string& into) {
  if (image == Image::Adf) return run_in("", "unadf", {path, "-d", into});
  return run_in(into, "cbmconvert", {"-N", "-d", path});
}

inline std::shared_ptr<router::ProviderRouter> make_router() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}, std::move(services)));
}

// The image's entries as its pane lists them, and the host folder they go into.
struct Job {
  std::vector<provider::ProviderEntry> items;
  provider::ProviderLocation destination;
};

inline std::optional<Job> prepare(router::ProviderRouter& router, const std::string& image,
                                  const std::string& into) {
  const provider::ProviderId local{"local"};
  const std::string folder = image.substr(0, image.rfind('/'));
  auto listed = router.list({local, folder});
  auto destination = router.location({local, into});
  if (!listed || !destination) return std::nullopt;
  for (const provider::ProviderEntry& entry : *listed) {
    if (entry.id.opaque != image) continue;
    auto opened = router.open(entry.id);
    if (!opened) return std::nullopt;
    auto items = router.list(opened->id);
    if (!items) return std::nullopt;
    return Job{std::move(*items), std::move(*destination)};
  }
  return std::nullopt;
}

// Enqueues the copy and polls the queue each time its worker rings, as the File Manager's loop
// does when woken; whether the job finished with a summary. A name already taken at the
// destination cancels the job: each copy is to go into an empty folder.
inline bool run_job(queue::TransferQueue& jobs, Job job) {
  queue::enqueue(jobs, std::move(job.items), std::move(job.destination), 0,
                 transfer::TransferKind::Copy, 255);
  bool asked = false;
  for (;;) {
    const std::uint64_t seen = jobs.bell->count();
    if (auto done = queue::poll_workers(jobs)) return !asked && done->outcome.has_value();
    if (auto* question = queue::pending_question(jobs); question && *question) {
      asked = true;
      queue::answer_conflict(jobs, queue::Cancel{});
    }
    jobs.bell->wait_past(seen, std::chrono::milliseconds(1000));
  }
}

}  // namespace image_copy
