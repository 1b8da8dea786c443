// The tree that Search in Files is measured on beside rg, by search_tree_bench.cpp and the
// window bench: 50,000 text files of 1 to 41 KB in 250 folders (about 1 GB), made in a temporary
// folder and removed with the value, and the three queries run over it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/search/search.hpp"

namespace search_tree {

namespace fs = std::filesystem;

constexpr int kFolders = 250;
constexpr int kFilesPerFolder = 200;
constexpr std::size_t kSmallest = 1'000;
constexpr std::size_t kLargest = 41'000;

constexpr const char* kRare = "Frobnicate_Sprite";
constexpr const char* kRareUpper = "FROBNICATE_SPRITE";
constexpr const char* kCommon = "Sprite_Table";
constexpr int kRareHits = 30;
constexpr int kRareUpperHits = 15;
constexpr int kCommonHits = 1'515;

inline bool write_file(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

// Assembler-like lines; the needles sit on lines of their own in the middle of their files,
// no file holding two.
struct Tree {
  fs::path root;
  bool made = false;
  std::uintmax_t bytes = 0;
  Tree() {
    char pattern[] = "/tmp/tollix-search-tree-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = pattern;
    static constexpr const char* kWords[] = {"lda",  "sta",  "ldx",  "jsr", "rts",  "inc",
                                             "bne",  "cmp",  "and",  "ora", "loop", "sprite_x",
                                             "frob", "next", "draw", "init"};
    std::mt19937 random(11);
    // A pool of lines that each file takes a stretch of, from a place of its own.
    std::vector<std::string> lines;
    for (int i = 0; i < 40'000; ++i)
      lines.push_back("  " + std::string(kWords[random() % 16]) + " $" +
                      std::to_string(random() % 65536) + " ; " + kWords[random() % 16] +
                      kWords[random() % 16] + "\n");
    constexpr int kFiles = kFolders * kFilesPerFolder;
    std::vector<int> order(kFiles);
    for (int i = 0; i < kFiles; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<const char*> needle(kFiles, nullptr);
    std::size_t next = 0;
    for (int i = 0; i < kRareHits; ++i) needle[static_cast<std::size_t>(order[next++])] = kRare;
    for (int i = 0; i < kRareUpperHits; ++i)
      needle[static_cast<std::size_t>(order[next++])] = kRareUpper;
    for (int i = 0; i < kCommonHits; ++i) needle[static_cast<std::size_t>(order[next++])] = kCommon;
    std::string text;
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("module" + std::to_string(d));
      std::error_code ec;
      fs::create_directory(folder, ec);
      if (ec) return;
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const std::size_t size = kSmallest + random() % (kLargest - kSmallest + 1);
        text.clear();
        for (std::size_t l = random() % lines.size(); text.size() < size;
             l = (l + 1) % lines.size())
          text += lines[l];
        text.resize(size);
        text.back() = '\n';
        if (const char* word = needle[static_cast<std::size_t>(d * kFilesPerFolder + f)]) {
          const std::size_t middle = text.find('\n', text.size() / 2);
          text.insert(middle == std::string::npos ? text.size() : middle + 1,
                      std::string("  jsr ") + word + "\n");
        }
        if (!write_file(folder / ("source" + std::to_string(f) + ".asm"), text)) return;
        bytes += text.size();
      }
    }
    made = true;
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
};

// The process's one tree, made on first use.
inline std::optional<Tree>& made_tree() {
  static std::optional<Tree> made;
  return made;
}
inline Tree& tree() {
  if (!made_tree()) made_tree().emplace();
  return *made_tree();
}
// Removes the tree now: for a program that ends without running its destructors.
inline void remove_tree() {
  made_tree().reset();
}

struct Query {
  const char* name;
  const char* pattern;
  search::SearchOptions options;
  std::vector<std::string> rg;  // before the thread option and the pattern
  std::uint64_t hits;
};
inline const Query kQueries[] = {
    {"rare", kRare, {.match_case = true}, {"-nF"}, kRareHits},
    {"caseless", kRare, {}, {"-nFi"}, kRareHits + kRareUpperHits},
    {"common", kCommon, {.match_case = true}, {"-nF"}, kCommonHits},
};

// `rg` as a process, its lines read from its pipe: its time in milliseconds, negative when it
// did not print every needle.
inline double ripgrep_ms(const Query& query, const fs::path& root, bool one_thread) {
  using Clock = std::chrono::steady_clock;
  platform::process::Command command;
  command.program = "rg";
  command.arguments = query.rg;
  if (one_thread) command.arguments.push_back("-j1");
  command.arguments.push_back(query.pattern);
  command.arguments.push_back(root.string());
  platform::process::RunOptions options;
  options.time_limit = std::chrono::minutes(2);
  const auto start = Clock::now();
  auto ran = platform::process::run(std::move(command), options);
  const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!ran || !ran->status.succeeded()) return -1;
  const auto lines = std::count(ran->output.begin(), ran->output.end(), '\n');
  return static_cast<std::uint64_t>(lines) == query.hits ? took : -1;
}

}  // namespace search_tree
