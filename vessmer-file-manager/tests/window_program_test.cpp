// The File Manager's own window as a program: which side a change report shows again, and the
// window's close request ending the loop when nothing is running, under a test host, and which
// updates leave the view standing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/tests/temp_folder.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-file-manager/src/window/program.hpp"

namespace {

using Paths = std::vector<std::string>;
using Renames = std::vector<std::pair<std::string, std::string>>;
// The two defaulted lists let a case name just the kinds of change it is about; an empty list
// stands for no change of that kind.
approval::FileChanges changes(Paths created, Paths removed, Paths changed = {},
                              Renames renames = {}) {
  approval::FileChanges c;
  c.created = std::move(created);
  c.removed = std::move(removed);
  c.changed = std::move(changed);
  c.renames = std::move(renames);
  return c;
}

// One change report with the answer shows_change must give for each side; what is printed when a
// check fails, to tell the cases apart.
struct ChangeCase {
  const char* what;
  approval::FileChanges changes;
  bool left;  // /data/left is shown there, /data/left-b on the right
  bool right;
};

TEST(WindowProgram, ChangeReportsRefreshTheSidesThatShowThem) {
  app::FileManager fm;
  // The left path is a plain string prefix of the right one, so a comparison that ignored where a
  // folder name ends would take /data/left-b/x for something inside /data/left.
  fm.left.location.id = {provider::ProviderId{"local"}, "/data/left"};
  fm.right.location.id = {provider::ProviderId{"local"}, "/data/left-b"};
  // The cases also fix the limits of a match: a change deeper down counts, the removal of the
  // shown folder itself counts, and a change beside it in /data does not. A rename counts for the
  // side it leaves as well as for the side it reaches.
  const std::vector<ChangeCase> cases = {
      {"a file made in the left folder", changes({"/data/left/new.prg"}, {}), true, false},
      {"a file in a folder below the left one", changes({}, {}, {"/data/left/sub/x.asm"}), true,
       false},
      {"a name sharing the left folder's start", changes({}, {"/data/left-b/x"}), false, true},
      {"a rename from one side to the other",
       changes({}, {}, {}, {{"/data/left/a", "/data/left-b/a"}}), true, true},
      {"the shown folder itself removed", changes({}, {"/data/left"}), true, false},
      {"somewhere else", changes({"/data/other/x"}, {"/data/x"}), false, false},
  };
  // Both sides are asked about each report, so a refresh too many fails as surely as a missing
  // one.
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(fm_window::shows_change(fm, app::Side::Left, c.changes), c.left) << c.what;
    EXPECT_EQ(fm_window::shows_change(fm, app::Side::Right, c.changes), c.right) << c.what;
  }
  // A side that shows a device's folder is never a host folder.
  fm.left.location.id = {provider::ProviderId{"ultimate"}, "/data/left"};
  // Path and report are those of the first case, which gave true for this side, so the provider id
  // alone turns the answer to false.
  EXPECT_FALSE(fm_window::shows_change(fm, app::Side::Left, changes({"/data/left/new.prg"}, {})));
}

TEST(WindowProgram, OnlyAReleaseThatEndsNothingKeepsTheView) {
  using toolkit::MouseButton;
  // Wraps a mouse event in the layers that update expects, so the cases below differ just in the
  // event and in the state before it.
  const auto mouse = [](toolkit::MouseEvent m) {
    return fm_window::Message{fm_window::Input{toolkit::Event{std::move(m)}, false}};
  };
  // before prepares a fresh state ahead of the update; kept is what the first view_kept call after
  // the update must return.
  struct Case {
    const char* what;
    std::function<void(app::FileManager&)> before;
    fm_window::Message message;
    bool kept;
  };
  // The first case is the one that keeps the view. The next two send the same release after
  // changing one thing in the state, and the last two change the message instead.
  const std::vector<Case> cases = {
      {"a left release", [](app::FileManager&) {},
       mouse(toolkit::mouse::ButtonReleased{MouseButton::Left}), true},
      {"a left release ending a column drag", [](app::FileManager& fm) { fm.column_drag = 1; },
       mouse(toolkit::mouse::ButtonReleased{MouseButton::Left}), false},
      {"a left release in a window whose size changed",
       [](app::FileManager& fm) {
         fm.window_size = {900, 700};
       },
       mouse(toolkit::mouse::ButtonReleased{MouseButton::Left}), false},
      {"a press", [](app::FileManager&) {}, mouse(toolkit::mouse::ButtonPressed{MouseButton::Left}),
       false},
      {"a message of the File Manager's own", [](app::FileManager&) {},
       fm_window::Message{
           app::FileManagerMessage{app::message::ToggleHiddenFiles{app::Side::Left}}},
       false},
  };
  for (const Case& c : cases) {
    // A new state for each case, so that a drag or a window size set by one cannot reach the next.
    fm_window::State state;
    c.before(state.fm);
    // The returned value is dropped: the test looks at what update does to the state and runs no
    // follow-up work.
    static_cast<void>(fm_window::update(state, c.message));
    EXPECT_EQ(fm_window::view_kept(state), c.kept) << c.what;
    // Asking again without another update must give false, so the first call uses the answer up
    // and a caller has to hold on to it.
    EXPECT_FALSE(fm_window::view_kept(state)) << c.what << ": told once";
    // For the case that starts with column_drag at 1, this shows that the release really ended the
    // drag; in the others no drag may have begun.
    EXPECT_EQ(state.fm.column_drag, app::kNoColumnDrag) << c.what;
  }
}

TEST(WindowProgram, ACloseRequestWithNothingRunningEndsTheLoop) {
  auto home = platform::files::make_private_folder("fm-window-home");
  // Stops the test here on failure, since home is dereferenced from the next line on.
  ASSERT_TRUE(home.has_value());
  ::setenv("HOME", home->c_str(), 1);
  {
    // Application, host and runtime live in an inner scope, so they are destroyed before the
    // folder they were started on is removed.
    fm_window::Application application(
        [&] { return fm_window::boot({.left = *home, .right = std::nullopt}); }, fm_window::update,
        fm_window::view, fm_window::subscription);
    toolkit::TestHost host;
    toolkit::FixedCellMeasurer cells;
    toolkit::Runtime rt{application, host, cells, fm_window::kWindowSize};
    // The host gets its runtime before boot, so it is connected by the time the first work is
    // done.
    host.attach(rt);
    rt.boot();
    const app::FileManager& fm = application.state().fm;
    EXPECT_EQ(fm.surface, app::SurfaceKind::OwnWindow);
    EXPECT_EQ(fm.left.location.id.opaque, *home);
    EXPECT_FALSE(fm.approval) << "no host is asked for approvals";
    // Checked before the request is sent, so that an exit seen afterwards can be put down to it.
    EXPECT_FALSE(host.exited);
    rt.dispatch(toolkit::WindowEvent{toolkit::window::CloseRequested{}});
    EXPECT_TRUE(host.exited || rt.exit_requested());
  }
  (void)platform::files::remove_tree(*home);
}

// A folder given that cannot be shown is named in a notice with the reason and the folder
// shown instead; the right side that only repeated the left one's folder does not say it again.
TEST(WindowProgram, AStartFolderThatCannotBeShownIsNamedBeforeTheFallBack) {
  auto home = platform::files::make_private_folder("fm-window-home");
  ASSERT_TRUE(home.has_value());
  ::setenv("HOME", home->c_str(), 1);
  // A file that exists but is no folder, to get a different reason in the notice than the missing
  // path gives.
  platform::testing::write_text(*home + "/notes.txt", "x");
  const std::string missing = *home + "/gone";
  const std::string shown = " Showing '" + *home + "' instead.";
  // Each case pairs the start folders with the exact notices, in order. In the third, both sides
  // fail for different paths, so two notices are due, left first; the line break in the right name
  // must come out replaced, which keeps the notice on one line.
  const struct {
    fm_window::StartFolders folders;
    std::vector<std::string> notices;
  } cases[] = {
      {{missing, std::nullopt},
       {"Could not open '" + missing + "': cannot read " + missing +
        ": No such file or directory." + shown}},
      {{*home, missing},
       {"Could not open '" + missing + "': cannot read " + missing +
        ": No such file or directory." + shown}},
      {{*home + "/notes.txt", *home + "/two\nlines"},
       {"Could not open '" + *home + "/notes.txt': Not a directory: " + *home + "/notes.txt." +
            shown,
        "Could not open '" + *home + "/two\xef\xbf\xbdlines': cannot read " + *home +
            "/two\xef\xbf\xbdlines: No such file or directory." + shown}},
      {{*home, std::nullopt}, {}},
  };
  for (const auto& c : cases) {
    // boot is called directly, without a runtime, so the notices and folders checked are those
    // present in the state it returns.
    auto [state, task] = fm_window::boot(c.folders);
    std::vector<std::string> notices;
    for (const app::Notice& notice : state.fm.notices) {
      notices.push_back(notice.text);
      EXPECT_EQ(notice.level, 2) << notice.text;
    }
    // Comparing whole lists also catches a repeated notice, and the last case demands none at all.
    // Reading folders.left is allowed because each case sets it.
    EXPECT_EQ(notices, c.notices) << *c.folders.left;
    // A missing path or the text file falls back to home; otherwise the left side shows the folder
    // it was given.
    EXPECT_EQ(
        state.fm.left.location.id.opaque,
        c.folders.left == missing || c.folders.left->ends_with(".txt") ? *home : *c.folders.left);
    EXPECT_EQ(state.fm.right.location.id.opaque, *home);
  }
  (void)platform::files::remove_tree(*home);
}

}  // namespace
