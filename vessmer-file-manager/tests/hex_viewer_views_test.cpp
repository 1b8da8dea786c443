// The hex viewer drawn: opened through its message on real files of the sizes around its
// 16 MiB hold, its information line with and without the size the listing gave, its rows, the
// keys scrolling the dump as laid out at two window heights, and only the rows near the end
// built at the end of a large dump. Pictures of the top and the end are saved beside the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/hex/hex_scroll.hpp"
#include "vessmer-file-manager/src/views/hex_viewer.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace hex_viewer_views_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using toolkit::NamedKey;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;
namespace content = app::hex_content;

constexpr std::uint64_t kHold = 16 * 1024 * 1024;

using root_view::drawn;

// The offsets of the dump's rows the tree holds, in order.
std::vector<std::uint64_t> built_rows(toolkit::Simulator& screen) {
  std::vector<std::uint64_t> rows;
  for (const auto& v : screen.visit()) {
    if (!v.text || v.text->size() != 78 || v.text->substr(8, 2) != "  ") continue;
    rows.push_back(std::stoull(v.text->substr(0, 8), nullptr, 16) / 16);
  }
  return rows;
}

class HexViewerShown : public fm_loop::FileManagerLoop {
 protected:
  HexViewerShown() {
    draw = [](const FileManager& fm) { return drawn(fm); };
  }
  void boot_at(float height) {
    window = {1100, height};
    boot();
    send(m::WindowResized{1100, height});
  }
  // A file of the tree's root, of `size` bytes: `head` first, then a pattern.
  void file(const std::string& name, std::uint64_t size, const std::string& head = "") {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
    std::copy_n(head.begin(), std::min<std::uint64_t>(head.size(), size), bytes.begin());
    platform::testing::write_text(root + "/" + name, bytes);
  }
  // Opens the viewer on the left side's row and waits for its read; `known_size` false
  // drops the size the listing gave first.
  const content::Loaded* open(const std::string& name, bool known_size = true) {
    send(m::RowClicked{Side::Left, entry(root, name)});
    if (!known_size)
      for (auto& e : pane(Side::Left).entries)
        if (e.name == name) e.size.reset();
    send(m::OpenHexViewer{app::hex::OpenOn{Side::Left}});
    EXPECT_TRUE(fm().hex_viewer.has_value()) << name;
    if (!fm().hex_viewer) return nullptr;
    EXPECT_EQ(fm().hex_viewer->title, name);
    EXPECT_TRUE(settle(
        [&] { return !std::holds_alternative<content::Reading>(fm().hex_viewer->content); }));
    return std::get_if<content::Loaded>(&fm().hex_viewer->content);
  }
  // Presses a key for the viewer and waits until the dump's area reports `offset`.
  bool key_to(NamedKey key, float offset) {
    run([key](FileManager& f) {
      auto task = hex::key_scroll(f, toolkit::Key::named(key));
      EXPECT_TRUE(task.has_value());
      return task ? std::move(*task) : app::Task{};
    });
    const bool reached =
        settle([&] { return fm().hex_viewer->scroll_offset == offset; }, std::chrono::seconds(5));
    EXPECT_TRUE(reached) << "at " << fm().hex_viewer->scroll_offset << ", not " << offset;
    return reached;
  }
  // The keys at a window height whose page and scroll area are given.
  void scroll_at(float height, float page, float area) {
    file("hold", kHold);
    file("hundred", 100);
    boot_at(height);
    ASSERT_NE(open("hold"), nullptr);
    ASSERT_TRUE(key_to(NamedKey::PageDown, page));
    // The second page starts where the area said the first one ended.
    ASSERT_TRUE(key_to(NamedKey::PageDown, 2 * page));
    ASSERT_TRUE(key_to(NamedKey::ArrowDown, 2 * page + 21));
    ASSERT_TRUE(key_to(NamedKey::PageUp, page + 21));
    // The last row ends at the area's foot.
    ASSERT_TRUE(key_to(NamedKey::End, float(kHold / 16) * 21 - area));
    ASSERT_TRUE(key_to(NamedKey::Home, 0));
    ASSERT_NE(open("hundred"), nullptr);
    EXPECT_EQ(fm().hex_viewer->scroll_offset, 0);
    ASSERT_TRUE(key_to(NamedKey::End, 0));
  }
};

TEST_F(HexViewerShown, TheInformationLineAndTheRowsOfEachSize) {
  file("empty", 0);
  file("sixteen", 16,
       "\x1f \x7f"
       "0123456789ab~");
  file("seventeen", 17, std::string(16, 'A') + "Q");
  file("hold", kHold);
  file("past", kHold + 1);
  boot_at(780);
  struct Case {
    const char* name;
    bool known_size;
    std::uint64_t bytes;
    bool complete;
    std::string line;
    std::vector<std::string> rows;  // the first rows, as drawn
  };
  const std::string more = " — the viewer holds at most 16.0 MiB.";
  const Case cases[] = {
      {"empty", true, 0, true, "Empty — 0 bytes.", {}},
      {"sixteen",
       true,
       16,
       true,
       "16 bytes.",
       {"00000000  1F 20 7F 30 31 32 33 34  35 36 37 38 39 61 62 7E  |. .0123456789ab~|"}},
      {"seventeen",
       true,
       17,
       true,
       "17 bytes.",
       {"00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|",
        "00000010  51                                                |Q               |"}},
      {"hold", true, kHold, true, "16777216 bytes.", {}},
      {"past", true, kHold, false, "The first 16.0 MiB of 16.0 MiB" + more, {}},
      {"past", false, kHold, false, "The first 16.0 MiB of a larger file" + more, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.known_size ? "" : " without its size"));
    const content::Loaded* dump = open(c.name, c.known_size);
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->bytes.size(), c.bytes);
    EXPECT_EQ(dump->complete, c.complete);
    Screen screen(drawn(fm()), {1100, 780});
    EXPECT_TRUE(screen.find_text(c.line)) << c.line;
    EXPECT_TRUE(screen.find_text(c.name));  // the title
    EXPECT_TRUE(screen.find_text("Close (Esc)"));
    const auto rows = built_rows(screen);
    EXPECT_EQ(rows.size(), std::min<std::uint64_t>(hex::row_count(c.bytes), 26 + 32));
    for (const std::string& row : c.rows) EXPECT_TRUE(screen.find_text(row)) << row;
    if (std::string(c.name) == "seventeen") {
      ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_hex_seventeen.png"));
    }
  }
}

TEST_F(HexViewerShown, KeysScrollByPagesOf25RowsAt780) {
  scroll_at(780, 525, 540);
}

TEST_F(HexViewerShown, KeysScrollByPagesOf7RowsAt300) {
  scroll_at(300, 147, 160);
}

// A viewer holding 16 MiB in a window of the default size.
FileManager holding(std::uint64_t bytes) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  std::string dump(bytes, '\0');
  for (std::uint64_t i = 0; i < bytes; ++i) dump[i] = char(i % 251);
  fm.hex_viewer = app::HexViewer{.total_size = bytes,
                                 .title = "sixteen.bin",
                                 .content = content::Loaded{std::move(dump), true}};
  fm.overlay = 6;
  return fm;
}

TEST(HexViewerDrawn, TheEndOfALargeDumpBuildsOnlyTheRowsNearIt) {
  FileManager fm = holding(kHold);
  Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
  auto top = built_rows(screen);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front(), 0u);
  EXPECT_EQ(top.back(), 26u + 32 - 1);  // 26 rows in 540, then 32 below
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_hex_top.png"));

  const float end = float(kHold / 16) * 21 - hex::area_height(fm.window_size[1]);
  auto op = toolkit::operation::scroll_to_y(hex::kScrollId, 1e9f);
  screen.ui().operate(*op);
  fm.hex_viewer->scroll_offset = end;
  screen.rebuild(drawn(fm));
  auto last = built_rows(screen);
  ASSERT_FALSE(last.empty());
  const std::uint64_t rows = kHold / 16;
  const std::uint64_t first_shown = std::uint64_t(end / 21);
  EXPECT_EQ(last.back(), rows - 1);
  EXPECT_EQ(last.front(), first_shown - 32);
  EXPECT_TRUE(screen.find_text(
      "00FFFFF0  6D 6E 6F 70 71 72 73 74  75 76 77 78 79 7A 7B 7C  |mnopqrstuvwxyz{||"));
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_hex_end.png"));
}

TEST(HexViewerDrawn, ReadingFailingAndClosed) {
  FileManager fm = holding(0);
  fm.hex_viewer->content = content::Reading{};
  {
    Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
    EXPECT_TRUE(screen.find_text("Reading…"));
    EXPECT_TRUE(screen.find_text("↑ ↓  Page Up / Down  Home / End"));
  }
  fm.hex_viewer->content = content::Failed{"Could not read the file: Input/output error"};
  {
    Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
    EXPECT_TRUE(screen.find_text("Could not read the file: Input/output error"));
    ASSERT_TRUE(screen.click_text("Close (Esc)"));
    bool closes = false;
    for (const auto& message : screen.messages())
      closes = closes || std::holds_alternative<m::CloseDialog>(message);
    EXPECT_TRUE(closes);
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_hex_failed.png"));
  }
  fm.hex_viewer.reset();
  Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
  EXPECT_FALSE(screen.find_text("Close (Esc)"));
}

TEST(HexViewerDrawn, SizeTexts) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {{0, "0 B"},
                        {1023, "1023 B"},
                        {1024, "1.0 KiB"},
                        {1536, "1.5 KiB"},
                        {1048575, "1024.0 KiB"},
                        {1048576, "1.0 MiB"},
                        {kHold + 1, "16.0 MiB"},
                        {100000000, "95.4 MiB"}};
  for (const Case& c : cases) EXPECT_EQ(view::hex_size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace hex_viewer_views_test
