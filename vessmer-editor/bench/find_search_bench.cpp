// The find bar's search of a 100 MB document beside `grep -c` of the same literal on the same
// file, both timed in each iteration of one run: a literal on many lines and one on a handful,
// with and without the case option. The counters give both times in milliseconds and their
// ratio (ours divided by grep's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentBytes = 100u << 20;
constexpr const char* kRareLabel = "irq_vector_table";

// Assembly, C and comment lines in a fixed pseudo-random order, a few with non-ASCII text.
std::string source_like(std::size_t bytes) {
  static const char* const kMnemonics[] = {"lda", "ldx", "ldy", "sta", "stx", "cmp",
                                           "bne", "beq", "jsr", "inx", "dex", "adc"};
  std::string text;
  text.reserve(bytes + 128);
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  char line[160];
  for (std::size_t n = 0; text.size() < bytes; ++n) {
    const std::uint32_t r = next();
    const char* op = kMnemonics[(r >> 8) % std::size(kMnemonics)];
    int length = 0;
    switch ((r >> 20) % 8) {
      case 0:
        length = std::snprintf(line, sizeof line, "label_%zu:\n", n);
        break;
      case 1:
        length = std::snprintf(line, sizeof line, "int frame_%zu(void) { return 0x%x; }\n", n,
                               r & 0xFFFF);
        break;
      case 2:
        length = std::snprintf(line, sizeof line, "        // Grüße an Zoë, line %zu\n", n);
        break;
      case 3:
        length = std::snprintf(line, sizeof line, "        %c%c%c $d0%02x,x\n", op[0] - 32,
                               op[1] - 32, op[2] - 32, r & 0xFF);
        break;
      default:
        length = std::snprintf(line, sizeof line, "        %s #$%02x        ; step %zu\n", op,
                               r & 0xFF, n);
        break;
    }
    text.append(line, static_cast<std::size_t>(length));
    if (n % 700'000 == 350'000) text += std::string("        jsr ") + kRareLabel + "\n";
  }
  return text;
}

// The document written once, to a private folder removed at exit, and opened in a window.
struct Fixture {
  std::string folder;
  std::string path;
  std::optional<editor_app::EditorApp> app;

  Fixture() {
    folder = platform::files::make_private_folder("find-bench").value();
    path = platform::files::join(folder, "source.s");
    const std::string text = source_like(kDocumentBytes);
    if (!platform::files::replace_file(path, text)) std::abort();
    app.emplace(editor_app::new_app(*vessmer_text::TextDocument::create(text), std::nullopt));
    editor_app::open_find_bar(*app, false);
  }
  ~Fixture() { (void)platform::files::remove_tree(folder); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The iterations time our search alone; grep runs as many times after them. One search runs
// before the timed ones (its time is first_ms): every grep is a fork, after which the first
// write to each page of ours (the match list) is a copy-on-write fault that no search in the
// editor pays, and the first search of a term grows the match list that the next ones reuse.
void BM_FindBarSearchBesideGrep(benchmark::State& state, const char* literal, bool case_sensitive) {
  Fixture& f = fixture();
  editor_app::EditorApp& app = *f.app;
  app.find_bar->query = literal;
  app.find_bar->case_sensitive = case_sensitive;
  auto start = Clock::now();
  editor_app::refresh_find_matches(app);
  const double first_ms = milliseconds_since(start);
  start = Clock::now();
  for (auto _ : state) {
    editor_app::refresh_find_matches(app);
    benchmark::DoNotOptimize(app.find_bar->matches.data());
  }
  const double ours_ms = milliseconds_since(start) / static_cast<double>(state.iterations());

  // Plain `grep -c` always; for the caseless search also `grep -c -i`, the same search; and
  // last grep of an empty file, the part of grep's time that is starting a process.
  auto grep = [&](std::vector<std::string> options, const std::string& path) {
    platform::process::Command command;
    command.program = "grep";
    command.arguments = std::move(options);
    command.arguments.insert(command.arguments.end(), {"--", literal, path});
    return command;
  };
  std::vector<platform::process::Command> greps{grep({"-c", "-F"}, f.path)};
  if (!case_sensitive) greps.push_back(grep({"-c", "-i", "-F"}, f.path));
  greps.push_back(grep({"-c", "-F"}, "/dev/null"));
  const auto runs = std::max<benchmark::IterationCount>(state.iterations(), 3);
  std::vector<double> grep_ms;
  std::string grep_lines;
  for (const auto& command : greps) {
    const auto started = Clock::now();
    for (benchmark::IterationCount run = 0; run < runs; ++run) {
      auto ran = platform::process::run(command, {});
      // grep exits with 1 when it counts no line.
      if (!ran || !ran->status.exit_code || *ran->status.exit_code > 1) {
        state.SkipWithError("grep did not run");
        return;
      }
      if (&command == &greps.front()) grep_lines = ran->output;
    }
    grep_ms.push_back(milliseconds_since(started) / static_cast<double>(runs));
  }
  state.counters["matches"] = static_cast<double>(app.find_bar->matches.size());
  state.counters["grep_lines"] = std::strtod(grep_lines.c_str(), nullptr);
  state.counters["first_ms"] = first_ms;
  state.counters["ours_ms"] = ours_ms;
  state.counters["grep_c_ms"] = grep_ms[0];
  state.counters["ratio"] = ours_ms / grep_ms[0];
  if (!case_sensitive) {
    state.counters["grep_ci_ms"] = grep_ms[1];
    state.counters["ratio_ci"] = ours_ms / grep_ms[1];
  }
  state.counters["grep_start_ms"] = grep_ms.back();
}

BENCHMARK_CAPTURE(BM_FindBarSearchBesideGrep, many_caseless, "step", false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindBarSearchBesideGrep, many_case_sensitive, "step", true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindBarSearchBesideGrep, one_letter, "e", false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindBarSearchBesideGrep, few_caseless, kRareLabel, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindBarSearchBesideGrep, few_case_sensitive, kRareLabel, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
