/*
 * Checks how a file name picks an icon number, that users of one icon share its parsed picture,
 * and how a drawn icon takes its size, colour and opacity. The name table needs no GUI. The other
 * tests call ensure_gui first and then look at a picture handle, at the widget made from an icon,
 * or at the pixels of a painted screen. The last one saves the icons as a grid for viewing.
 */
#include "zqm-core/src/ui/icons.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <thread>
#include <vector>

#include "toolkit/qt/src/pictures.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace icons_test {

// The text after the last dot of the last path part decides, so "archive.tar.gz" is looked up by
// "gz" and gets 38, the same number as a name without a dot. Letters are folded only in the ASCII
// range, and backslashes separate folders too.
TEST(FileIcon, ByExtensionIgnoringAsciiCase) {
  struct Case {
    const char* name;
    icons::Icon icon;
  } cases[] = {
      {"main.ASM", 26},
      {"Main.Asm", 26},
      {"main.asm", 26},
      {"GAME.PRG", 29},
      {"disk.D81", 30},
      {"Makefile", 38},
      {"README", 38},
      {".bashrc", 38},
      {"notes.readme", 35},
      {"archive.tar.gz", 38},
      {"file.", 38},
      {"..", 38},
      {"picture.jpeg", 34},
      {"picture.jpg", 34},
      {"tune.sid", 33},
      {"setup.plist", 36},
      {"C:\\work\\src\\main.c", 28},
      {"/home/u/src.d64/notes", 38},  // a dot in a folder is not the file's
      {"/home/u/.config.json", 36},
      {"lib.HPP", 28},
      {"tape.t64", 32},
      {"boot.crt", 31},
      {"run.command", 37},
      {"x.petscii", 27},
      {"x.commands", 38},  // longer than any known one
      {"f.\xc3\x84sm", 38},
      {"f.\xff", 38},  // non-ASCII and invalid UTF-8
      {"", 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(icons::file_icon(c.name), c.icon);
  }
}

TEST(Icon, ParsedOnceAndShared) {
  toolkit::testing::ensure_gui();
  for (icons::Icon i = 0; i < icons::kIconCount; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    const auto handle = icons::icon_handle(i);
    // Stops the test on a missing picture, because the next line dereferences the handle.
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->natural_size(), (toolkit::Size{24, 24}));
  }
  // A number past the icons gives null, so a caller with an unchecked number has to test the
  // handle.
  EXPECT_EQ(icons::icon_handle(50), nullptr);

  auto a = icons::icon(17, 16, {1, 0, 0, 0.5f}).into_widget();
  auto b = icons::icon(17, 32, {0, 1, 0, 1}).into_widget();
  // The cast is unchecked and holds only while icon() builds a PictureWidget.
  auto& pa = static_cast<toolkit::PictureWidget&>(*a);
  auto& pb = static_cast<toolkit::PictureWidget&>(*b);
  // Size and tint belong to the widget, so two looks of icon 17 still point at one parsed picture.
  EXPECT_EQ(pa.handle.get(), pb.handle.get());
  EXPECT_EQ(pa.width, toolkit::px(16));
  EXPECT_EQ(pa.height, toolkit::px(16));
  // The alpha is split from the colour: {1, 0, 0, 0.5} becomes an opaque red tint and an opacity
  // of 0.5, so it takes effect once.
  EXPECT_EQ(pa.tint, (toolkit::Color{1, 0, 0, 1}));
  EXPECT_EQ(pa.opacity, 0.5f);
}

TEST(Icon, FirstCallersFromSeveralThreadsShareOneTable) {
  toolkit::testing::ensure_gui();
  std::vector<const toolkit::PictureData*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector that is not resized, so no lock is needed; t is
  // copied because the loop goes on changing it.
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] { seen[t] = icons::icon_handle(48).get(); });
  // Joining makes the writes visible here before the pointers are compared.
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Icon, DrawnInTheOpaqueColourAtTheAlphaAsOpacity) {
  toolkit::testing::ensure_gui();
  // A filled-looking icon at a large size, so its stroke covers whole pixels.
  toolkit::testing::Screen<int> screen(
      toolkit::row<int>(icons::icon(47, 96, {1, 0, 0, 1}), icons::icon(47, 96, {1, 0, 0, 0.5f})),
      {192, 96});
  const QImage image = screen.image();
  // The circle's stroke crosses the horizontal middle near the left edge of each icon.
  auto darkest_red = [&](int x0) {
    QColor best(255, 255, 255);
    for (int x = x0; x < x0 + 20; ++x) {
      const QColor c = image.pixelColor(x, 48);
      // Red over white lowers green and leaves red at 255, so the pixel with the least green is
      // the one the stroke covers best.
      if (c.green() < best.green()) best = c;
    }
    return best;
  };
  const QColor full = darkest_red(0);
  // The icons are 96 wide, so the second one starts at x = 96.
  const QColor half = darkest_red(96);
  EXPECT_GE(full.red(), 250);
  EXPECT_LE(full.green(), 10);
  // Half opacity over white: about halfway between red and white.
  EXPECT_NEAR(half.green(), 128, 20);
  EXPECT_GE(half.red(), 250);
}

TEST(Icon, Screenshot) {
  toolkit::testing::ensure_gui();
  auto grid = toolkit::column<int>();
  for (int r = 0; r < 5; ++r) {
    auto line = toolkit::row<int>().spacing(8);
    for (int c = 0; c < 10; ++c)
      line.push(icons::icon(static_cast<icons::Icon>(r * 10 + c), 24, {0.3f, 0.85f, 0.9f, 1}));
    grid.push(std::move(line));
  }
  // Ten icons of 24, nine gaps of 8 and the padding take 328 of the 336 pixels across; five rows
  // with four gaps and the padding take exactly 168 down.
  toolkit::testing::Screen<int> screen(toolkit::container(std::move(grid.spacing(8))).padding(8),
                                       {336, 168});
  const QImage image = toolkit::testing::paint(screen, toolkit::Color::rgb8(0x1e, 0x1f, 0x29));
  EXPECT_TRUE(zqm_ui::testing::save_shot(image, "icons.png"));
}

}  // namespace icons_test
