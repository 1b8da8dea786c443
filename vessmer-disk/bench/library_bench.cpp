// Writing, reading and streaming whole images beside the peers doing the same in one run: a
// D64 with 61 programs of 1 to 4 KiB and a D81 with 144, written here and by `cc1541 -q -m`,
// then read and every file streamed here and extracted by `cbmconvert -N -d`, and one more file
// imported into the full image here (a staged edit) and by cc1541. The peers' figures include
// starting their process.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

namespace {

struct Folder {
  Folder() : path(*platform::files::make_private_folder("vessmer-disk-bench")) {}
  ~Folder() { (void)platform::files::remove_tree(path); }
  std::string path;
};

struct Workload {
  Folder folder;
  disk::DiskImageRequest request;
  std::vector<std::string> cc1541_args;
};

Workload workload(disk::DiskFormat format) {
  const std::size_t count = format == disk::DiskFormat::D64 ? 61 : 144;
  Workload w;
  w.request = {"BENCH", "ZQ", {}, format};
  w.cc1541_args = {"-q", "-m", "-n", "BENCH"};
  std::mt19937 random(44);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = w.folder.path + "/p" + std::to_string(i) + ".prg";
    std::string bytes(1024 + random() % 3073, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string name = "p" + std::to_string(i);
    w.request.files.push_back({path, name, disk::DiskFileType::Prg});
    w.cc1541_args.insert(w.cc1541_args.end(), {"-f", name, "-w", path});
  }
  return w;
}

std::string extension(disk::DiskFormat format) {
  return format == disk::DiskFormat::D64 ? ".d64" : ".d81";
}

void run_peer(benchmark::State& state, const std::string& program, std::vector<std::string> args,
              const std::string& folder) {
  platform::process::Command command;
  command.program = program;
  command.arguments = std::move(args);
  command.working_folder = folder;
  auto result = platform::process::run(std::move(command), {});
  if (!result || !result->status.succeeded()) state.SkipWithError((program + " failed").c_str());
}

void BM_WriteImage(benchmark::State& state, disk::DiskFormat format) {
  const Workload w = workload(format);
  const std::string image = w.folder.path + "/ours" + extension(format);
  for (auto _ : state) {
    auto created = disk::create_distribution_image(w.request, image);
    if (!created) state.SkipWithError(disk::fmt_image_error(created.error()).c_str());
  }
}

void BM_WriteImagePeer(benchmark::State& state, disk::DiskFormat format) {
  const Workload w = workload(format);
  const std::string image = w.folder.path + "/peer" + extension(format);
  for (auto _ : state) {
    state.PauseTiming();
    (void)::unlink(image.c_str());
    auto args = w.cc1541_args;
    args.push_back(image);
    state.ResumeTiming();
    run_peer(state, "cc1541", std::move(args), w.folder.path);
  }
}

void BM_ReadAndStream(benchmark::State& state, disk::DiskFormat format) {
  const Workload w = workload(format);
  const std::string image = w.folder.path + "/ours" + extension(format);
  (void)disk::create_image(w.request, image, false);
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    auto listing = disk::read_image(image);
    if (!listing) {
      state.SkipWithError(disk::fmt_image_error(listing.error()).c_str());
      break;
    }
    for (const auto& entry : listing->entries) {
      auto stream = disk::read_file(*listing, entry.name);
      while (stream) {
        auto n = stream->read(buffer);
        if (!n || *n == 0) break;
      }
    }
  }
}

void BM_ReadAndStreamPeer(benchmark::State& state, disk::DiskFormat format) {
  const Workload w = workload(format);
  const std::string image = w.folder.path + "/ours" + extension(format);
  (void)disk::create_image(w.request, image, false);
  const std::string out = w.folder.path + "/out";
  for (auto _ : state) {
    state.PauseTiming();
    (void)platform::files::remove_tree(out);
    (void)::mkdir(out.c_str(), 0700);
    state.ResumeTiming();
    run_peer(state, "cbmconvert", {"-N", "-d", image}, out);
  }
}

// The image of the workload, copied afresh (untimed) before each import into it.
struct ImportSetup {
  Workload w;
  std::string image;
  std::string staged;
  std::string host;
};

ImportSetup import_setup(disk::DiskFormat format) {
  ImportSetup s{workload(format), "", "", ""};
  s.image = s.w.folder.path + "/ours" + extension(format);
  s.staged = s.w.folder.path + "/staged" + extension(format);
  s.host = s.w.folder.path + "/new.prg";
  (void)disk::create_image(s.w.request, s.image, false);
  std::ofstream(s.host, std::ios::binary) << std::string(1000, 'x');
  return s;
}

void fresh_copy(const ImportSetup& s) {
  std::filesystem::copy_file(s.image, s.staged, std::filesystem::copy_options::overwrite_existing);
}

void BM_Import(benchmark::State& state, disk::DiskFormat format) {
  const ImportSetup s = import_setup(format);
  auto listing = disk::read_image(s.image);
  if (!listing) {
    state.SkipWithError(disk::fmt_image_error(listing.error()).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fresh_copy(s);
    state.ResumeTiming();
    auto done = mutate::apply(s.staged, *listing, mutate::Import{s.host, "new"});
    if (!done) {
      state.SkipWithError(disk::fmt_image_error(done.error()).c_str());
      break;
    }
  }
}

void BM_ImportPeer(benchmark::State& state, disk::DiskFormat format) {
  const ImportSetup s = import_setup(format);
  for (auto _ : state) {
    state.PauseTiming();
    fresh_copy(s);
    state.ResumeTiming();
    run_peer(state, "cc1541", {"-q", "-f", "new", "-w", s.host, s.staged}, s.w.folder.path);
  }
}

BENCHMARK_CAPTURE(BM_WriteImage, d64_61, disk::DiskFormat::D64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteImagePeer, d64_61_cc1541, disk::DiskFormat::D64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteImage, d81_144, disk::DiskFormat::D81)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteImagePeer, d81_144_cc1541, disk::DiskFormat::D81)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndStream, d64_61, disk::DiskFormat::D64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndStreamPeer, d64_61_cbmconvert, disk::DiskFormat::D64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndStream, d81_144, disk::DiskFormat::D81)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndStreamPeer, d81_144_cbmconvert, disk::DiskFormat::D81)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, d64_61, disk::DiskFormat::D64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPeer, d64_61_cc1541, disk::DiskFormat::D64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, d81_144, disk::DiskFormat::D81)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPeer, d81_144_cc1541, disk::DiskFormat::D81)
    ->Unit(benchmark::kMillisecond);

}  // namespace
