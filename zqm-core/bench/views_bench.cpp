// Costs of what the views do per frame or per call: the file icon looked up by name without
// allocating, icon elements sharing the pictures parsed once, and the menu bar, drop-down
// and context menu rebuilt from the model in time linear in their entries.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "toolkit/qt/src/pictures.hpp"
#include "zqm-core/embedded_icons.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/ui/context_menu.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/menu_view.hpp"

namespace {
// Counts calls of the replaced operator new from the whole program, on whichever thread. Relaxed
// order is enough because only the total is read and no other data depends on it.
std::atomic<std::size_t> g_allocations{0};
}

// A replacement has to stand in the global namespace, which is why the unnamed one is closed
// around it. malloc(0) may return null without having failed, so a request for zero bytes asks for
// one and null always means out of memory.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Memory now comes from malloc, so both forms of delete must hand it to free; the sized form has
// no use for the size.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

void BM_FileIcon(benchmark::State& state) {
  const std::vector<std::string> names = {"/home/user/projects/demo/src/main.ASM",
                                          "GAME.PRG",
                                          "disk.d81",
                                          "Makefile",
                                          ".bashrc",
                                          "archive.tar.gz",
                                          "notes.readme",
                                          "a-very-long-name-with.some_long_extension"};
  std::size_t i = 0;
  // Taken after the names are built, so their own allocations stay out of the figure.
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(icons::file_icon(names[i]));
    // Goes round the eight names, so the time is an average over the mix of paths, capitals, dot
    // files and long extensions.
    i = (i + 1) % names.size();
  }
  // An average per lookup: a lookup that allocated once each time would show 1, one that never
  // allocates shows 0 or close to it.
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FileIcon);

// Qt allows one application object per process, so a function-local static creates it on the first
// call and the benchmarks share it. It is never deleted.
void ensure_app() {
  static QGuiApplication* app = [] {
    // The final 0 keeps a platform already set in the environment; otherwise Qt runs without a
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt keeps a reference to argc and uses argv for as long as the application lives, so these
    // are static and not locals of the lambda.
    static int argc = 1;
    static char name[] = "views-bench";
    static char* argv[] = {name, nullptr};
    auto* a = new QGuiApplication(argc, argv);
    toolkit::qt::install_pictures();
    return a;
  }();
  (void)app;
}

// After the first call no element parses SVG: each shares its number's handle.
void BM_IconElement(benchmark::State& state) {
  ensure_app();
  // Done ahead of the loop so that the cost of the first call stays out of the timing.
  benchmark::DoNotOptimize(icons::icon_handle(0));
  icons::Icon n = 0;
  for (auto _ : state) {
    auto widget = icons::icon(n, 16, {1, 1, 1, 0.5f}).into_widget();
    benchmark::DoNotOptimize(widget);
    n = static_cast<icons::Icon>((n + 1) % icons::kIconCount);
  }
}
BENCHMARK(BM_IconElement);

// What one parse costs, which the elements above never pay again.
void BM_ParseOneIcon(benchmark::State& state) {
  // Calls the parser directly on the same embedded bytes each time, so every iteration pays for a
  // full parse instead of sharing a handle.
  ensure_app();
  for (auto _ : state) {
    auto h = toolkit::svg_from_bytes(zqm::embedded_icons::file_code());
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_ParseOneIcon);

struct Msg {
  int n = 0;
};

// Eight menus of the given length, with a separator in every fifth place: 8 entries make seven
// commands and one separator, at index 4.
std::vector<menu::Menu<Msg>> menus(int entries) {
  std::vector<menu::Menu<Msg>> out;
  for (int m = 0; m < 8; ++m) {
    menu::Menu<Msg> menu{"Menu", std::nullopt, {}};
    for (int e = 0; e < entries; ++e) {
      if (e % 5 == 4)
        menu.entries.emplace_back(std::in_place_type<menu::Separator>);
      else
        menu.entries.push_back(menu::MenuItem<Msg>{"Some command…", "Ctrl+Shift+K", Msg{e}});
    }
    out.push_back(std::move(menu));
  }
  return out;
}

// The callbacks ignore their arguments, so the timing holds the views' work and next to nothing of
// the messages'.
const menu::MenuMessages<Msg> kMessages{[](std::optional<std::size_t>) { return Msg{}; },
                                        [](std::size_t) { return Msg{}; },
                                        [](std::size_t) { return Msg{}; }};

void BM_MenuBarAndDropDown(benchmark::State& state) {
  const auto m = menus(static_cast<int>(state.range(0)));
  const auto theme = theme::neon_retro();
  // Measured once, outside the loop, so that reading the font's metrics isn't counted as part of
  // building the menus.
  const float cell = theme::cell_metrics(theme::hack_regular(), 15).width;
  const menu::MenuState open = menu::Open{7, 3};
  for (auto _ : state) {
    auto bar = menu::menu_bar_view(m, open, theme, 1, kMessages);
    auto dropdown = menu::open_menu_view(m, open, theme, cell, 15, 1, kMessages);
    benchmark::DoNotOptimize(bar);
    benchmark::DoNotOptimize(dropdown);
  }
  state.SetComplexityN(state.range(0));
}
// Runs with 8, 32, 128 and 512 entries per menu and fits the times to a straight line. The model
// holds eight times N entries, which changes the slope but not the linear shape.
BENCHMARK(BM_MenuBarAndDropDown)->RangeMultiplier(4)->Range(8, 512)->Complexity(benchmark::oN);

// The message type for the context menu; context_pick hands back what it is given and so adds no
// work.
struct Host {
  int n = 0;
  static Host context_pick(Host h) { return h; }
};

void BM_ContextMenuView(benchmark::State& state) {
  std::vector<context_menu::ContextMenuEntry<Host>> entries;
  for (int e = 0; e < state.range(0); ++e) {
    // Every fourth entry is disabled and carries a reason. All the sizes run are multiples of
    // four, so the share stays at a quarter (2 of 8, 128 of 512) and the times compare like with
    // like.
    if (e % 4 == 3)
      entries.push_back(
          context_menu::ContextMenuEntry<Host>::disabled("Rename", "F2", "Read-only"));
    else
      entries.push_back(context_menu::ContextMenuEntry<Host>::enabled("Copy to other pane", "F5",
                                                                      "3 files", Host{e}));
  }
  const auto theme = theme::neon_retro();
  const float cell = theme::cell_metrics(theme::hack_regular(), 15).width;
  // Built once, so wrapping the lambda isn't timed with the view.
  const std::function<Host(std::size_t)> hover = [](std::size_t) { return Host{}; };
  for (auto _ : state) {
    auto view = context_menu::view<Host>(entries, 2, {300, 200}, {1024, 768}, theme, cell, 15, 1,
                                         Host{}, hover);
    benchmark::DoNotOptimize(view);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContextMenuView)->RangeMultiplier(4)->Range(8, 512)->Complexity(benchmark::oN);

}  // namespace
