// The File Manager's views drawn offscreen: the panes with their columns, toolbars and status
// lines, the dialogs drawn here, and what the pointer sends. Pictures for people to look at
// are saved beside the test's log.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"
#include "vessmer-file-manager/tests/toolbar_reach.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/context_menu.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace views_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::EntryKind;
using provider::LocationCapability;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;

provider::ProviderLocation place(std::string path, provider::LocationKind kind,
                                 provider::Capabilities caps) {
  provider::ProviderLocation l;
  l.id = {{"local"}, path};
  l.name = path.substr(path.rfind('/') + 1);
  l.display = std::move(path);
  l.capabilities = caps;
  l.kind = kind;
  return l;
}

const provider::Capabilities kAll{
    LocationCapability::Browse,       LocationCapability::NewFolder,
    LocationCapability::NewEmptyFile, LocationCapability::Read,
    LocationCapability::Write,        LocationCapability::Rename,
    LocationCapability::CopyInto,     LocationCapability::MoveInto,
    LocationCapability::Trash,        LocationCapability::DeletePermanently};

provider::ProviderEntry entry(const provider::ProviderLocation& in, std::string name,
                              EntryKind kind, bool hidden = false) {
  provider::ProviderEntry e;
  e.id = {in.id, in.display + "/" + name};
  e.display_name = name;
  e.name = name;
  e.kind = kind;
  e.hidden = hidden;
  if (kind != EntryKind::Directory) e.size = 1536 * name.size();
  e.permissions = kind == EntryKind::Directory ? 0755 : 0644;
  e.modified = provider::Clock::time_point(std::chrono::seconds(1709802300));
  return e;
}

// Two panes: on the left a tree two levels deep, a link, a hidden file and a long name, three
// rows selected with the cursor on one of them; on the right an empty disk image.
FileManager two_panes(float text_size) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.text_size = text_size;
  fm.config.file.show_permissions = true;
  fm.config.file.show_type = true;
  const auto home = place("/home/ada/projects", provider::LocationKind::Local, kAll);
  fm.left = pane::make(home);
  auto src = entry(home, "src", EntryKind::Directory);
  std::vector<provider::ProviderEntry> top = {
      src,
      entry(home, "assets", EntryKind::Directory),
      entry(home, "latest", EntryKind::Symlink),
      entry(home, ".hidden-notes", EntryKind::File, true),
      entry(home, "a-remarkably-long-file-name-that-will-not-fit-the-column.prg", EntryKind::File),
      entry(home, "game.d64", EntryKind::DiskImage),
      entry(home, "readme.txt", EntryKind::File),
  };
  pane::apply_listing(fm.left, top);
  fm.left.show_hidden = true;
  const auto src_place = place("/home/ada/projects/src", provider::LocationKind::Local, kAll);
  auto lib = entry(src_place, "lib", EntryKind::Directory);
  pane::expand(fm.left, src.id);
  pane::set_children(fm.left, src.id,
                     {lib, entry(src_place, "main.s", EntryKind::File),
                      entry(src_place, "sprites.bin", EntryKind::File)});
  const auto lib_place = place("/home/ada/projects/src/lib", provider::LocationKind::Local, kAll);
  pane::expand(fm.left, lib.id);
  pane::set_children(fm.left, lib.id, {entry(lib_place, "print.s", EntryKind::File)});
  const auto rows = pane::visible_rows(fm.left);
  pane::select_only(fm.left, rows[2].entry->id);
  pane::toggle_selected(fm.left, rows[5].entry->id);
  pane::toggle_selected(fm.left, rows[4].entry->id);  // the cursor, among three

  fm.right = pane::make(place("/home/ada/disks/game.d64", provider::LocationKind::Image,
                              {LocationCapability::Browse, LocationCapability::Read}));
  pane::apply_listing(fm.right, {});
  return fm;
}

toolkit::Element<FileManagerMessage> drawn(const FileManager& fm) {
  toolkit::testing::ensure_gui();  // icons are decoded as they are built
  view::Root r = view::root(fm);
  auto layers = toolkit::stack<FileManagerMessage>().push(std::move(r.base));
  if (r.overlay) layers = std::move(layers).push(std::move(*r.overlay));
  return layers;
}

toolkit::Size window_of(const FileManager& fm) {
  return {fm.layout_size[0], fm.layout_size[1]};
}

void shoot(const FileManager& fm, const std::string& name) {
  Screen screen(drawn(fm), window_of(fm));
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), name + ".png"));
}

TEST(FileManagerViews, ScaleAndButtonPaddings) {
  struct Case {
    float t, scale, label, vertical, horizontal;
  };
  const Case cases[] = {{15, 1, 16, 4, 10},
                        {12, 0.8f, 12.8f, 3, 8},
                        {40, 1.8333f, 29.333f, 7, 18},
                        {8, 0.5333f, 8.533f, 2, 5}};
  for (const Case& c : cases) {
    const float s = view::ui_scale(c.t);
    EXPECT_NEAR(s, c.scale, 1e-3) << c.t;
    EXPECT_NEAR(16 * s, c.label, 1e-2) << c.t;
    EXPECT_EQ(view::round_half_away(4 * s), c.vertical) << c.t;
    EXPECT_EQ(view::round_half_away(10 * s), c.horizontal) << c.t;
  }
  // The folder arrows at scale 1: 12 with 2 and 5 (halves away from zero).
  EXPECT_EQ(view::round_half_away(2 * 0.75f), 2);
  EXPECT_EQ(view::round_half_away(6 * 0.75f), 5);
  EXPECT_EQ(view::char_budget(10, 20, 15), 0u);
  EXPECT_EQ(view::char_budget(100, 0, 0), 0u);
  EXPECT_EQ(view::char_budget(15 * view::unit_advance() * 7 + 1, 1, 15), 7u);
}

TEST(FileManagerViews, CardWidthsAndListHeights) {
  const std::pair<float, float> widths[] = {{1100, 640}, {600, 552}, {300, 320}};
  for (const auto& [window, card] : widths) EXPECT_FLOAT_EQ(view::card_width(640, window), card);
  EXPECT_FLOAT_EQ(view::card_width(200, 1100), 320);
  EXPECT_FLOAT_EQ(view::card_width(640, std::nanf("")), 640);
  EXPECT_FLOAT_EQ(view::card_width(822, 700), 652);
  const std::pair<float, float> help[] = {{600, 360}, {300, 160}, {1200, 460}};
  for (const auto& [area, list] : help) EXPECT_FLOAT_EQ(view::list_height(area, 160, 460), list);
  const std::pair<float, float> licences[] = {{600, 360}, {900, 560}, {300, 160}};
  for (const auto& [area, list] : licences)
    EXPECT_FLOAT_EQ(view::list_height(area, 160, 560), list);
  EXPECT_NEAR(view::licences_width(15), 80 * view::unit_advance() * 15 + 30 + 72, 1e-3);
}

TEST(FileManagerViews, KeyTextsAndCapabilities) {
  EXPECT_EQ(view::key_text("⌘+  ⌘−  ⌘0"), "Ctrl++  Ctrl+−  Ctrl+0");
  EXPECT_EQ(view::key_text("⌥←  ⌥→"), "Alt+←  Alt+→");
  EXPECT_EQ(view::key_text("Home / End"), "Home / End");
  // The pieces a host takes first, as shown; whether it takes them all.
  {
    FileManager fm;
    const struct {
      const char* stored;
      std::string shown;
      bool all;
    } own[] = {{"F5", "", false}, {"⌘+  ⌘−  ⌘0", "", false}};
    for (const auto& c : own) {
      EXPECT_EQ(view::taken_keys(fm, c.stored).shown, c.shown) << c.stored;
      EXPECT_EQ(view::taken_keys(fm, c.stored).all, c.all) << c.stored;
    }
    fm.host_takes_key = [](std::string_view stored) {
      return stored == "F5" || stored == "⌘+" || stored == "⌘0";
    };
    const struct {
      const char* stored;
      std::string shown;
      bool all;
    } hosted[] = {
        {"F5", "F5", true},
        {"F6", "", false},
        {"⌘+  ⌘−  ⌘0", "Ctrl++, Ctrl+0", false},
        {"⌥←  ⌥→", "", false},
    };
    for (const auto& c : hosted) {
      EXPECT_EQ(view::taken_keys(fm, c.stored).shown, c.shown) << c.stored;
      EXPECT_EQ(view::taken_keys(fm, c.stored).all, c.all) << c.stored;
    }
  }
  provider::Capabilities most = kAll;
  most.erase(LocationCapability::NewEmptyFile);
  most.erase(LocationCapability::Trash);
  EXPECT_EQ(view::capabilities_text(most),
            "can: browse, read, write, new folder, rename, copy into, move into, delete "
            "permanently · not offered: new empty file, trash");
  EXPECT_EQ(view::capabilities_text(kAll),
            "can: browse, read, write, new folder, new empty file, rename, copy into, move into, "
            "trash, delete permanently");
}

TEST(FileManagerViews, BandTextsAndStatusLines) {
  const std::pair<provider::LocationKind, const char*> kinds[] = {
      {provider::LocationKind::Local, "/x"},
      {provider::LocationKind::Remote, "REMOTE · /x"},
      {provider::LocationKind::Image, "IMAGE · /x"},
      {provider::LocationKind::Retro, "RETRO · /x"}};
  for (const auto& [kind, text] : kinds)
    EXPECT_EQ(view::location_text(place("/x", kind, {})), text);

  FileManager fm = two_panes(15);
  pane::Pane p = pane::make(place("/x", provider::LocationKind::Local, kAll));
  EXPECT_EQ(view::status_text(p), "Loading…");
  const auto at = place("/x", provider::LocationKind::Local, kAll);
  pane::apply_listing(p, {entry(at, "a", EntryKind::File), entry(at, "b", EntryKind::File),
                          entry(at, "c", EntryKind::File), entry(at, ".d", EntryKind::File, true),
                          entry(at, ".e", EntryKind::File, true)});
  EXPECT_EQ(view::status_text(p), "3 items");
  p.show_hidden = true;
  EXPECT_EQ(view::status_text(p), "5 items");
  p.listing = pane::Failed{"Permission denied"};
  EXPECT_EQ(view::status_text(p), "Could not load: Permission denied");
  pane::apply_listing(p, {});
  EXPECT_EQ(view::status_text(p), "0 items");
}

TEST(FileManagerViews, ColumnsTakeTheSpareWidthOrScrollSideways) {
  FileManager fm = two_panes(15);
  // Name 300, size 96, modified 176, permissions 120, type 104: 796 stored.
  auto wide = view::column_layout(fm, 1000);
  EXPECT_FLOAT_EQ(wide.width[0], 300 + 204);
  EXPECT_FLOAT_EQ(wide.total, 1000);
  auto narrow = view::column_layout(fm, 500);
  EXPECT_FLOAT_EQ(narrow.width[0], 300);
  EXPECT_FLOAT_EQ(narrow.total, 796);
  fm.text_size = 40;  // s = 1.8333
  auto big = view::column_layout(fm, 500);
  EXPECT_NEAR(big.width[1], 96 * 1.83333f, 1e-3);
  fm.text_size = 15;
  fm.config.file.show_size = fm.config.file.show_modified = fm.config.file.show_permissions =
      fm.config.file.show_type = false;
  EXPECT_FLOAT_EQ(view::column_layout(fm, 500).total, 500);
}

// A column title keeps one line: one too long for its column is shortened at its end, as the
// cells are, with its whole text in a tip, and the header stays as tall as the ".." row beneath
// it. At the default size every title fits whole.
TEST(FileManagerViews, ColumnTitlesKeepOneLine) {
  const struct {
    float text_size;
    bool permissions_cut;
  } cases[] = {{15, false}, {40, true}};
  for (const auto& c : cases) {
    FileManager fm = two_panes(c.text_size);
    Screen screen(drawn(fm), window_of(fm));
    const auto listing = screen.find("fm-pane-tree-scroll-left");
    const auto parent = screen.find("fm-pane-top-band-left");
    ASSERT_TRUE(listing && parent) << c.text_size;
    // The header, then the one-unit gap between rows, then the ".." row.
    EXPECT_NEAR(parent->y - listing->y - 1, parent->height, 0.01f) << c.text_size;
    // The columns before Permissions at their narrowest, so that its title is in view.
    fm.config.file.widths.name = fm.config.file.widths.size = fm.config.file.widths.modified = 56;
    screen.rebuild(drawn(fm));
    std::optional<toolkit::operation::Visited> title;
    for (const auto& v : screen.visit())
      if (v.text && v.text->starts_with("Permi") && v.bounds.y < parent->y) title = v;
    ASSERT_TRUE(title) << c.text_size;
    EXPECT_EQ(*title->text != "Permissions", c.permissions_cut) << *title->text;
    EXPECT_EQ(title->text->ends_with("…"), c.permissions_cut) << *title->text;
    EXPECT_LT(title->bounds.height, parent->height) << "one line: " << *title->text;
    if (!c.permissions_cut) continue;
    screen.move_to(title->bounds.center());
    screen.advance(std::chrono::milliseconds(400));
    screen.move_to({title->bounds.center().x + 1, title->bounds.center().y});
    screen.redraw();
    EXPECT_EQ(screen.ui().overlay_bounds().size(), 1u) << "the whole title in a tip";
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_column_title_shortened.png"));
  }
}

// The pieces of a row, found by their texts: the name starts 58 inside the cell's padding at
// depth 2 (28 indent, 4, 18 blank, 4, no marker, 4).
TEST(FileManagerViews, RowsIndentShortenAndMarkTheCursor) {
  FileManager fm = two_panes(15);
  Screen screen(drawn(fm), window_of(fm));
  const auto deep = screen.find_text("print.s");
  const auto top = screen.find_text("src");
  ASSERT_TRUE(deep && top);
  // The folder's arrow button is 12 with 5 on either side: 22.
  EXPECT_FLOAT_EQ(deep->x - top->x, (28 + 4 + 18 + 4 + 4) - (0 + 4 + 22 + 4 + 4));
  // The long name is cut in its middle and the whole name waits in a tip.
  EXPECT_FALSE(screen.find_text("a-remarkably-long-file-name-that-will-not-fit-the-column.prg"));
  bool middle_cut = false;
  for (const auto& v : screen.visit())
    if (v.text && v.text->starts_with("a-remarkably") && v.text->ends_with(".prg") &&
        v.text->find("…") != std::string::npos)
      middle_cut = true;
  EXPECT_TRUE(middle_cut);
  // The cursor row carries its id; the ".." row is always there.
  EXPECT_TRUE(screen.find("fm-pane-cursor-row-left"));
  EXPECT_TRUE(screen.find("fm-pane-top-band-left"));
  EXPECT_TRUE(screen.find("fm-pane-top-band-right"));
  EXPECT_FALSE(screen.find("fm-pane-cursor-row-right"));
  EXPECT_TRUE(screen.find_text("↪"));
  EXPECT_TRUE(screen.find_text("7 items"));
  EXPECT_TRUE(screen.find_text("0 items"));
  EXPECT_TRUE(screen.find_text("IMAGE · /home/ada/disks/game.d64"));
}

// Rows are kept from one frame to the next while nothing they show changes: after each change
// below, the tree built over the kept rows paints what a tree built afresh paints.
TEST(FileManagerViews, KeptRowsFollowEveryChangeTheyShow) {
  FileManager fm = two_panes(15);
  Screen kept(drawn(fm), window_of(fm));
  static_cast<void>(kept.image());
  const auto rows = pane::visible_rows(fm.left);
  const auto disk = place("/home/ada/disks/game.d64", provider::LocationKind::Image,
                          {LocationCapability::Browse, LocationCapability::Read});
  provider::ProviderEntry loader = entry(disk, "loader", EntryKind::File);
  struct Change {
    const char* what;
    std::function<void(FileManager&)> make;
  };
  const Change changes[] = {
      {"the cursor moves", [&](FileManager& f) { pane::select_only(f.left, rows[0].entry->id); }},
      {"a second row is selected",
       [&](FileManager& f) { pane::toggle_selected(f.left, rows[3].entry->id); }},
      {"the pointer is over a row", [&](FileManager& f) { f.left.hovered = rows[1].entry->id; }},
      {"a folder collapses", [&](FileManager& f) { pane::collapse(f.left, rows[0].entry->id); }},
      {"a file is listed", [&](FileManager& f) { pane::apply_listing(f.right, {loader}); }},
      {"its size changes",
       [&](FileManager& f) {
         loader.size = 99;
         pane::apply_listing(f.right, {loader});
       }},
      {"its time changes",
       [&](FileManager& f) {
         loader.modified = provider::Clock::time_point(std::chrono::seconds(1009802300));
         pane::apply_listing(f.right, {loader});
       }},
      {"sizes are shown exactly",
       [&](FileManager& f) { f.config.file.exact_size = !f.config.file.exact_size; }},
      {"a column is wider", [&](FileManager& f) { f.config.file.widths.size += 40; }},
      {"the theme", [&](FileManager& f) { f.theme = theme::builtin_themes().back(); }},
      {"the text size", [&](FileManager& f) { f.text_size = 17; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make(fm);
    kept.rebuild(drawn(fm));
    Screen afresh(drawn(fm), window_of(fm));
    EXPECT_TRUE(kept.image() == afresh.image());
  }
}

// A row shows its marks whichever way they came: selected alone or among others, as the cursor
// or under the pointer. Left of its name, its background is the selected look of the cursor's
// row, the plain look of a row never marked, or, under the pointer, neither; each state is
// drawn over the rows kept from the one before.
TEST(FileManagerViews, RowsShowTheirMarksAloneOrAmongOthers) {
  FileManager fm = two_panes(15);
  const auto id_of = [&](std::string_view name) {
    for (const auto& r : pane::visible_rows(fm.left))
      if (r.entry->display_name == name) return r.entry->id;
    ADD_FAILURE() << name;
    return provider::EntryId{};
  };
  const provider::EntryId readme = id_of("readme.txt"), disk = id_of("game.d64"),
                          sprites = id_of("sprites.bin");
  fm.left.selected.clear();
  fm.left.cursor = disk;
  Screen screen(drawn(fm), window_of(fm));
  const auto background = [&](const char* name) -> QRgb {
    const auto text = screen.find_text(name);
    if (!text) {
      ADD_FAILURE() << name;
      return 0;
    }
    return screen.image().pixel(int(text->x - 6), int(text->center().y));
  };
  const QRgb plain = background("main.s");
  const QRgb selected = background("game.d64");
  ASSERT_NE(plain, selected);

  enum class Look { Plain, Selected, Hovered };
  struct Case {
    const char* what;
    pane::EntrySet selected;
    provider::EntryId cursor;
    std::optional<provider::EntryId> hovered;
    Look readme;
  };
  const Case cases[] = {
      {"nothing selected", {}, disk, std::nullopt, Look::Plain},
      {"selected alone, the cursor elsewhere", {readme}, disk, std::nullopt, Look::Selected},
      {"selected with another", {readme, sprites}, disk, std::nullopt, Look::Selected},
      {"another selected alone", {sprites}, disk, std::nullopt, Look::Plain},
      {"the cursor, nothing selected", {}, readme, std::nullopt, Look::Selected},
      {"under the pointer", {sprites}, disk, readme, Look::Hovered},
      {"no longer under it", {sprites}, disk, std::nullopt, Look::Plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fm.left.selected = c.selected;
    fm.left.cursor = c.cursor;
    fm.left.hovered = c.hovered;
    screen.rebuild(drawn(fm));
    const QRgb shown = background("readme.txt");
    switch (c.readme) {
      case Look::Plain:
        EXPECT_EQ(shown, plain);
        break;
      case Look::Selected:
        EXPECT_EQ(shown, selected);
        break;
      case Look::Hovered:
        EXPECT_NE(shown, plain);
        EXPECT_NE(shown, selected);
        break;
    }
  }
}

// The toolbars, the location bands and the listings' header and ".." rows are kept while
// nothing they show changes: after each change of what enables a button or picks its icon, of
// a band's place or focus, or of the columns, the tree built over the kept parts paints what a
// fresh one paints, and the change shows.
TEST(FileManagerViews, KeptChromeFollowsEveryChangeItShows) {
  FileManager fm = two_panes(15);
  Screen kept(drawn(fm), window_of(fm));
  QImage before = kept.image();
  const auto disk = place("/home/ada/disks/other.d64", provider::LocationKind::Image,
                          {LocationCapability::Browse, LocationCapability::Read});
  struct Change {
    const char* what;
    std::function<void(FileManager&)> make;
    bool shows = true;
  };
  const Change changes[] = {
      {"a place to go back to", [&](FileManager& f) { f.left.back.push_back(disk); }},
      {"a place to go forward to", [&](FileManager& f) { f.left.forward.push_back(disk); }},
      // The eye's two icons differ only in their tips.
      {"dotfiles shown",
       [](FileManager& f) {
         f.left.show_hidden = true;
         pane::rebuild(f.left);
       },
       false},
      {"the folder bookmarked",
       [](FileManager& f) {
         f.config.bookmarks.push_back({"local", "/home/ada/projects"});
       }},
      {"nothing chosen",
       [](FileManager& f) {
         f.left.cursor.reset();
         f.left.selected.clear();
       }},
      {"the other side takes copies", [](FileManager& f) { f.right.location.capabilities = kAll; }},
      {"this side offers no new files",
       [](FileManager& f) { f.left.location.capabilities = {LocationCapability::Browse}; }},
      {"the other side is focused", [](FileManager& f) { app::make_active(f, Side::Right); }},
      {"this side shows another place",
       [](FileManager& f) { f.left.location.display = "/home/ada/projects/demo"; }},
      {"a column is wider", [](FileManager& f) { f.config.file.widths.name += 30; }},
      {"two columns trade width",
       [](FileManager& f) {
         f.config.file.widths.name += 20;
         f.config.file.widths.size -= 20;
       }},
      {"a column is hidden", [](FileManager& f) { f.config.file.show_size = false; }},
      {"a notice", [](FileManager& f) { app::push_notice(f, "Copied 3 files", 0); }},
      {"a failure", [](FileManager& f) { app::push_notice(f, "Copy failed", 2); }},
      {"its text, in place", [](FileManager& f) { f.notices.back().text = "Copy failed: full"; }},
      {"the notices folded", [](FileManager& f) { f.notices_hidden = true; }},
      {"a notice while folded", [](FileManager& f) { app::push_notice(f, "Renamed a file", 0); },
       false},
      {"the notices unfolded", [](FileManager& f) { f.notices_hidden = false; }},
      {"the queue tab", [](FileManager& f) { f.notices_tab = 1; }},
      {"the notices tab", [](FileManager& f) { f.notices_tab = 0; }},
      {"a menu bar above", [](FileManager& f) { f.surface = config::Surface::OwnWindow; }},
      {"the theme", [](FileManager& f) { f.theme = theme::builtin_themes().back(); }},
      {"the text size", [](FileManager& f) { f.text_size = 18; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make(fm);
    kept.rebuild(drawn(fm));
    const QImage now = kept.image();
    if (change.shows) {
      EXPECT_FALSE(now == before);
    }
    Screen afresh(drawn(fm), window_of(fm));
    EXPECT_TRUE(now == afresh.image());
    before = now;
  }
}

template <class T>
const T* as(const FileManagerMessage& message) {
  return std::get_if<T>(&message);
}

TEST(FileManagerViews, PointerGesturesOnRowsTheParentRowAndColumnBorders) {
  FileManager fm = two_panes(15);
  Screen screen(drawn(fm), window_of(fm));
  const auto main = screen.find_text("main.s");
  ASSERT_TRUE(main);
  const auto rows = pane::visible_rows(fm.left);
  const provider::EntryId main_id = rows[3].entry->id;  // src, lib, print.s, main.s

  // A press selects, a second press soon after opens; the pointer's entry and exit follow.
  screen.click(main->center());
  auto sent = screen.messages();
  bool clicked = false, hovered = false;
  for (const auto& msg : sent) {
    if (auto* c = as<m::RowClicked>(msg)) clicked = c->entry == main_id && c->side == Side::Left;
    if (auto* h = as<m::RowHovered>(msg)) hovered = h->entry == main_id;
  }
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(hovered);
  screen.click(main->center());
  sent = screen.messages();
  ASSERT_FALSE(sent.empty());
  const auto* open = as<m::ActivateRow>(sent.back());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->entry, main_id);

  // A secondary press asks for the row's menu.
  screen.advance(std::chrono::seconds(2));
  screen.click(main->center(), toolkit::MouseButton::Right);
  sent = screen.messages();
  bool menu = false;
  for (const auto& msg : sent)
    if (auto* o = as<m::Open>(msg))
      if (auto* on = std::get_if<app::context::OpenOnRow>(&o->action))
        menu = on->entry == main_id && on->side == Side::Left;
  EXPECT_TRUE(menu);

  // A link opens nothing on a double press.
  const auto link = screen.find_text("latest");
  ASSERT_TRUE(link);
  screen.advance(std::chrono::seconds(2));
  screen.click(link->center());
  screen.click(link->center());
  for (const auto& msg : screen.messages()) EXPECT_FALSE(as<m::ActivateRow>(msg));

  // The ".." row focuses its side, and goes up on a double press.
  screen.advance(std::chrono::seconds(2));
  ASSERT_TRUE(screen.click_id("fm-pane-top-band-right"));
  ASSERT_TRUE(screen.click_id("fm-pane-top-band-right"));
  sent = screen.messages();
  bool focus = false, up = false;
  for (const auto& msg : sent) {
    if (auto* f = as<m::FocusSide>(msg)) focus = f->side == Side::Right;
    if (auto* g = as<m::GoParent>(msg)) up = g->side == Side::Right;
  }
  EXPECT_TRUE(focus);
  EXPECT_TRUE(up);

  // A column border's press starts the resize with the unscaled width; its release ends it.
  const auto size_title = screen.find_text("Size");
  ASSERT_TRUE(size_title);
  const auto name_title = screen.find_text("Name");
  ASSERT_TRUE(name_title);
  // The handle sits at the right end of the Name cell, inside its padding of 8.
  const float name_width = view::column_layout(fm, view::listing_width(fm)).width[0];
  screen.move_to({name_title->x - 8 + name_width - 8 - 3.5f, name_title->center().y});
  screen.press();
  screen.release();
  sent = screen.messages();
  const m::StartColumnResize* start = nullptr;
  bool ended = false;
  for (const auto& msg : sent) {
    if (auto* s = as<m::StartColumnResize>(msg)) start = s;
    if (as<m::EndColumnResize>(msg)) ended = true;
  }
  ASSERT_TRUE(start);
  EXPECT_EQ(start->column, 0);
  EXPECT_FLOAT_EQ(start->width, view::column_layout(fm, view::listing_width(fm)).width[0]);
  EXPECT_TRUE(ended);
}

TEST(FileManagerViews, ToolbarFadesWhatCannotApply) {
  FileManager fm = two_panes(15);
  // (tooltip, live) of each button, left to right.
  auto buttons = [&](Side side) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& b : view::toolbar_buttons(fm, side))
      out.emplace_back(b.tip, b.message.has_value());
    return out;
  };
  using Row = std::vector<std::pair<std::string, bool>>;
  // The left side can do everything; the right side is a read-only image with no cursor, and
  // its copy and move test the left location's capabilities.
  EXPECT_EQ(buttons(Side::Left), (Row{{"Back · Alt+←", false},
                                      {"Forward · Alt+→", false},
                                      {"Parent folder · Backspace", true},
                                      {"Hide dotfiles", true},
                                      {"Go to a bookmark or recent folder · Ctrl+B", true},
                                      {"Bookmark this folder · Ctrl+D", true},
                                      {"Connections", true},
                                      {"New file · F4", true},
                                      {"New folder · F7", true},
                                      {"Copy to the other pane · F5", false},
                                      {"Move to the other pane · F6", false},
                                      {"Rename · F2", true},
                                      {"Trash · Delete", true}}));
  EXPECT_EQ(buttons(Side::Right), (Row{{"Back · Alt+←", false},
                                       {"Forward · Alt+→", false},
                                       {"Parent folder · Backspace", true},
                                       {"Show dotfiles", true},
                                       {"Go to a bookmark or recent folder · Ctrl+B", true},
                                       {"Bookmark this folder · Ctrl+D", true},
                                       {"Connections", true},
                                       {"New file · F4", false},
                                       {"New folder · F7", false},
                                       {"Copy to the other pane · F5", false},
                                       {"Move to the other pane · F6", false},
                                       {"Rename · F2", false},
                                       {"Delete · not offered here", false}}));

  // History, a bookmark, a cursor whose row left the listing, a volume without a trash, and
  // a right side that takes copies and moves.
  fm.left.back.push_back(fm.right.location);
  fm.config.bookmarks.push_back({"local", "/home/ada/projects"});
  fm.left.selected.clear();
  fm.left.cursor = provider::EntryId{fm.left.location.id, "/gone"};
  fm.left.location.capabilities.erase(LocationCapability::Trash);
  fm.right.location.capabilities.insert(LocationCapability::CopyInto);
  fm.right.location.capabilities.insert(LocationCapability::MoveInto);
  const Row left = buttons(Side::Left);
  EXPECT_EQ(left[0], (std::pair<std::string, bool>{"Back · Alt+←", true}));
  EXPECT_EQ(left[5].first, "Remove this bookmark · Ctrl+D");
  EXPECT_TRUE(left[9].second);    // copy: a cursor is set
  EXPECT_TRUE(left[10].second);   // move
  EXPECT_FALSE(left[11].second);  // rename: its row is gone
  EXPECT_EQ(left[12], (std::pair<std::string, bool>{"Delete · Delete", true}));
  // A path that is not text is never bookmarked.
  fm.left.location.id.opaque = "/home/ada/\xff";
  fm.left.location.id.opaque[10] = char(0xFF);
  fm.config.bookmarks.push_back({"local", fm.left.location.id.opaque});
  EXPECT_EQ(buttons(Side::Left)[5].first, "Bookmark this folder · Ctrl+D");

  // A host that takes F5 and Delete first: those tips lose their keys, the others keep theirs.
  fm.host_takes_key = [](std::string_view stored) { return stored == "F5" || stored == "Delete"; };
  const Row hosted = buttons(Side::Left);
  EXPECT_EQ(hosted[9].first, "Copy to the other pane");
  EXPECT_EQ(hosted[10].first, "Move to the other pane · F6");
  EXPECT_EQ(hosted[12].first, "Delete");
  EXPECT_EQ(hosted[2].first, "Parent folder · Backspace");
}

// Every toolbar button lies wholly in view inside its own pane, or comes there when the toolbar
// is scrolled sideways just far enough for it: in the own window at the default and at the
// largest text size, and in the area the workbench's tab leaves beside its sidebar at 1024 × 768.
TEST(FileManagerViews, EveryToolbarButtonCanBeBroughtIntoView) {
  const struct {
    const char* picture;
    float text_size;
    std::array<float, 2> area;
    bool scrolls;  // some button lies beyond the toolbar's edge until it is scrolled
  } cases[] = {{"fm_toolbar_own_window_15", 15, {1100, 780}, false},
               {"fm_toolbar_own_window_40", 40, {1100, 780}, true},
               {"fm_toolbar_beside_the_sidebar", 15, {778, 560}, true}};
  for (const auto& c : cases) {
    FileManager fm = two_panes(c.text_size);
    fm.layout_size = c.area;
    Screen screen(drawn(fm), window_of(fm));
    for (const Side side : {Side::Left, Side::Right}) {
      const std::string name = std::string(c.picture) + (side == Side::Left ? " left" : " right");
      const auto reach = toolbar_reach::reach(screen, side, view::toolbar_buttons(fm, side).size());
      for (const std::string& fault : reach.faults) ADD_FAILURE() << name << ": " << fault;
      EXPECT_EQ(reach.scrolled, c.scrolls) << name;
      if (side == Side::Left) {
        ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string(c.picture) + ".png"));
      }
    }
  }
}

// A toolbar too wide for its pane turns with any wheel over it: a plain wheel's notch down moves
// it 60 pixels to the right, as a sideways notch does, and a touch pad by its own pixels (here
// the toolbar is less than 120 pixels wider than its pane).
TEST(FileManagerViews, AnyWheelOverANarrowToolbarScrollsItSideways) {
  using Unit = toolkit::ScrollDelta::Unit;
  FileManager fm = two_panes(15);
  fm.layout_size = {778, 560};
  Screen screen(drawn(fm), window_of(fm));
  const std::string strip = view::toolbar_scroll_id(Side::Left);
  const struct {
    toolkit::ScrollDelta delta;
    float x_after;
  } steps[] = {{{Unit::Pixels, 0, -10}, 10}, {{Unit::Pixels, -5, -5}, 20},
               {{Unit::Lines, 0, 1}, 0},       {{Unit::Lines, 0, -1}, 60},
               {{Unit::Lines, 0, 50}, 0},      {{Unit::Lines, -1, 0}, 60}};
  for (const auto& step : steps) {
    ASSERT_TRUE(screen.wheel_id(strip, step.delta));
    EXPECT_FLOAT_EQ(screen_tasks::offset_of(screen, strip).x, step.x_after)
        << step.delta.x << "," << step.delta.y;
    EXPECT_FLOAT_EQ(screen_tasks::offset_of(screen, strip).y, 0);
  }
}

TEST(FileManagerViews, DialogTextsAndMessages) {
  FileManager fm = two_panes(15);
  fm.overlay = 3;
  {
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text("Vessmer File Manager"));
    EXPECT_TRUE(screen.find_text("Version 0.2.0-alpha.1"));
    for (std::string_view line : view::kTerms) EXPECT_TRUE(screen.find_text(line));
    ASSERT_TRUE(screen.click_text("Third-Party Licences"));
    auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(as<m::ShowDialog>(sent[0]));
    EXPECT_EQ(as<m::ShowDialog>(sent[0])->dialog, 4);
  }
  fm.overlay = 4;
  {
    Screen screen(drawn(fm), window_of(fm));
    ASSERT_TRUE(screen.click_text("Back"));
    auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as<m::ShowDialog>(sent[0])->dialog, 3);
  }
  fm.overlay = 0;
  {
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text("Ctrl++  Ctrl+−  Ctrl+0"));
    EXPECT_TRUE(screen.find_text("Alt+Double-click"));
    EXPECT_TRUE(screen.find_text("Trash where the volume has one, else delete permanently"));
    EXPECT_TRUE(screen.find_text("Copy to the other pane"));
  }
  // Inside a host that takes F5 and Ctrl+0 the card still lists them, each row saying whose the
  // key is there.
  fm.host_takes_key = [](std::string_view stored) { return stored == "F5" || stored == "⌘0"; };
  {
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text("F5"));
    EXPECT_TRUE(screen.find_text("Copy to the other pane \u2014 F5 is the workbench's here"));
    EXPECT_TRUE(screen.find_text(
        "Text size larger / smaller / default \u2014 Ctrl+0 is the workbench's here"));
    EXPECT_TRUE(screen.find_text("Move to the other pane"));
    EXPECT_FALSE(screen.find_text("Copy to the other pane"));
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_keyboard_help_hosted.png"));
  }
  fm.host_takes_key = nullptr;
  // An overlay outside 0 to 6 draws nothing; the wait dialog wins over every other.
  fm.overlay = 9;
  EXPECT_FALSE(view::dialog_layer(fm));
  fm.overlay = 3;
  fm.wait_dialog = true;
  Screen screen(drawn(fm), window_of(fm));
  EXPECT_TRUE(screen.find_text("Finishing file operations"));
  EXPECT_TRUE(screen.find_text("Finishing the confirmed file operation before closing."));
  EXPECT_FALSE(screen.find_text("Cancel transfers and close"));
  ASSERT_TRUE(screen.click_text("Keep open"));
  auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(as<m::KeepOpen>(sent[0]));
}

TEST(FileManagerViews, TheCursorRowIsBuiltFarDownAndTheWheelReportsTheScroll) {
  FileManager fm = two_panes(15);
  const auto at = place("/big", provider::LocationKind::Local, kAll);
  std::vector<provider::ProviderEntry> many;
  for (int i = 0; i < 5000; ++i)
    many.push_back(entry(at, "file-" + std::to_string(i), EntryKind::File));
  pane::apply_listing(fm.right, many);
  pane::select_only(fm.right, many[4321].id);
  fm.notices_hidden = true;  // the panel's header alone under the panes
  Screen screen(drawn(fm), window_of(fm));
  // Far below the screen, the cursor's row is there to be measured; its neighbours are not.
  const auto cursor = screen.find("fm-pane-cursor-row-right");
  ASSERT_TRUE(cursor);
  EXPECT_GT(cursor->y, 4000 * view::row_height(15));
  EXPECT_FALSE(screen.find_text("file-4320"));
  EXPECT_FALSE(screen.find_text("file-200"));
  ASSERT_TRUE(
      screen.wheel_id("fm-pane-tree-scroll-right", {toolkit::ScrollDelta::Unit::Lines, 0, -40}));
  bool scrolled = false;
  for (const auto& msg : screen.messages())
    if (auto* p = as<m::PaneScrolled>(msg)) scrolled = p->side == Side::Right;
  EXPECT_TRUE(scrolled);
  // The host draws the view of the state after the message.
  screen.rebuild(drawn(fm));
  // 2,400 down, rows of 26.5 after 52 of header and "..": row 88 leads, and the rows there
  // and 4 above the screen are built now, none further up.
  EXPECT_TRUE(screen.find_text("file-88"));
  EXPECT_TRUE(screen.find_text("file-84"));
  EXPECT_FALSE(screen.find_text("file-83"));
  EXPECT_FALSE(screen.find_text("file-40"));
  // Ctrl and Shift presses send the same row press; the update reads the modifiers.
  const auto row = screen.find_text("file-95");
  ASSERT_TRUE(row);

  for (const toolkit::Modifiers mods :
       {toolkit::Modifiers{.control = true}, toolkit::Modifiers{.shift = true}}) {
    screen.advance(std::chrono::seconds(2));
    screen.event(toolkit::KeyboardEvent{toolkit::ModifiersChanged{mods}});
    screen.click(row->center());
    bool pressed = false;
    for (const auto& msg : screen.messages())
      if (auto* c = as<m::RowClicked>(msg)) pressed = c->entry == many[95].id;
    EXPECT_TRUE(pressed);
  }
}

TEST(FileManagerViews, TheRowMenuIsDrawnOnlyWithoutADialog) {
  FileManager fm = two_panes(15);
  app::ContextMenu menu;
  menu.anchor = {200, 300};
  using Entry = context_menu::ContextMenuEntry<FileManagerMessage>;
  menu.items.push_back(Entry::enabled("Open", std::nullopt, std::nullopt, m::GoParent{Side::Left}));
  menu.items.push_back(Entry::disabled("Run", std::nullopt, "Not a program"));
  fm.context_menu = menu;
  {
    Screen screen(drawn(fm), window_of(fm));
    ASSERT_TRUE(screen.find_text("Not a program"));
    ASSERT_TRUE(screen.click_text("Open"));
    bool chose = false;
    for (const auto& msg : screen.messages())
      if (auto* o = as<m::Open>(msg))
        if (auto* c = std::get_if<app::context::ChooseItem>(&o->action))
          chose = as<m::GoParent>(*c->message) != nullptr;
    EXPECT_TRUE(chose);
    // A press beside the menu closes it; a disabled item sends nothing.
    ASSERT_TRUE(screen.click_text("Run"));
    for (const auto& msg : screen.messages()) {
      if (auto* o = as<m::Open>(msg)) {
        EXPECT_FALSE(std::get_if<app::context::ChooseItem>(&o->action));
      }
    }
    screen.click({1000, 700});
    bool closed = false;
    for (const auto& msg : screen.messages())
      if (auto* o = as<m::Open>(msg))
        closed = std::holds_alternative<app::context::CloseMenu>(o->action);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_row_menu.png"));
  }
  // Behind a dialog, even one not drawn yet (the Go-to picker), the menu waits.
  for (int open = 0; open < 2; ++open) {
    FileManager with = two_panes(15);
    with.context_menu = menu;
    if (open == 0)
      with.picker_filter = "";
    else
      with.overlay = 3;
    Screen screen(drawn(with), window_of(with));
    EXPECT_FALSE(screen.find_text("Not a program")) << open;
  }
}

TEST(FileManagerViews, ScrollBarsFadeAfterAScroll) {
  const auto t0 = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  using std::chrono::milliseconds;
  EXPECT_FLOAT_EQ(view::scroll_bar_visibility(std::nullopt, t0), 0);
  const std::pair<int, float> cases[] = {{0, 1}, {700, 1}, {1000, 0.4f}, {1200, 0}, {5000, 0}};
  for (const auto& [after, v] : cases)
    EXPECT_NEAR(view::scroll_bar_visibility(t0, t0 + milliseconds(after)), v, 1e-5) << after;
}

TEST(FileManagerViews, ChoiceListsAndPanelTabsSendTheirMessages) {
  FileManager fm = two_panes(15);
  std::vector<view::ChoiceItem> items;
  items.push_back({"Appearance", true, m::SettingsSection{0}});
  items.push_back({"File panes", false, m::SettingsSection{1}});
  Screen list(view::choice_list(std::move(items), fm.theme.muted, fm.theme.accent, 132, 1),
              {300, 200});
  ASSERT_TRUE(list.click_text("File panes"));
  auto sent = list.messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(as<m::SettingsSection>(sent[0]));
  EXPECT_EQ(as<m::SettingsSection>(sent[0])->section, 1);

  Screen tab(view::panel_tab(fm, "Transfers", 1), {300, 100});
  ASSERT_TRUE(tab.click_text("Transfers"));
  sent = tab.messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(as<m::ShowPanelTab>(sent[0]));
  EXPECT_EQ(as<m::ShowPanelTab>(sent[0])->tab, 1);

  // A button without a message is drawn faded and sends nothing.
  Screen faded(view::icon_button(view::icon::kTrash, std::nullopt, fm.theme.danger, 1), {100, 100});
  faded.click({14, 10});
  EXPECT_TRUE(faded.messages().empty());
}

TEST(FileManagerViews, BandHeightHoldsItsText) {
  const std::pair<float, float> cases[] = {
      {8, 18 * 8.0f / 15}, {12, 14.4f}, {15, 18.2f}, {40, 50.7f}};
  for (const auto& [t, h] : cases) EXPECT_NEAR(view::band_height(t), h, 1e-3) << t;
}

TEST(FileManagerViews, CloseWhileBusyCountsTransfers) {
  FileManager fm = two_panes(15);
  fm.wait_dialog = true;
  fm.queue = std::make_unique<queue::TransferQueue>();
  struct Case {
    std::size_t queued;
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {0, "Finishing file operations", "Finishing the confirmed file operation before closing."},
      {1, "Transfers running", "1 transfer is running"},
      {3, "Transfers running", "3 transfers are running or queued"},
  };
  for (const Case& c : cases) {
    fm.queue->queued.resize(c.queued);
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text(c.title)) << c.queued;
    EXPECT_TRUE(screen.find_text(c.body)) << c.queued;
    EXPECT_EQ(screen.find_text("Cancel transfers and close").has_value(), c.queued > 0);
    if (c.queued > 0) {
      ASSERT_TRUE(screen.click_text("Cancel transfers and close"));
      auto sent = screen.messages();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_TRUE(as<m::CancelTransfersAndClose>(sent[0]));
    }
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(),
                                           "fm_close_busy_" + std::to_string(c.queued) + ".png"));
  }
}

TEST(FileManagerShots, PanesAtThreeSizesAndTheDialogs) {
  for (const float t : {8.0f, 15.0f, 40.0f}) {
    FileManager fm = two_panes(t);
    shoot(fm, "fm_panes_" + std::to_string(int(t)));
  }
  {
    // Every column switched on in a narrow area: the listing is wider than its pane.
    FileManager fm = two_panes(15);
    fm.layout_size = {900, 500};
    fm.right.location = place("/srv/share", provider::LocationKind::Remote, kAll);
    fm.right.listing = pane::Loading{};
    shoot(fm, "fm_panes_narrow_remote_loading");
    fm.right.location = place("ultimate:/Usb0", provider::LocationKind::Retro, kAll);
    fm.right.listing = pane::Failed{"The device did not answer."};
    shoot(fm, "fm_panes_narrow_retro_failed");
  }
  {
    // The shortened name with its whole text in a tip, and the listing scrolled sideways.
    FileManager fm = two_panes(15);
    Screen screen(drawn(fm), window_of(fm));
    const auto rows = pane::visible_rows(fm.left);
    std::optional<toolkit::Rect> cut;
    for (const auto& v : screen.visit())
      if (v.text && v.text->starts_with("a-remarkably")) cut = v.bounds;
    ASSERT_TRUE(cut);
    screen.move_to(cut->center());
    screen.advance(std::chrono::milliseconds(400));
    screen.move_to({cut->center().x + 1, cut->center().y});
    screen.redraw();
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_shortened_name_tip.png"));
    auto sideways = toolkit::operation::scroll_to("fm-pane-tree-scroll-left", {400, 0});
    screen.ui().operate(*sideways);
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_scrolled_sideways.png"));
  }
  FileManager fm = two_panes(15);
  fm.overlay = 3;
  shoot(fm, "fm_about");
  fm.overlay = 4;
  shoot(fm, "fm_licences");
  fm.overlay = 0;
  shoot(fm, "fm_keyboard_help");
}

}  // namespace views_test
