/*
 * Backs view tests with a QApplication made on first need, which measuring and painting both set
 * up for themselves, and writes the picture of a failing test to a PNG.
 */
#include "toolkit/qt/testing/screen.hpp"

#include "toolkit/qt/src/pictures.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace toolkit::testing {

void ensure_gui() {
  if (QGuiApplication::instance() == nullptr) {
    // Must come before the constructor below, which reads the variable to pick its platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "toolkit-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
  qt::register_embedded_fonts();
  qt::install_pictures();
}

const TextMeasurer* gui_measurer() {
  ensure_gui();
  return &qt::measurer();
}

QImage paint(Simulator& sim, Color background, Color text_color) {
  ensure_gui();
  return qt::render(sim.ui(), sim.cursor(), background, text_color);
}

std::string save_if_failed(const QImage& image) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The info is null outside a running test, which leaves no name to save under.
  if (info == nullptr || !::testing::Test::HasFailure()) return {};
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would read as folders:
  // Sizes/Grid.Fits/0 becomes Sizes_Grid.Fits_0.
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path path = std::filesystem::current_path() / (name + ".png");
  if (!image.save(QString::fromStdString(path.string()), "PNG")) return {};
  std::fprintf(stderr, "screenshot of the failing view: %s\n", path.c_str());
  return path.string();
}

}  // namespace toolkit::testing

// Fontconfig keeps its caches until the process ends; under the leak checker those are not
// faults of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
