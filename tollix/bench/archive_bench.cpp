// Unpacking a downloaded tar.gz of 10,000 files (100 folders of 100 small files each, a
// program's tree) into a fresh folder: the installer's untar beside `bsdtar -xf` of the same
// archive into the same kind of folder, side by side in one run. Creating and removing the
// destinations is outside the measured time; the untar must take at most bsdtar's time. And an
// LHA archive made by jlha of 500 files (20 folders of 25 header-like texts, 8 MB in all, a
// target library's tree): the installer's LHA unpack, which decodes every member into a
// private folder and moves the members in once all have passed, beside `lhasa x` of the same
// archive.
//
// Measured on the build machine, shared with other builds (10 iterations, median of 5
// repetitions), the untar judging each member against the archive's limits: untar 172 ms,
// bsdtar -xf 303 ms (0.57x); LHA unpack 190 ms, lhasa x 183 ms (1.04x). Run as root, bsdtar
// also restores owners and times; the untar makes three calls a file (open, write, close)
// where bsdtar makes about fourteen.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/src/process.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

struct Scratch {
  fs::path root;
  fs::path archive;
  Scratch() {
    char pattern[] = "/tmp/tollix-archive-bench-XXXXXX";
    root = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
    archive = root / "tree.tar.gz";
    struct archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, archive.c_str());
    archive_entry* entry = archive_entry_new();
    for (int d = 0; d < kFolders; ++d) {
      const std::string folder = "tool/lib" + std::to_string(d);
      archive_entry_clear(entry);
      archive_entry_copy_pathname(entry, folder.c_str());
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
      archive_write_header(a, entry);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const std::string name = folder + "/part" + std::to_string(f) + ".o";
        // A few hundred bytes that differ from file to file, as object files do.
        std::string content;
        for (int i = 0; i < 20 + (d * 7 + f * 13) % 40; ++i) {
          content += std::to_string(i * (d + 1) * (f + 3)) + ' ';
        }
        archive_entry_clear(entry);
        archive_entry_copy_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, f % 10 == 0 ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(a, entry);
        archive_write_data(a, content.data(), content.size());
      }
    }
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const Scratch& scratch() {
  static const Scratch made;
  return made;
}

// A fresh, empty destination for each iteration, made and removed outside the timing.
template <class Unpack>
void unpack_each_time(benchmark::State& state, Unpack unpack) {
  const Scratch& s = scratch();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path destination = s.root / ("dest" + std::to_string(round++));
    fs::create_directory(destination);
    state.ResumeTiming();
    if (!unpack(s.archive, destination)) {
      state.SkipWithError("the archive did not unpack");
      break;
    }
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all(destination, ignored);
    state.ResumeTiming();
  }
}

void BM_Untar(benchmark::State& state) {
  unpack_each_time(state, [](const fs::path& archive, const fs::path& destination) {
    return tool_install::untar(archive, destination).has_value();
  });
}

void BM_BsdtarExtract(benchmark::State& state) {
  unpack_each_time(state, [](const fs::path& archive, const fs::path& destination) {
    platform::process::Command command;
    command.program = "bsdtar";
    command.arguments = {"-xf", archive.string(), "-C", destination.string()};
    platform::process::RunOptions options;
    options.time_limit = std::chrono::minutes(2);
    auto ran = platform::process::run(command, options);
    return ran && ran->status.succeeded();
  });
}

// A tree of texts such as a target library's headers, packed by jlha.
struct LhaScratch {
  fs::path root;
  fs::path archive;
  LhaScratch() {
    char pattern[] = "/tmp/tollix-lha-bench-XXXXXX";
    root = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
    archive = root / "tree.lha";
    const fs::path tree = root / "tree";
    for (int d = 0; d < 20; ++d) {
      const fs::path folder = tree / ("include" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < 25; ++f) {
        std::string text;
        for (int line = 0; text.size() < 16 * 1024; ++line) {
          text += "#define FIELD_" + std::to_string(d) + "_" + std::to_string(f) + "_" +
                  std::to_string(line) + " (" + std::to_string(line * (d + 3) * (f + 7)) + ")\n";
        }
        std::FILE* out = std::fopen((folder / ("part" + std::to_string(f) + ".h")).c_str(), "wb");
        if (out) {
          std::fwrite(text.data(), 1, text.size(), out);
          std::fclose(out);
        }
      }
    }
    platform::process::Command command;
    command.program = "jlha";
    command.arguments = {"a", archive.string()};
    for (int d = 0; d < 20; ++d) command.arguments.push_back("include" + std::to_string(d));
    command.working_folder = tree.string();
    (void)platform::process::run(command, {});
  }
  ~LhaScratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const LhaScratch& lha_scratch() {
  static const LhaScratch made;
  return made;
}

template <class Unpack>
void unpack_lha_each_time(benchmark::State& state, Unpack unpack) {
  const LhaScratch& s = lha_scratch();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path destination = s.root / ("dest" + std::to_string(round++));
    fs::create_directory(destination);
    state.ResumeTiming();
    if (!unpack(s.archive, destination)) {
      state.SkipWithError("the archive did not unpack");
      break;
    }
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all(destination, ignored);
    state.ResumeTiming();
  }
}

void BM_UnpackLha(benchmark::State& state) {
  unpack_lha_each_time(state, [](const fs::path& archive, const fs::path& destination) {
    return tool_install::unpack(manifest::ArchiveKind::Lha, archive, destination).has_value();
  });
}

void BM_LhasaExtract(benchmark::State& state) {
  unpack_lha_each_time(state, [](const fs::path& archive, const fs::path& destination) {
    platform::process::Command command;
    command.program = "lhasa";
    command.arguments = {"xqw=" + destination.string(), archive.string()};
    platform::process::RunOptions options;
    options.time_limit = std::chrono::minutes(2);
    auto ran = platform::process::run(command, options);
    return ran && ran->status.succeeded();
  });
}

BENCHMARK(BM_Untar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BsdtarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_UnpackLha)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_LhasaExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
