// Test support for views: lay out and paint any element tree offscreen with the embedded
// font, find elements, send pointer events, and keep the picture of a failing test.
#pragma once

#include <QImage>

#include <string>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/src/simulator.hpp"

namespace toolkit::testing {

// Makes sure a QApplication exists (offscreen unless a platform is set) and the
// embedded fonts are registered. Safe to call from every test.
void ensure_gui();

// The embedded font's measurer, with the GUI set up first.
const TextMeasurer* gui_measurer();

// Paints the simulator's tree as it stands into an image of the window size.
QImage paint(Simulator& sim, Color background = Color::white(), Color text_color = Color::black());

// Saves the image beside the test's log (the test's working folder) when the running test
// has failed, naming it after the test; returns the path, or empty when nothing was saved.
std::string save_if_failed(const QImage& image);

template <class M>
class Screen : public ViewSimulator<M> {
 public:
  explicit Screen(Element<M> root, Size window = {800, 600})
      : ViewSimulator<M>(std::move(root), window, gui_measurer()) {}
  ~Screen() { save_if_failed(image()); }
  QImage image() { return paint(*this); }
};

}  // namespace toolkit::testing
