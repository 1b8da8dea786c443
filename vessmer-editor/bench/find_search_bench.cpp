// The find bar's search of a 100 MB document beside `rg -c` and `grep -c` of the same term on
// the same file, all timed in each iteration of one run: a literal on many lines and one on a
// handful, with and without the case option, terms beyond ASCII, and patterns, in the text as
// loaded (one block of memory) and in the same text after a few edits (leaves of the rope
// apart in memory). The counters give the times in milliseconds and the ratios (ours divided
// by the peer's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-text/src/codec.hpp"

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

// A character put in and taken out again at a few places: the text is the file's, but the
// leaves the edits touched no longer lie in the loaded block.
vessmer_text::TextDocument edited(vessmer_text::TextDocument document) {
  const std::size_t chars = document.len_chars();
  for (std::size_t part = 1; part < 8; ++part) {
    const vessmer_text::CharOffset at{chars * part / 8};
    if (!document.replace(at, at, "#") || !document.replace(at, at + 1, "")) std::abort();
  }
  document.commit_pending();
  return document;
}

// The document written once, to a private folder removed at exit, and opened in a window, once
// as loaded and once edited.
struct Fixture {
  std::string folder;
  std::string path;
  std::optional<editor_app::EditorApp> app;
  std::optional<editor_app::EditorApp> edited_app;

  Fixture() {
    folder = platform::files::make_private_folder("find-bench").value();
    path = platform::files::join(folder, "source.s");
    const std::string text = source_like(kDocumentBytes);
    if (!platform::files::replace_file(path, text)) std::abort();
    // Decoded as a file is when it is opened: the document keeps the decoded text as one block.
    app.emplace(editor_app::new_app(
        vessmer_text::TextDocument::from_decoded(vessmer_text::codec::decode_owned_text(text)),
        std::nullopt));
    editor_app::open_find_bar(*app, false);
    edited_app.emplace(editor_app::new_app(edited(vessmer_text::TextDocument::from_decoded(
                                               vessmer_text::codec::decode_owned_text(text))),
                                           std::nullopt));
    editor_app::open_find_bar(*edited_app, false);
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

// Each iteration times our search, then `rg -c` and `grep -c` of the same term on the same
// file, each started straight (posix_spawn) so that no process runner's start counts against
// them; the counters are the medians of each and the ratios of ours to them. One search runs
// before the timed ones (its time is first_ms): the first search of a term grows the match
// list that the next ones reuse. The peers count lines, not matches; the number of matches
// is ours.
enum class Text : bool { Loaded, Edited };

void BM_FindBarSearchBesidePeers(benchmark::State& state, const char* term, bool case_sensitive,
                                 bool regex, Text searched) {
  Fixture& f = fixture();
  editor_app::EditorApp& app = searched == Text::Edited ? *f.edited_app : *f.app;
  app.find_bar->query = term;
  app.find_bar->case_sensitive = case_sensitive;
  app.find_bar->regex = regex;
  auto start = Clock::now();
  editor_app::refresh_find_matches(app);
  const double first_ms = milliseconds_since(start);

  std::vector<std::string> options{"-c", regex ? "-E" : "-F"};
  if (!case_sensitive) options.push_back("-i");
  options.insert(options.end(), {"--", term, f.path});
  // rg takes its own syntax without -E.
  std::vector<std::string> rg_options = options;
  if (regex) rg_options.erase(rg_options.begin() + 1);
  std::vector<double> ours, rg, grep;
  std::string rg_lines, grep_lines;
  for (auto _ : state) {
    start = Clock::now();
    editor_app::refresh_find_matches(app);
    benchmark::DoNotOptimize(app.find_bar->matches.data());
    ours.push_back(milliseconds_since(start));
    // Both exit with 1 when they count no line.
    const auto by_rg = bench_peer::run("rg", rg_options);
    const auto by_grep = bench_peer::run("grep", options);
    if (!by_rg || by_rg->exit_code > 1 || !by_grep || by_grep->exit_code > 1) {
      state.SkipWithError("rg or grep did not run");
      return;
    }
    rg.push_back(by_rg->ms);
    grep.push_back(by_grep->ms);
    rg_lines = by_rg->output;
    grep_lines = by_grep->output;
  }
  const auto rg_start = bench_peer::run("rg", {"-c", "-F", "--", term, "/dev/null"});
  state.counters["matches"] = static_cast<double>(app.find_bar->matches.size());
  state.counters["rg_lines"] = std::strtod(rg_lines.c_str(), nullptr);
  state.counters["grep_lines"] = std::strtod(grep_lines.c_str(), nullptr);
  state.counters["first_ms"] = first_ms;
  state.counters["ours_ms"] = bench_peer::median(ours);
  state.counters["rg_ms"] = bench_peer::median(rg);
  state.counters["grep_ms"] = bench_peer::median(grep);
  state.counters["ratio_rg"] = bench_peer::median(ours) / bench_peer::median(rg);
  state.counters["ratio_grep"] = bench_peer::median(ours) / bench_peer::median(grep);
  if (rg_start) state.counters["rg_start_ms"] = rg_start->ms;
}

#define FIND_CASE_IN(name, term, case_sensitive, regex, searched)                             \
  BENCHMARK_CAPTURE(BM_FindBarSearchBesidePeers, name, term, case_sensitive, regex, searched) \
      ->Iterations(7)                                                                         \
      ->UseRealTime()                                                                         \
      ->Unit(benchmark::kMillisecond)

#define FIND_CASE(name, term, case_sensitive, regex) \
  FIND_CASE_IN(name, term, case_sensitive, regex, Text::Loaded)

FIND_CASE(many_caseless, "step", false, false);
FIND_CASE(many_case_sensitive, "step", true, false);
FIND_CASE(one_letter, "e", false, false);
FIND_CASE(few_caseless, kRareLabel, false, false);
FIND_CASE(few_case_sensitive, kRareLabel, true, false);
FIND_CASE(beyond_ascii_caseless, "GRÜßE", false, false);
FIND_CASE(beyond_ascii_case_sensitive, "Zoë", true, false);
FIND_CASE(pattern_few, "irq_[a-z]+_table", true, true);
FIND_CASE(pattern_many, "frame_[0-9]+5\\(", true, true);
// A caseless term with no ASCII character to look for first.
FIND_CASE(only_beyond_ascii_caseless, "Üß", false, false);
FIND_CASE_IN(edited_few_case_sensitive, kRareLabel, true, false, Text::Edited);
FIND_CASE_IN(edited_only_beyond_ascii_caseless, "Üß", false, false, Text::Edited);
FIND_CASE_IN(edited_pattern_few, "irq_[a-z]+_table", true, true, Text::Edited);
FIND_CASE_IN(edited_pattern_many, "frame_[0-9]+5\\(", true, true, Text::Edited);

// Replace All's list of replacements for a pattern with a group, in the document as loaded and
// as edited, beside `rg -o -r`, which prints each match replaced the same way.
void BM_FindBarReplacementsBesideRg(benchmark::State& state, Text searched) {
  Fixture& f = fixture();
  editor_app::EditorApp& app = searched == Text::Edited ? *f.edited_app : *f.app;
  app.find_bar->query = "frame_([0-9]+)5\\(";
  app.find_bar->replacement = "f\\1(";
  app.find_bar->case_sensitive = true;
  app.find_bar->regex = true;
  std::vector<double> ours, rg;
  std::size_t count = 0, printed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto replacements = editor_app::collect_replacements(app);
    ours.push_back(milliseconds_since(start));
    count = replacements.size();
    const auto by_rg =
        bench_peer::run("rg", {"-o", "-N", "-r", "f${1}(", "--", "frame_([0-9]+)5\\(", f.path});
    if (!by_rg || by_rg->exit_code != 0) {
      state.SkipWithError("rg did not run");
      return;
    }
    rg.push_back(by_rg->ms);
    printed =
        static_cast<std::size_t>(std::count(by_rg->output.begin(), by_rg->output.end(), '\n'));
  }
  state.counters["matches"] = static_cast<double>(count);
  state.counters["rg_matches"] = static_cast<double>(printed);
  state.counters["ours_ms"] = bench_peer::median(ours);
  state.counters["rg_ms"] = bench_peer::median(rg);
  state.counters["ratio_rg"] = bench_peer::median(ours) / bench_peer::median(rg);
}
BENCHMARK_CAPTURE(BM_FindBarReplacementsBesideRg, loaded, Text::Loaded)
    ->Iterations(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindBarReplacementsBesideRg, edited, Text::Edited)
    ->Iterations(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
