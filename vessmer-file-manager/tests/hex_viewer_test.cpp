// The hex viewer's state: opening it on a side's cursor row, the read's answers by their
// number, the dump's scroll reports, and the keys' scroll targets at the window heights whose
// pages the numbers fix. Tasks are started on a runner that keeps what they ask for, and a
// scroll is played against a stand-in for the dump's area.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/hex/hex_scroll.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace hex_viewer_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::EntryKind;
using provider::LocationCapability;
using toolkit::NamedKey;
namespace m = app::message;
namespace content = app::hex_content;

constexpr std::uint64_t kSixteenMiB = 16 * 1024 * 1024;

// What a started task asked of the loop: the jobs it spawned (not run) and the operations it
// wants run, with where their values go.
class KeptRunner final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    operations.push_back({std::move(op), std::move(done)});
  }
  void spawn(std::function<std::any()>, toolkit::ValueSink) override { ++jobs; }
  void spawn_answering(std::function<std::any()>, toolkit::ValueSink,
                       toolkit::FailureAnswer) override {
    ++jobs;
  }
  void exit() override {}

  struct Asked {
    std::unique_ptr<toolkit::Operation> op;
    toolkit::ValueSink done;
  };
  std::vector<Asked> operations;
  int jobs = 0;
  std::vector<FileManagerMessage> messages;

  void start(app::Task task) {
    std::move(task).start(*this, [this](std::any v) {
      messages.push_back(std::any_cast<FileManagerMessage>(std::move(v)));
    });
  }
};

// The dump's scroll area: 1000 wide, `viewport` high over `content` of height, at `at`.
struct Area final : toolkit::ScrollTarget {
  toolkit::Vector at;
  float viewport = 525;
  float content = 1e9f;
  void scroll_to(toolkit::Vector v) override {
    at = {v.x, std::clamp(v.y, 0.0f, std::max(content - viewport, 0.0f))};
  }
  void scroll_by(toolkit::Vector d) override { scroll_to(at + d); }
  toolkit::Vector offset() const override { return at; }

  // Runs an operation over this area under the id, as the walk of the laid-out tree would.
  std::optional<std::any> walk(toolkit::Operation& op, const toolkit::WidgetId& id) {
    op.scrollable(*this, &id, {0, 0, 1000, viewport}, {0, -at.y, 990, content});
    return op.finish().value;
  }
};

class HexViewerState : public ::testing::Test {
 protected:
  HexViewerState() : root(local_fixture::real(folder.path())) {
    platform::testing::write_text(root + "/ten.bin", "0123456789");
    auto local = std::make_shared<local::LocalProvider>(local_fixture::kLocal);
    fm.router = std::make_shared<router::ProviderRouter>(local);
    fm.left = pane::make(place({LocationCapability::Browse, LocationCapability::Read}));
    fm.right = pane::make(place({LocationCapability::Browse}));
    for (pane::Pane* p : {&fm.left, &fm.right}) {
      pane::apply_listing(*p, {row(*p, "ten.bin", EntryKind::File, 10),
                               row(*p, "game.d64", EntryKind::DiskImage, 174848),
                               row(*p, "src", EntryKind::Directory, std::nullopt),
                               row(*p, "link", EntryKind::Symlink, std::nullopt)});
    }
  }

  provider::ProviderLocation place(provider::Capabilities caps) const {
    provider::ProviderLocation l;
    l.id = {local_fixture::kLocal, root};
    l.name = "root";
    l.display = root;
    l.capabilities = caps;
    return l;
  }
  static provider::ProviderEntry row(const pane::Pane& p, std::string name, EntryKind kind,
                                     std::optional<std::uint64_t> size) {
    provider::ProviderEntry e;
    e.id = {p.location.id, p.location.display + "/" + name};
    e.name = e.display_name = std::move(name);
    e.kind = kind;
    e.size = size;
    return e;
  }
  void cursor_on(Side side, const std::string& name) {
    pane::Pane& p = app::pane_of(fm, side);
    pane::select_only(p, {p.location.id, p.location.display + "/" + name});
  }
  app::Task send(FileManagerMessage message) {
    return app::file_manager_update(fm, std::move(message));
  }
  app::Task open(Side side) { return send(m::OpenHexViewer{app::hex::OpenOn{side}}); }
  void answer(std::uint64_t number, app::Result<app::hex::HexBytes> result) {
    (void)send(m::OpenHexViewer{app::hex::Loaded{number, std::move(result)}});
  }
  void loaded(std::uint64_t bytes) {
    fm.hex_viewer = app::HexViewer{.total_size = bytes,
                                   .title = "dump",
                                   .content = content::Loaded{std::string(bytes, 'x'), true}};
    fm.overlay = 6;
  }

  platform::testing::TempFolder folder;
  std::string root;
  FileManager fm;
};

TEST_F(HexViewerState, OpensOnlyOnAFileOrImageRowOfALocationThatReads) {
  struct Case {
    const char* row;
    Side side;
    bool opens;
  };
  const Case cases[] =
      {
          {"ten.bin", Side::Left, true},   {"game.d64", Side::Left, true},
          {"src", Side::Left, false},      {"link", Side::Left, false},
          {"ten.bin", Side::Right, false},  // the right side's location cannot read
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + (c.side == Side::Right ? " on the right" : ""));
    fm.hex_viewer.reset();
    fm.overlay = app::kNoOverlay;
    cursor_on(c.side, c.row);
    KeptRunner runner;
    runner.start(open(c.side));
    EXPECT_EQ(fm.hex_viewer.has_value(), c.opens);
    EXPECT_EQ(fm.overlay, c.opens ? 6 : app::kNoOverlay);
    // The read, and the scroll of the dump to its top.
    EXPECT_EQ(runner.jobs, c.opens ? 1 : 0);
    EXPECT_EQ(runner.operations.size(), c.opens ? 1u : 0u);
  }
  // Without a cursor row nothing opens either.
  fm.hex_viewer.reset();
  fm.left.cursor.reset();
  KeptRunner runner;
  runner.start(open(Side::Left));
  EXPECT_FALSE(fm.hex_viewer.has_value());
}

TEST_F(HexViewerState, OpeningReadsTheRowAndClosesTheOtherModalLayers) {
  fm.picker_filter = "ga";
  fm.mutation_dialog = app::mutation::Rename{};
  fm.run.run_choice = run::RunChoice{};
  fm.overlay = 5;
  cursor_on(Side::Left, "game.d64");
  KeptRunner runner;
  runner.start(open(Side::Left));
  ASSERT_TRUE(fm.hex_viewer.has_value());
  EXPECT_EQ(fm.hex_viewer->title, "game.d64");
  EXPECT_EQ(fm.hex_viewer->total_size, 174848u);
  EXPECT_TRUE(std::holds_alternative<content::Reading>(fm.hex_viewer->content));
  EXPECT_EQ(fm.hex_viewer->scroll_offset, 0);
  EXPECT_FALSE(fm.picker_filter.has_value());
  EXPECT_FALSE(fm.mutation_dialog.has_value());
  EXPECT_FALSE(fm.run.run_choice.has_value());
  EXPECT_EQ(fm.overlay, 6);

  // The scroll it asks for puts the dump at its top and reports where the area is.
  ASSERT_EQ(runner.operations.size(), 1u);
  Area area;
  area.at = {12, 400};
  auto value = area.walk(*runner.operations[0].op, hex::kScrollId);
  EXPECT_EQ(area.at, (toolkit::Vector{12, 0}));
  ASSERT_TRUE(value);
  runner.operations[0].done(std::move(*value));
  ASSERT_EQ(runner.messages.size(), 1u);
  const auto* back = std::get_if<m::OpenHexViewer>(&runner.messages[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(std::holds_alternative<app::hex::Scrolled>(back->action));
  // No area under the id (the dump is not drawn while it is read): no report.
  Area elsewhere;
  auto missing = hex::scroll_reporting(hex::kScrollId, 0);
  EXPECT_FALSE(elsewhere.walk(*missing, "fm-pane-tree-scroll-left").has_value());
}

TEST_F(HexViewerState, OnlyTheCurrentReadsAnswerIsTaken) {
  cursor_on(Side::Left, "ten.bin");
  (void)open(Side::Left);
  const std::uint64_t first = fm.hex_viewer->generation;
  (void)open(Side::Left);  // a second opening supersedes the first read
  const std::uint64_t second = fm.hex_viewer->generation;
  EXPECT_EQ(second, first + 1);

  answer(first, app::hex::HexBytes{"old", true});
  EXPECT_TRUE(std::holds_alternative<content::Reading>(fm.hex_viewer->content));

  answer(second, app::hex::HexBytes{"0123456789", true});
  const auto* dump = std::get_if<content::Loaded>(&fm.hex_viewer->content);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->bytes, "0123456789");
  EXPECT_TRUE(dump->complete);

  (void)open(Side::Left);
  answer(fm.hex_viewer->generation, std::unexpected(std::string("Could not read the file: gone")));
  const auto* failed = std::get_if<content::Failed>(&fm.hex_viewer->content);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->text, "Could not read the file: gone");

  // Closed, then opened again: the read of the earlier opening still is not this one's.
  const std::uint64_t before_close = fm.hex_viewer->generation;
  fm.hex_viewer.reset();
  answer(before_close, app::hex::HexBytes{"late", true});
  EXPECT_FALSE(fm.hex_viewer.has_value());
  (void)open(Side::Left);
  answer(before_close, app::hex::HexBytes{"late", true});
  EXPECT_TRUE(std::holds_alternative<content::Reading>(fm.hex_viewer->content));
}

TEST_F(HexViewerState, ScrollReportsKeepTheOffsetInsideTheDump) {
  struct Case {
    const char* what;
    app::hex::Scrolled report;
    float offset;
  };
  const Case cases[] = {
      {"absolute", {std::nullopt, 300, 2000, 500}, 300},
      {"absolute past the end", {std::nullopt, 1800, 2000, 500}, 1500},
      {"absolute with a short dump", {std::nullopt, 40, 300, 500}, 0},
      {"relative", {0.5f, 0, 2000, 500}, 750},
      {"relative with a short dump", {1.0f, 0, 300, 500}, 0},
  };
  loaded(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)send(m::OpenHexViewer{c.report});
    EXPECT_FLOAT_EQ(fm.hex_viewer->scroll_offset, c.offset);
  }
  fm.hex_viewer.reset();
  (void)send(m::OpenHexViewer{app::hex::Scrolled{std::nullopt, 300, 2000, 500}});
  EXPECT_FALSE(fm.hex_viewer.has_value());
}

TEST_F(HexViewerState, KeysScrollByRowsAndPagesOfTheWindowHeight) {
  // Text size 15: rows of 21. Height 780 gives an area of 540, a page of 25 rows (525); 300
  // gives the least area, 160, and a page of 7 rows (147).
  struct Case {
    const char* what;
    float window_height;
    std::uint64_t bytes;
    float from;
    toolkit::Key key;
    std::optional<float> to;  // none: the key is not the viewer's
  };
  const auto named = [](NamedKey k) { return toolkit::Key::named(k); };
  const float end_16 = float(kSixteenMiB / 16) * 21 - 525;
  const Case cases[] = {
      {"Page Down at 780", 780, kSixteenMiB, 0, named(NamedKey::PageDown), 525},
      {"Page Down at 300", 300, kSixteenMiB, 0, named(NamedKey::PageDown), 147},
      {"Page Up at 300", 300, kSixteenMiB, 1000, named(NamedKey::PageUp), 853},
      {"Page Up near the top", 780, kSixteenMiB, 100, named(NamedKey::PageUp), 0},
      {"Arrow Down", 780, kSixteenMiB, 42, named(NamedKey::ArrowDown), 63},
      {"Arrow Up at the top", 780, kSixteenMiB, 0, named(NamedKey::ArrowUp), 0},
      {"Home", 780, kSixteenMiB, 5000, named(NamedKey::Home), 0},
      {"End of 16 MiB", 780, kSixteenMiB, 0, named(NamedKey::End), end_16},
      {"Page Down stops at the end", 780, kSixteenMiB, end_16 - 10, named(NamedKey::PageDown),
       end_16},
      {"End on 100 bytes with a page of 25 rows", 780, 100, 0, named(NamedKey::End), 0},
      {"End on 1000 bytes at 300", 300, 1000, 0, named(NamedKey::End), 63 * 21 - 147},
      {"Arrow Left", 780, kSixteenMiB, 0, named(NamedKey::ArrowLeft), std::nullopt},
      {"Arrow Right", 780, kSixteenMiB, 0, named(NamedKey::ArrowRight), std::nullopt},
      {"Escape", 780, kSixteenMiB, 0, named(NamedKey::Escape), std::nullopt},
      {"a letter", 780, kSixteenMiB, 0, toolkit::Key::character("j"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fm.window_size = {1100, c.window_height};
    loaded(c.bytes);
    fm.hex_viewer->scroll_offset = c.from;
    auto task = hex::key_scroll(fm, c.key);
    ASSERT_EQ(task.has_value(), c.to.has_value());
    if (!task) continue;
    KeptRunner runner;
    runner.start(std::move(*task));
    ASSERT_EQ(runner.operations.size(), 1u);
    Area area;
    area.at = {30, c.from};
    (void)area.walk(*runner.operations[0].op, hex::kScrollId);
    EXPECT_FLOAT_EQ(area.at.y, *c.to);
    EXPECT_EQ(area.at.x, 30);  // the sideways offset stays
  }
}

TEST_F(HexViewerState, TheOffsetFollowsTheAreasReportNotTheKey) {
  loaded(kSixteenMiB);
  auto press = [&](NamedKey key, Area& area) {
    auto task = hex::key_scroll(fm, toolkit::Key::named(key));
    ASSERT_TRUE(task);
    KeptRunner runner;
    runner.start(std::move(*task));
    ASSERT_EQ(runner.operations.size(), 1u);
    // The offset is unchanged until the area answers.
    EXPECT_FLOAT_EQ(fm.hex_viewer->scroll_offset, area.at.y);
    auto value = area.walk(*runner.operations[0].op, hex::kScrollId);
    ASSERT_TRUE(value);
    runner.operations[0].done(std::move(*value));
    for (auto& message : runner.messages) (void)send(std::move(message));
  };
  Area area;
  area.content = float(kSixteenMiB / 16) * 21;
  press(NamedKey::PageDown, area);
  press(NamedKey::PageDown, area);
  EXPECT_FLOAT_EQ(fm.hex_viewer->scroll_offset, 1050);
  press(NamedKey::End, area);
  EXPECT_FLOAT_EQ(fm.hex_viewer->scroll_offset, area.content - 525);
}

TEST_F(HexViewerState, KeysScrollOnlyALoadedDump) {
  EXPECT_FALSE(hex::key_scroll(fm, toolkit::Key::named(NamedKey::PageDown)));
  for (app::HexViewer::Content c : {app::HexViewer::Content{content::Reading{}},
                                    app::HexViewer::Content{content::Failed{"no"}}}) {
    fm.hex_viewer = app::HexViewer{.content = c};
    EXPECT_FALSE(hex::key_scroll(fm, toolkit::Key::named(NamedKey::PageDown)));
  }
}

}  // namespace hex_viewer_test
