// The hex viewer: one frame (the view built, laid out and painted offscreen with the embedded
// font) and one Page Down with its frame, at the start and the end of a 16 MiB dump beside a
// 16-byte file and a 1 KiB one; and opening the viewer on a 100 MB host file, from its message
// through the read to the first drawn frame, beside `xxd -l 16777216` of the same file (the bytes
// the viewer holds), output thrown away, the two taking turns; a whole `xxd` of the file for
// reference.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "zqm-core/src/theme/resolved.hpp"

extern char** environ;

namespace hex_viewer_bench {

using Message = app::FileManagerMessage;
using Screen = toolkit::testing::Screen<Message>;
constexpr std::uint64_t kBigFile = 100'000'000;

toolkit::Element<Message> drawn(const app::FileManager& fm) {
  view::Root r = view::root(fm);
  auto layers = toolkit::stack<Message>().push(std::move(r.base));
  if (r.overlay) layers = std::move(layers).push(std::move(*r.overlay));
  return layers;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs what a task asks for at once on this thread: its jobs, and its operations on the
// screen's tree as it stands; the messages they answer go back through the update, and so on
// until none is left.
class InPlace final : public toolkit::TaskRunner {
 public:
  InPlace(app::FileManager& fm, toolkit::Simulator& screen) : fm_(fm), screen_(screen) {}
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    screen_.ui().operate(*op);
    if (auto value = op->finish().value) done(std::move(*value));
  }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void spawn_answering(std::function<std::any()> job, toolkit::ValueSink done,
                       toolkit::FailureAnswer) override {
    done(job());
  }
  void exit() override {}

  void run(app::Task task) {
    std::deque<Message> waiting;
    const toolkit::ValueSink sink = [&](std::any v) {
      waiting.push_back(std::any_cast<Message>(std::move(v)));
    };
    std::move(task).start(*this, sink);
    while (!waiting.empty()) {
      Message next = std::move(waiting.front());
      waiting.pop_front();
      app::file_manager_update(fm_, std::move(next)).start(*this, sink);
    }
  }

 private:
  app::FileManager& fm_;
  toolkit::Simulator& screen_;
};

// A viewer holding `bytes` bytes on its screen.
struct Shown {
  app::FileManager fm;
  std::unique_ptr<Screen> screen;
  std::vector<double> frame_ms;

  explicit Shown(std::uint64_t bytes) {
    toolkit::testing::ensure_gui();
    fm.theme = theme::neon_retro();
    std::string dump(bytes, '\0');
    for (std::uint64_t i = 0; i < bytes; ++i) dump[i] = char(i * 13);
    fm.hex_viewer = app::HexViewer{.total_size = bytes,
                                   .title = "dump.bin",
                                   .content = app::hex_content::Loaded{std::move(dump), true}};
    fm.overlay = 6;
    screen =
        std::make_unique<Screen>(drawn(fm), toolkit::Size{fm.layout_size[0], fm.layout_size[1]});
  }
  void frame() {
    screen->rebuild(drawn(fm));
    benchmark::DoNotOptimize(toolkit::testing::paint(*screen));
  }
  void key(toolkit::NamedKey named) {
    auto task = hex::key_scroll(fm, toolkit::Key::named(named));
    if (task) InPlace(fm, *screen).run(std::move(*task));
  }
};

// 0: a 16-byte file; 1: the top of a 16 MiB dump; 2: its end; 3: a 1 KiB file, whose 64 rows
// fill the area as the large dump's do.
std::uint64_t bytes_of(std::int64_t where) {
  return where == 0 ? 16 : where == 3 ? 1024 : hex::kHexLimit;
}

void frame_of_dump(benchmark::State& state) {
  Shown shown(bytes_of(state.range(0)));
  if (state.range(0) == 2) shown.key(toolkit::NamedKey::End);
  shown.frame();
  for (auto _ : state) shown.frame();
  state.counters["offset"] = shown.fm.hex_viewer->scroll_offset;
}
BENCHMARK(frame_of_dump)
    ->Arg(0)
    ->Arg(3)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void page_down_with_its_frame(benchmark::State& state) {
  Shown shown(bytes_of(state.range(0)));
  const bool at_end = state.range(0) == 2;
  if (at_end) shown.key(toolkit::NamedKey::End);
  shown.frame();
  // At the end the first key goes up, so that each Page Down moves the dump.
  bool down = !at_end;
  for (auto _ : state) {
    shown.key(down ? toolkit::NamedKey::PageDown : toolkit::NamedKey::PageUp);
    shown.frame();
    down = !down;
  }
  state.counters["offset"] = shown.fm.hex_viewer->scroll_offset;
}
BENCHMARK(page_down_with_its_frame)
    ->Arg(0)
    ->Arg(3)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

class BigFile {
 public:
  BigFile() {
    folder_ = platform::files::make_private_folder("fm-hex-viewer-bench").value_or("");
    if (folder_.empty()) return;
    path_ = folder_ + "/big.bin";
    platform::UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = char(i * 31 + i / 977);
    for (std::uint64_t left = kBigFile; left > 0;) {
      const std::size_t n = std::size_t(std::min<std::uint64_t>(left, block.size()));
      if (::write(fd.get(), block.data(), n) != ssize_t(n)) {
        path_.clear();
        return;
      }
      left -= n;
    }
  }
  ~BigFile() {
    if (!folder_.empty()) (void)platform::files::remove_tree(folder_);
  }
  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

const BigFile& big_file() {
  static BigFile f;
  return f;
}

// The program's whole run, its output and errors into /dev/null: milliseconds, or nothing when
// it could not start or failed.
std::optional<double> run_quiet(const std::string& program, std::vector<std::string> arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return ms_since(start);
}

// From the viewer's message on the file's row to its first frame with the dump drawn, in a File
// Manager already showing the folder.
std::optional<double> open_viewer(const std::string& folder, const std::string& file) {
  app::FileManager fm;
  fm.theme = theme::neon_retro();
  auto local = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  fm.router = std::make_shared<router::ProviderRouter>(local);
  auto location = local->location({{"local"}, folder});
  if (!location) return std::nullopt;
  auto rows = local->list(location->id);
  if (!rows) return std::nullopt;
  fm.left = pane::make(*location);
  fm.right = pane::make(*location);
  pane::apply_listing(fm.left, *rows);
  pane::apply_listing(fm.right, std::move(*rows));
  pane::select_only(fm.left, {location->id, file});
  Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
  benchmark::DoNotOptimize(toolkit::testing::paint(screen));

  const auto start = std::chrono::steady_clock::now();
  InPlace(fm, screen)
      .run(app::file_manager_update(fm, app::message::OpenHexViewer{app::hex::OpenOn{}}));
  screen.rebuild(drawn(fm));
  benchmark::DoNotOptimize(toolkit::testing::paint(screen));
  const double ms = ms_since(start);
  const auto* dump =
      fm.hex_viewer ? std::get_if<app::hex_content::Loaded>(&fm.hex_viewer->content) : nullptr;
  if (dump == nullptr || dump->bytes.size() != hex::kHexLimit || dump->complete)
    return std::nullopt;
  return ms;
}

void open_beside_xxd(benchmark::State& state) {
  if (big_file().path().empty()) return state.SkipWithError("cannot write the file");
  toolkit::testing::ensure_gui();
  const std::string limit = std::to_string(hex::kHexLimit);
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        auto ms = open_viewer(big_file().folder(), big_file().path());
        if (!ms) return state.SkipWithError("the viewer did not show the file's head");
        ours.push_back(*ms);
      } else {
        auto ms = run_quiet("xxd", {"-l", limit, big_file().path()});
        if (!ms) return state.SkipWithError("xxd failed");
        theirs.push_back(*ms);
      }
    }
    ours_first = !ours_first;
  }
  const double ours_ms = bench_peer::median(ours);
  const double xxd_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["xxd_ms"] = xxd_ms;
  state.counters["ratio"] = xxd_ms > 0 ? ours_ms / xxd_ms : 0;
}
BENCHMARK(open_beside_xxd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void whole_xxd(benchmark::State& state) {
  if (big_file().path().empty()) return state.SkipWithError("cannot write the file");
  std::vector<double> times;
  for (auto _ : state) {
    auto ms = run_quiet("xxd", {big_file().path()});
    if (!ms) return state.SkipWithError("xxd failed");
    times.push_back(*ms);
  }
  state.counters["xxd_ms"] = bench_peer::median(times);
}
BENCHMARK(whole_xxd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace hex_viewer_bench
