// One ArrowDown on the licences page, as the window does it: the page scrolled by 40 pixels,
// the view built again and the frame painted. The document's lines are laid out once and
// kept between frames, so a frame costs what the shown lines cost (the bound is 16 ms); the
// first frame, which lays the whole document out, is measured beside it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/src/pictures.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace {

using editor_app::EditorApp;
using editor_app::EditorMessage;

constexpr toolkit::Size kWindow{1024, 768};

void ensure_gui() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "legal-bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  benchmark::DoNotOptimize(app);
  toolkit::qt::register_embedded_fonts();
  toolkit::qt::install_pictures();
}

EditorApp licences_open() {
  EditorApp app = editor_app::new_app(*vessmer_text::TextDocument::create(""), std::nullopt);
  app.theme = theme::neon_retro();
  app.window_width = kWindow.width;
  app.window_height = kWindow.height;
  app.legal_dialog = editor_app::kLegalLicences;
  return app;
}

void BM_LicencesArrowDownFrame(benchmark::State& state) {
  ensure_gui();
  const EditorApp app = licences_open();
  toolkit::ViewSimulator<EditorMessage> sim(*editor_render::dialog_layer_view(app), kWindow,
                                            &toolkit::qt::measurer());
  for (auto _ : state) {
    auto scroll = toolkit::operation::scroll_by(editor_app::kLegalLicencesScrollable, {0, 40});
    sim.ui().operate(*scroll);
    sim.rebuild(*editor_render::dialog_layer_view(app));
    benchmark::DoNotOptimize(toolkit::qt::render(sim.ui(), sim.cursor()));
  }
}
BENCHMARK(BM_LicencesArrowDownFrame)->Unit(benchmark::kMillisecond);

void BM_LicencesFirstFrame(benchmark::State& state) {
  ensure_gui();
  const EditorApp app = licences_open();
  for (auto _ : state) {
    toolkit::ViewSimulator<EditorMessage> sim(*editor_render::dialog_layer_view(app), kWindow,
                                              &toolkit::qt::measurer());
    benchmark::DoNotOptimize(toolkit::qt::render(sim.ui(), sim.cursor()));
  }
}
BENCHMARK(BM_LicencesFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
