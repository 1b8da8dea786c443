// An Amiga project's Docs catalogue: the built-in documents, shown at once, and every autodoc
// file of the NDK, listed, read, converted and indexed by a job beside the window. Measured over
// an NDK of 10 MB in 40 autodoc files (the size of a full NDK 3.2 Autodocs folder is about
// 5 MB), written at the start of the run into a private temporary folder, with the built-in
// documents alone beside it. The files are read from the page cache after the first
// iteration, as they are when a project is reopened.
//
// Measured on the build machine (16 cores shared with other builds, medians of three runs):
// the whole catalogue with the NDK 133 ms (75 MB/s), the NDK folder alone 105 ms, the
// built-in documents alone 5.2 ms. A folder a project names may hold anything: 40 files of
// 60 MB (sparse) are listed and left out by their sizes, within the reader's bounds: 0.12 ms
// (load 23).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/autodocs/ndk_autodocs.hpp"
#include "tollix/src/docs/docs.hpp"
#include "tollix/src/project/project.hpp"

namespace autodocs_bench {

namespace fs = std::filesystem;

constexpr std::size_t kNdkSize = std::size_t{10} << 20;
constexpr int kFiles = 40;

constexpr const char* kWords[] = {"memory", "task",    "signal", "message", "port",   "library",
                                  "device", "request", "buffer", "list",    "node",   "pointer",
                                  "flags",  "returns", "caller", "window",  "screen", "region"};
constexpr const char* kNames[] = {"Alloc", "Free", "Open", "Close", "Add",  "Remove",
                                  "Find",  "Get",  "Set",  "Wait",  "Lock", "Obtain"};

// An NDK folder with Include_H and a 10 MB Autodocs folder beside it.
struct Ndk {
  fs::path root;
  project::ActiveTarget context;
  Ndk() {
    std::string name = (fs::temp_directory_path() / "tollix-autodocs-bench-XXXXXX").string();
    root = ::mkdtemp(name.data());
    fs::create_directories(root / "Include_H");
    fs::create_directories(root / "Autodocs");
    std::mt19937 random(7);
    const auto word = [&] { return kWords[random() % std::size(kWords)]; };
    for (int f = 0; f < kFiles; ++f) {
      const std::string library = "lib" + std::to_string(f) + ".library";
      std::string text = "TABLE OF CONTENTS\n\n";
      for (int e = 0; text.size() < kNdkSize / kFiles; ++e) {
        const std::string token = library + "/" + kNames[e % std::size(kNames)] + std::to_string(e);
        text += "\f" + token + "                              " + token + "\n\n   NAME\n\t" +
                token.substr(token.find('/') + 1) + " -- " + word() + " " + word() +
                "\n\n   SYNOPSIS\n\tresult = Call(arg1, arg2)\n\tD0             A0    D1\n\n"
                "   FUNCTION\n";
        for (int line = 0; line < 14; ++line) {
          text += "\t";
          for (int w = 0; w < 9; ++w) text += std::string(word()) + " ";
          text += "\n";
        }
        text += "\n   SEE ALSO\n\tFreeMem(), exec/memory.h\n\n";
      }
      std::ofstream(root / "Autodocs" / (library + ".doc"), std::ios::binary) << text;
    }
    context.project_folder = root;
    context.target.name = "amiga";
    context.target.machine = "amiga";
    context.target.toolchain = "vbcc";
    settings_map::set_str(context.target.settings, "vbcc", "ndk",
                          zqm::json::Value{(root / "Include_H").string()});
  }
  ~Ndk() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Ndk& ndk() {
  static Ndk made;
  return made;
}

void BM_LoadCatalogueWithNdk(benchmark::State& state) {
  Ndk& folder = ndk();
  std::size_t documents = 0;
  for (auto _ : state) {
    const docs::Catalogue catalogue = autodocs::load_catalogue(folder.context);
    documents = catalogue->size();
    benchmark::DoNotOptimize(catalogue);
  }
  state.counters["documents"] = static_cast<double>(documents);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNdkSize));
}
BENCHMARK(BM_LoadCatalogueWithNdk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadNdkFolderOnly(benchmark::State& state) {
  Ndk& folder = ndk();
  for (auto _ : state) benchmark::DoNotOptimize(autodocs::read_folder(folder.root / "Autodocs"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNdkSize));
}
BENCHMARK(BM_ReadNdkFolderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Forty 60 MB files: each is past the bound of a file, so the folder costs its listing.
void BM_ReadHugeNdkFolder(benchmark::State& state) {
  std::string name = (fs::temp_directory_path() / "tollix-autodocs-huge-XXXXXX").string();
  const fs::path root = ::mkdtemp(name.data());
  for (int f = 0; f < 40; ++f) {
    const fs::path file = root / ("lib" + std::to_string(f) + ".doc");
    std::ofstream(file, std::ios::binary) << "lib.library/Func lib.library/Func\n";
    fs::resize_file(file, 60'000'000);
  }
  std::size_t pages = 0;
  for (auto _ : state) pages = autodocs::read_folder(root).pages.size();
  state.counters["pages"] = static_cast<double>(pages);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
BENCHMARK(BM_ReadHugeNdkFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuiltinDocumentsOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(docs::builtin_documents("amiga", "vbcc"));
}
BENCHMARK(BM_BuiltinDocumentsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace autodocs_bench
