// The sidebar drawn in the workbench window over a project folder on disk: the rows and their
// tints, a long name scrolling the list sideways, a drag over a folder, the name field for a
// rename and for a new entry with its refusal, the Explorer's action bar and PINNED list, the
// keys a focused tree takes, the tab strip's wheel and the split handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/sidebar/sidebar_tabs.hpp"
#include "tollix/src/app/sidebar/sidebar_view.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/catalog/doc_entry.hpp"
#include "tollix/src/manual/manual.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/kept_views.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/windowed_column.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace sidebar_view_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using namespace std::chrono_literals;
using tollix_app::WorkbenchMessage;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;

// Used both for the screen and for the resize message, so the workbench reckons with the size that
// is really laid out.
constexpr toolkit::Size kWindow{1024, 768};
constexpr float kIndent = 12;  // a row deeper by one level
// Far wider than the sidebar, and as a file it is listed after the src folder but before
// zlast.asm.
constexpr const char* kLongName =
    "a_very_long_file_name_that_runs_far_past_the_right_edge_of_the_sidebar.asm";

// A channel of a colour as the painted image holds it.
int channel(float value) {
  // Adding a half turns the cast's truncation into rounding: 0.1 gives 25.5, then 26.
  return static_cast<int>(value * 255.0f + 0.5f);
}

// The theme colour `tint` at `alpha` over `under`, as painted.
QColor over(theme::Color under, theme::Color tint, float alpha) {
  // Blends each channel separately. A channel of 1 under a tint of 0 at alpha 0.25 gives 0.75,
  // painted as 191.
  const auto mix = [&](float a, float b) { return channel(a * (1 - alpha) + b * alpha); };
  return QColor(mix(under.r, tint.r), mix(under.g, tint.g), mix(under.b, tint.b));
}

::testing::AssertionResult near(QColor seen, QColor wanted) {
  const auto off = [](int a, int b) { return a > b ? a - b : b - a; };
  // Three steps of difference are allowed in each channel, to absorb rounding in the painting: 100
  // against 103 passes, 100 against 104 does not.
  if (off(seen.red(), wanted.red()) <= 3 && off(seen.green(), wanted.green()) <= 3 &&
      off(seen.blue(), wanted.blue()) <= 3)
    return ::testing::AssertionSuccess();
  // Both colours are named in the failure, so a wrong tint can be told from a missing one.
  return ::testing::AssertionFailure()
         << "painted " << seen.name().toStdString() << ", wanted " << wanted.name().toStdString();
}

// game/ holds src/ (inner/deep.asm, main.asm), the long name and zlast.asm; assets/ is attached
// by some tests. The Explorer lists the project folder expanded.
class SidebarView : public tollix_test::WorkbenchTest {
 protected:
  // The order matters: the GUI must exist before boot measures text, and the base set-up gives the
  // home folder. The files are written before the Explorer lists them, since a listing shows the
  // disk as it was when made.
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
    // Replaces the workbench the base fixture made; only the first part of boot's result is kept.
    wb_.emplace(tollix_app::boot({"tollix"}).first);  // measured as the window measures
    escape_first_start_chooser();
    game_ = home_ / "game";
    fs::create_directories(game_ / "src" / "inner");
    std::ofstream(game_ / "src" / "inner" / "deep.asm") << "rts\n";
    std::ofstream(game_ / "src" / "main.asm") << "rts\n";
    std::ofstream(game_ / kLongName) << "rts\n";
    std::ofstream(game_ / "zlast.asm") << "rts\n";
    tollix_test::set_acme_project(wb(), game_);
    resize();
    explorer({game_});
  }

  void resize() {
    deliver(
        {message::Event{toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}});
  }
  // Makes a new tree each time, so folders opened and rows selected before are forgotten. Tests
  // call it again after they add files.
  void explorer(std::vector<fs::path> roots) {
    wb().explorer_tree = sidebar::files_model(std::move(roots));
  }
  void expand(const fs::path& folder) {
    tree_list::expand_path(*wb().explorer_tree, folder.native());
  }
  // Sets the selection directly, without a message, so nothing else reacts to it. The first row
  // with the label wins, and the row must already be listed: expand its folder first.
  void select(std::string_view label) {
    const auto& rows = wb().explorer_tree->rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].label == label) {
        wb().explorer_tree->selected = i;
        return;
      }
    }
    // The failure does not end the test, and the old selection stays, so later failures may only
    // follow from this one.
    ADD_FAILURE() << label << " is not listed";
  }
  std::string selected_label() const {
    const auto& tree = *wb_->explorer_tree;
    // A tree without rows still has a selected index, so the bound is checked and an empty tree
    // answers "".
    return tree.selected < tree.rows.size() ? tree.rows[tree.selected].label : "";
  }

  // Each message through the update, and what its task yields after it.
  void deliver(std::vector<WorkbenchMessage> messages) {
    // The list grows while it is walked, so it is indexed and its size read again each round. At
    // most 50 messages are handled, which ends a chain in which every message yields another.
    for (std::size_t i = 0; i < messages.size() && i < 50; ++i) {
      // The task is run to its messages before the next one is handled, so each message sees the
      // state its predecessors left.
      std::vector<WorkbenchMessage> next = runner_.run(tollix_app::update(wb(), messages[i]));
      // The whole batch goes to feed before the loop below moves messages out of it. Those for the
      // editor are not queued, so the update does not get them from here.
      feed(next);
      for (auto& m : next)
        if (!std::holds_alternative<message::Editor>(m)) messages.push_back(std::move(m));
    }
  }

  // The window as it stands, laid out afresh.
  Screen& draw() {
    // The widget's address is taken before the view is moved into the screen. Each draw replaces
    // the tree, so pointers found through root_ must be looked up again after every draw.
    auto view = tollix_app::view(wb());
    root_ = &view.widget();
    // Only the first call makes a screen. Later ones rebuild it, which keeps the pointer where it
    // was, so a hover tint can be checked after a redraw.
    if (!screen_) {
      screen_.emplace(std::move(view), kWindow);
    } else {
      screen_->rebuild(std::move(view));
    }
    return *screen_;
  }
  toolkit::Rect text_at(std::string_view text) {
    auto found = screen_->find_text(text);
    // A missing text is reported but gives an empty rectangle, so the caller carries on with
    // zeros.
    EXPECT_TRUE(found) << text << " is not drawn";
    return found.value_or(toolkit::Rect{});
  }
  // The row's own colour, right of its label inside the sidebar.
  QColor row_colour(std::string_view label) {
    // Samples one pixel, 20 in from the sidebar's right edge and at the label's mid-height: x is
    // 220 at a width of 240. The long name would run under that point, so it suits short labels
    // only.
    const toolkit::Rect at = text_at(label);
    return screen_->image().pixelColor(static_cast<int>(wb().sidebar_width) - 20,
                                       static_cast<int>(at.y + at.height / 2));
  }
  QColor selected_tint() const {
    // The selected row is tinted more strongly while the sidebar has the keyboard, so a test must
    // set the focus before it compares colours.
    return over(wb_->theme.surface, wb_->theme.accent, wb_->sidebar_has_keyboard ? 0.18f : 0.12f);
  }
  std::vector<sidebar_test::TippedButton> buttons(std::string_view tip) {
    // Buttons are found by their tooltip, in the order of the widget tree, with the bounds they
    // have in the last draw.
    return sidebar_test::tipped_buttons(*root_, screen_->ui().root_node(), tip);
  }
  // For tips that must occur exactly once. The PINNED list repeats its tips on every entry, so
  // tests of it use buttons and pick one.
  sidebar_test::TippedButton button(std::string_view tip) {
    auto all = buttons(tip);
    EXPECT_EQ(all.size(), 1u) << tip;
    return all.empty() ? sidebar_test::TippedButton{} : all.front();
  }
  const toolkit::TextInputWidget* name_field() {
    // Takes the first text input of the whole window, or null if there is none, so it means the
    // name field only while no other input comes before it.
    return sidebar_test::first_of<toolkit::TextInputWidget>(*root_);
  }

  fs::path game_;
  std::optional<Screen> screen_;
  // Null until the first draw, and it points into the view drawn last.
  toolkit::Widget* root_ = nullptr;
};

TEST_F(SidebarView, ALongNameScrollsTheListSidewaysInsteadOfBeingCut) {
  draw();
  const toolkit::Rect before = text_at(kLongName);
  // The label's layout passes the sidebar's edge; it is the list around it that clips what is
  // painted.
  EXPECT_GT(before.x + before.width, wb().sidebar_width) << "the label is laid out whole";
  // The 6 taken off is the list's left edge, which is part of the label's window position but not
  // of the rows' width.
  EXPECT_GE(sidebar::rows_width(wb(), *wb().explorer_tree), before.x + before.width - 6)
      << "the rows are as wide as the longest label";

  // The wheel goes to whatever lies under the pointer, so the pointer must be on a row first.
  screen_->move_to({wb().sidebar_width / 2, before.center().y});
  screen_->wheel(toolkit::ScrollDelta{toolkit::ScrollDelta::Unit::Pixels, -200, 0});
  const toolkit::Rect after = text_at(kLongName);
  // The full 200 pixels are expected, so the rows must overflow the sidebar by at least that much.
  EXPECT_FLOAT_EQ(after.x, before.x - 200) << "the list moved sideways";
  EXPECT_FLOAT_EQ(after.y, before.y);
  for (const auto& m : screen_->messages())
    EXPECT_FALSE(std::holds_alternative<message::ScrollSidebarTabs>(m)) << "the tab strip's wheel";
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-long-name-scrolled.png");
}

// A project folder that itself holds 100,000 files: the list builds the rows on show and a few
// more, yet it is as long and as wide as every row, the longest name listed last, and scrolled
// to its end it draws that name.
TEST_F(SidebarView, AHundredThousandEntriesBuildOnlyTheRowsOnShow) {
  constexpr std::size_t kEntries = 100000;
  const fs::path big = home_ / "big";
  fs::create_directories(big);
  // The numbers run from 100000 to 199999, all six digits long, so sorting by name is sorting by
  // number and game-100000.prg comes first.
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string name = (big / ("game-" + std::to_string(100000 + i) + ".prg")).string();
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  // "zz-" sorts after "game-", and 3 + 100 + 4 characters make it the longest name by far. It is
  // last and widest at once, so a width taken from the built rows alone would be too small.
  const std::string last = "zz-" + std::string(100, 'x') + ".prg";
  std::ofstream(big / last) << "rts\n";
  explorer({big});
  const tree_list::TreeList& tree = *wb().explorer_tree;
  // The two extra rows are the root itself and the long name.
  ASSERT_EQ(tree.rows.size(), kEntries + 2);
  draw();

  // Counts in two ways, the label widgets and the range the column says it built, so a row can
  // count twice. The limit of 200 leaves room for that and still fails if the whole list is built.
  std::size_t built = 0;
  std::optional<toolkit::Rect> column;
  sidebar_test::walk(*root_, &screen_->ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       if (auto* t = dynamic_cast<toolkit::TextWidget*>(&w))
                         built += t->content.starts_with("game-");
                       if (auto* rows = dynamic_cast<toolkit::WindowedColumnWidget*>(&w)) {
                         // The range's second end is exclusive, so the difference is the number of
                         // rows.
                         built += rows->built_range().second - rows->built_range().first;
                         column = bounds;
                       }
                     });
  EXPECT_LT(built, 200u) << "rows built for a list that shows about forty";
  text_at("game-100000.prg");
  ASSERT_TRUE(column);
  // The column claims the height of all 100,002 rows plus 8 pixels, although few of them exist as
  // widgets; the scroll range depends on that height.
  EXPECT_NEAR(column->height, 8 + static_cast<float>(kEntries + 2) * wb().line_height, 1)
      << "the list scrolls the length of every row";
  // The longest name has 107 characters, so the width must reach one indent plus 107 cells.
  EXPECT_GE(sidebar::rows_width(wb(), tree),
            kIndent + wb().cell_width * static_cast<float>(last.size()))
      << "as wide as the longest name, which is not built";

  screen_->move_to({wb().sidebar_width / 2, 400});
  // Far more than the list is long, so the scrolling has to stop at the end and not run past it
  // into empty space.
  screen_->wheel(toolkit::ScrollDelta{toolkit::ScrollDelta::Unit::Pixels, 0, -1e8f});
  const toolkit::Rect end = text_at(last);
  // Being found is not enough: the last row must also lie inside the window.
  EXPECT_GT(end.y, 0);
  EXPECT_LT(end.y + end.height, kWindow.height);
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-hundred-thousand-end.png");
}

// Each step is drawn, acted on, delivered and drawn again: the widgets only send messages, the
// update changes the drag, and the next draw shows it.
TEST_F(SidebarView, ADragOverAFolderTintsItWhileTheDraggedRowKeepsItsTint) {
  expand(game_ / "src");
  draw();
  screen_->move_to(text_at("main.asm").center());
  screen_->press();
  deliver(screen_->messages());
  // The press alone starts the drag's record; there is no target until the pointer moves over a
  // folder.
  ASSERT_TRUE(wb().explorer_drag);
  EXPECT_EQ(wb().explorer_drag->source, game_ / "src" / "main.asm");

  // Redrawn so that the rows under the pointer are made with the drag already under way.
  draw();
  screen_->move_to(text_at("inner").center());
  deliver(screen_->messages());
  ASSERT_TRUE(wb().explorer_drag->drop_target);
  EXPECT_EQ(*wb().explorer_drag->drop_target, game_ / "src" / "inner");

  draw();
  // The row is hovered as well, and the drop tint of 0.3 in the second accent must win over the
  // hover's 0.1.
  EXPECT_TRUE(near(row_colour("inner"), over(wb().theme.surface, wb().theme.accent_2, 0.3f)))
      << "the drop target, also the hovered row";
  EXPECT_TRUE(near(row_colour("main.asm"), selected_tint())) << "the dragged row";
  // A row that is neither hovered, selected nor a target shows the bare surface, which proves that
  // the tints above are not the list's background.
  EXPECT_TRUE(near(row_colour("zlast.asm"),
                   QColor(channel(wb().theme.surface.r), channel(wb().theme.surface.g),
                          channel(wb().theme.surface.b))));
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-drag-over-folder.png");

  // Over a row that cannot take it the folder's tint goes and the hover's shows.
  screen_->move_to(text_at("zlast.asm").center());
  deliver(screen_->messages());
  EXPECT_FALSE(wb().explorer_drag->drop_target);
  draw();
  EXPECT_TRUE(near(row_colour("zlast.asm"), over(wb().theme.surface, wb().theme.accent, 0.1f)));
  EXPECT_TRUE(
      near(row_colour("inner"), QColor(channel(wb().theme.surface.r), channel(wb().theme.surface.g),
                                       channel(wb().theme.surface.b))));
}

// The field stands where its entry's row stood for a rename, and one level deeper directly
// under the folder for a new entry.
TEST_F(SidebarView, TheNameFieldTakesItsRowsPlaceOrStandsOneLevelDeeper) {
  expand(game_ / "src");
  struct Case {
    const char* what;
    WorkbenchMessage opens;
    const char* placeholder;
    float indent;    // from the list's left edge
    bool row_stays;  // the selected folder's own row
  };
  // The src row is at depth 1, so a rename's field stands at one indent, 12. A new entry belongs
  // inside src, at depth 2, which gives 24.
  const Case cases[] = {
      {"a rename", message::RenameExplorerEntry{}, "New file name", 12, false},
      {"a new file", message::NewExplorerFile{}, "New file name", 24, true},
      {"a new folder", message::NewExplorerFolder{}, "New folder name", 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The field left by the previous case would otherwise still be open, and the rows measured
    // next would not be the undisturbed ones.
    wb().explorer_edit.reset();
    select("src");
    draw();
    // Positions are taken before the field opens, to be compared with those after it.
    const toolkit::Rect src = text_at("src");
    const toolkit::Rect inner = text_at("inner");
    deliver({c.opens});
    ASSERT_TRUE(wb().explorer_edit);
    draw();
    const toolkit::TextInputWidget* field = name_field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder, c.placeholder);
    const auto at = screen_->find("tollix-tree-edit");
    ASSERT_TRUE(at);
    // The list begins at 6, so the field is at 18 for a rename and at 30 for a new entry.
    EXPECT_FLOAT_EQ(at->x, 6 + c.indent);
    // The field's own value is not a text widget, so "src" is missing from the tree exactly when
    // the field has replaced the row's label.
    EXPECT_EQ(sidebar_test::text_named(*root_, "src") != nullptr, c.row_stays);
    if (c.row_stays) {
      // Up to one line of difference is allowed, since the field need not start exactly at the
      // row's lower edge.
      EXPECT_NEAR(at->y, src.y + src.height, wb().line_height) << "directly under the folder";
      EXPECT_GT(text_at("inner").y, inner.y) << "the folder's rows make room";
      // The case's name becomes part of the image's file name, so "a new file" is saved as
      // a-new-file.
      std::string name = c.what;
      std::replace(name.begin(), name.end(), ' ', '-');
      zqm_ui::testing::save_shot(screen_->image(), "sidebar-name-field-" + name + ".png");
    } else {
      EXPECT_EQ(field->value, "src") << "a rename starts from the name";
      // Together these two lines say that the field overlaps the old row: it starts above the next
      // row and reaches below the top of src.
      EXPECT_LT(at->y, inner.y);
      EXPECT_GE(at->y + at->height, src.y);
      EXPECT_NEAR(text_at("inner").y, inner.y, 1) << "the rows below stay where they were";
      zqm_ui::testing::save_shot(screen_->image(), "sidebar-name-field-rename.png");
    }
  }
}

// The field takes every key while it is open, so the menu's New File, New Folder and Rename
// bring the Explorer into view when another tab, or no sidebar, is showing.
TEST_F(SidebarView, ANameFieldOpenedElsewhereBringsTheExplorerIntoView) {
  struct Case {
    const char* what;
    bool sidebar_visible;
    tollix_app::SidebarPanel panel;
    WorkbenchMessage opens;
  };
  const Case cases[] = {
      {"New File over the Docs", true, tollix_app::SidebarPanel::Docs, message::NewExplorerFile{}},
      {"New Folder without a sidebar", false, tollix_app::SidebarPanel::Explorer,
       message::NewExplorerFolder{}},
      {"Rename without a sidebar", false, tollix_app::SidebarPanel::Explorer,
       message::RenameExplorerEntry{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed before the panel is changed, so that the field checked below is the one this case
    // opened.
    wb().explorer_edit.reset();
    select("zlast.asm");
    // Set directly and not by messages, so the only thing that can bring the Explorer back is the
    // message delivered next.
    wb().sidebar_visible = c.sidebar_visible;
    wb().sidebar_panel = c.panel;
    deliver({c.opens});
    ASSERT_TRUE(wb().explorer_edit);
    EXPECT_TRUE(wb().sidebar_visible);
    EXPECT_EQ(wb().sidebar_panel, tollix_app::SidebarPanel::Explorer);
    draw();
    // The state alone could be right while the field is not drawn, so it is looked for in the
    // window too.
    EXPECT_TRUE(screen_->find("tollix-tree-edit"));
  }
}

TEST_F(SidebarView, ARefusedNameShowsItsErrorUntilTheNextKeystroke) {
  select("src");
  // The three messages run in order through one workbench: the field opens, takes the name "..",
  // and the submit refuses it and leaves the field open.
  deliver(
      {message::NewExplorerFile{}, message::NamePromptEdited{".."}, message::SubmitNamePrompt{}});
  ASSERT_TRUE(wb().explorer_edit);
  ASSERT_TRUE(wb().explorer_edit->error);
  // Copied, because the edit loses its error later and the text is still needed to look for it.
  const std::string error = *wb().explorer_edit->error;
  draw();
  const toolkit::Rect shown = text_at(error);
  const auto field = screen_->find("tollix-tree-edit");
  ASSERT_TRUE(field);
  EXPECT_GE(shown.y, field->y + field->height) << "under the field";
  EXPECT_FLOAT_EQ(shown.x, field->x) << "at the field's indent";
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-name-field-refused.png");

  // Enter with the name unchanged keeps the error; one typed character removes it.
  deliver({message::SubmitNamePrompt{}});
  draw();
  EXPECT_TRUE(screen_->find_text(error));
  // Typed keys go to the focused field, so it is clicked first; what the click sent is then
  // dropped, which leaves only the typing to deliver.
  ASSERT_TRUE(screen_->click_id("tollix-tree-edit"));
  screen_->take_messages();
  screen_->type("x");
  deliver(screen_->messages());
  ASSERT_TRUE(wb().explorer_edit);
  // The character lands after the refused name, so the user's text was kept and not cleared by the
  // refusal.
  EXPECT_EQ(wb().explorer_edit->name, "..x");
  draw();
  EXPECT_FALSE(screen_->find_text(error));
}

// Which actions a selection enables, and how the pin action reads on a pinned row.
TEST_F(SidebarView, TheActionBarFollowsTheSelectedRow) {
  const fs::path assets = home_ / "assets";
  fs::create_directories(assets);
  // Being in the manifest's folders is what makes assets an attached folder that can be removed;
  // listing it as a root only shows it.
  wb().project->manifest.folders = {assets};
  explorer({game_, assets});
  deliver(
      {message::Event{toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}});
  wb().sidebar_has_keyboard = true;
  deliver({message::TogglePin{}});  // the project folder, selected: pinned by the key
  select("zlast.asm");
  deliver({message::TogglePin{}});
  // Both the project folder and zlast.asm are pinned, the first by way of the keyboard focus.
  ASSERT_EQ(wb().bookmarks.entries.size(), 2u);

  struct Case {
    const char* row;
    bool row_actions;  // Rename, Delete and the pin
    const char* pin_tip;
    bool detach;
  };
  // The game row is pinned already, yet its button still reads "Pin to this project" and stays
  // disabled: for a root the button does not follow the pin. Only the attached root can be
  // detached.
  const Case cases[] = {
      {"game", false, "Pin to this project", false},
      {"assets", false, "Pin to this project", true},
      {"main.asm", true, "Pin to this project", false},
      {"zlast.asm", true, "Unpin", false},
  };
  expand(game_ / "src");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    select(c.row);
    draw();
    // These four do not depend on the row, so they must be enabled in every case. A button without
    // on_press is a disabled one.
    for (const char* tip : {"New File", "New Folder", "Refresh", "Add Folder to Explorer"})
      EXPECT_TRUE(button(tip).button->on_press.has_value()) << tip;
    for (const char* tip : {"Rename", "Delete"})
      EXPECT_EQ(button(tip).button->on_press.has_value(), c.row_actions) << tip;
    EXPECT_EQ(button(c.pin_tip).button->on_press.has_value(), c.row_actions);
    EXPECT_EQ(button("Remove Folder from Explorer").button->on_press.has_value(), c.detach);
  }
  select("zlast.asm");
  draw();
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-explorer-pinned.png");
}

// The action bar is kept while its buttons stay as they are: after each change of what they
// show, the window drawn over the kept bar is the window drawn afresh.
TEST_F(SidebarView, TheKeptActionBarFollowsEveryChangeItShows) {
  const fs::path assets = home_ / "assets";
  fs::create_directories(assets);
  wb().project->manifest.folders = {assets};
  explorer({game_, assets});
  // The first draw gives the screen a bar to keep; without it the first change would be compared
  // with a bar that is new anyway.
  draw();
  // The changes build on one another: the pin goes to the file the first one selected, and the
  // theme and text size are changed while assets is selected.
  const tollix_test::ViewChange changes[] = {
      {"a file is selected", [&] { select("zlast.asm"); }},
      {"it is pinned", [&] { deliver({message::TogglePin{}}); }},
      {"an attached folder is selected", [&] { select("assets"); }},
      {"the theme", [&] { wb().theme = theme::builtin_themes().back(); }},
      {"the text size", [&] { wb().text_size = 19; }},
  };
  // One picture comes from the screen that is rebuilt each time, the other from a new screen over
  // the same workbench. A part kept too long shows as a difference between them.
  tollix_test::expect_kept_parts_follow(
      changes, [&] { return draw().image(); },
      [&] { return Screen(tollix_app::view(wb()), kWindow).image(); }, false);
}

// The panel tabs are kept while the panel shown, the theme and the scale stay: after each
// change of them the kept strip draws as a fresh one, and the change shows.
TEST_F(SidebarView, TheKeptPanelTabsFollowEveryChangeTheyShow) {
  // The message carries the panel as a number: 0 is the Explorer, 1 the Docs and 2 the Outline.
  const auto show = [&](tollix_app::SidebarPanel panel) {
    deliver({message::ShowSidebarPanel{static_cast<std::uint8_t>(panel)}});
  };
  // Ends on the Explorer, so the theme and the text size are then changed with that tab shown.
  const tollix_test::ViewChange changes[] = {
      {"Docs", [&] { show(tollix_app::SidebarPanel::Docs); }},
      {"Outline", [&] { show(tollix_app::SidebarPanel::Outline); }},
      {"Explorer", [&] { show(tollix_app::SidebarPanel::Explorer); }},
      {"the theme", [&] { wb().theme = theme::builtin_themes().back(); }},
      {"the text size", [&] { wb().text_size = 19; }},
  };
  tollix_test::expect_kept_parts_follow(
      changes, [&] { return draw().image(); },
      [&] { return Screen(tollix_app::view(wb()), kWindow).image(); });
}

TEST_F(SidebarView, ThePinnedListOpensMovesAndUnpinsItsEntries) {
  // New pins go to the end, so zlast.asm is entry 0 and src entry 1; the tree's own order would
  // have src first.
  for (const char* name : {"zlast.asm", "src"}) {
    select(name);
    deliver({message::TogglePin{}});
  }
  wb().selected_bookmark = 0;
  draw();
  EXPECT_TRUE(text_at("PINNED").y < text_at("game").y) << "above the tree";
  EXPECT_LT(text_at("zlast.asm").y, text_at("src").y) << "in the stored order";
  EXPECT_EQ(buttons("Unpin \u2014 the file stays").size(), 2u);

  // The id stays with the entry while its index changes, so moves are followed by it.
  const std::uint64_t first = wb().bookmarks.entries[0].id;
  const std::vector<WorkbenchMessage> up = [&] {
    screen_->click(buttons("Move up").front().bounds.center());
    // Two presses close together can count as a double click, so a second passes after each.
    screen_->advance(1s);
    return screen_->messages();
  }();
  // The button on the first entry still sends its message; it is the update that turns the move
  // into no change.
  ASSERT_EQ(up.size(), 1u);
  deliver(up);
  EXPECT_EQ(wb().bookmarks.entries[0].id, first) << "the first entry stays first";

  screen_->click(buttons("Move down").front().bounds.center());
  screen_->advance(1s);
  deliver(screen_->messages());
  EXPECT_EQ(wb().bookmarks.entries[1].id, first);
  // The highlight follows its entry from index 0 to 1 and does not stay at the old position.
  EXPECT_EQ(wb().selected_bookmark, 1u);

  // The highlighted last entry unpinned: the highlight moves to the new last one.
  screen_->click(buttons("Unpin \u2014 the file stays").back().bounds.center());
  screen_->advance(1s);
  deliver(screen_->messages());
  ASSERT_EQ(wb().bookmarks.entries.size(), 1u);
  // Index 1 would point past the one entry left, so the highlight must step back to 0.
  EXPECT_EQ(wb().selected_bookmark, 0u);
  EXPECT_TRUE(fs::exists(game_ / "zlast.asm")) << "the file stays";
}

// Keys while the sidebar has the keyboard, over small trees; the selection the tree ends on is
// the row the view tints.
TEST_F(SidebarView, AFocusedTreeTakesItsKeys) {
  struct Case {
    const char* what;
    std::vector<fs::path> expanded;  // besides the project folder
    const char* from;                // "" for a tree without rows
    const char* chord;
    const char* to;
    std::vector<std::string> rows;  // the labels listed after the key
  };
  // The three lists are the whole listing with src and inner open, with src closed, and with only
  // src open. Comparing every label shows that a key opened or closed just its own folder.
  const std::vector<std::string> all = {"game",     "src",     "inner",    "deep.asm",
                                        "main.asm", kLongName, "zlast.asm"};
  const std::vector<std::string> top = {"game", "src", kLongName, "zlast.asm"};
  const std::vector<std::string> src_open = {"game",     "src",     "inner",
                                             "main.asm", kLongName, "zlast.asm"};
  const fs::path src = game_ / "src";
  const fs::path inner = src / "inner";
  // Going left from main.asm must skip deep.asm and inner, which stand between it and src, since
  // the parent is the nearest row above with a smaller depth. Closing src hides inner's rows too,
  // although inner was open.
  const Case cases[] = {
      {"Down on an empty tree", {}, "", "ArrowDown", "", {}},
      {"Up on an empty tree", {}, "", "ArrowUp", "", {}},
      {"Enter on an empty tree", {}, "", "Enter", "", {}},
      {"Right opens a folder and stays on it", {}, "src", "ArrowRight", "src", src_open},
      {"Right on an open folder", {src}, "src", "ArrowRight", "src", src_open},
      {"Right on a file", {}, "zlast.asm", "ArrowRight", "zlast.asm", top},
      {"Left past an open sibling to the folder",
       {src, inner},
       "main.asm",
       "ArrowLeft",
       "src",
       all},
      {"Left closes an open folder", {src, inner}, "src", "ArrowLeft", "src", top},
      {"Left closes the open project folder", {}, "game", "ArrowLeft", "game", {"game"}},
      {"Down into an open folder", {src, inner}, "inner", "ArrowDown", "deep.asm", all},
      {"Down on the last row", {}, "zlast.asm", "ArrowDown", "zlast.asm", top},
      {"Up on the first row", {}, "game", "ArrowUp", "game", top},
      {"Enter toggles a folder", {src}, "src", "Enter", "src", top},
      {"Ctrl leaves the tree to the editor", {}, "src", "Ctrl+ArrowDown", "src", top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so no folder opened by an earlier one stays open. An empty "from"
    // means no roots and so no rows.
    explorer(std::string_view(c.from).empty() ? std::vector<fs::path>{}
                                              : std::vector<fs::path>{game_});
    // The parent stands before its child in each case, so a folder is already listed when it is
    // opened.
    for (const fs::path& folder : c.expanded) expand(folder);
    if (!std::string_view(c.from).empty()) select(c.from);
    wb().sidebar_panel = tollix_app::SidebarPanel::Explorer;
    // The tree takes keys only while the sidebar has the keyboard, and an earlier key may have
    // given it away.
    wb().sidebar_has_keyboard = true;
    deliver(
        {message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord(c.chord)}}}});
    std::vector<std::string> labels;
    for (const auto& row : wb().explorer_tree->rows) labels.push_back(row.label);
    EXPECT_EQ(labels, c.rows);
    EXPECT_EQ(selected_label(), c.to);
    // Closing a folder shortens the list, and the selection must not be left past its end.
    EXPECT_EQ(wb().explorer_tree->selected < labels.size() || labels.empty(), true);
    draw();
    // There is no row whose colour could be sampled, so the empty tree is checked by its text.
    if (labels.empty()) {
      EXPECT_TRUE(screen_->find_text("No files."));
      continue;
    }
    EXPECT_TRUE(near(row_colour(c.to), selected_tint()));
  }
}

TEST_F(SidebarView, EnterOnAFileOpensItAndPPinsEvenARoot) {
  wb().sidebar_has_keyboard = true;
  select("game");
  deliver({message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("P")}}}});
  ASSERT_EQ(wb().bookmarks.entries.size(), 1u) << "the key pins the root the button may not";
  // A pin records whether it stands for a folder, and the root counts as one.
  EXPECT_EQ(wb().bookmarks.entries[0].kind, bookmarks::BookmarkKind::Folder);
  draw();
  EXPECT_TRUE(screen_->find_text("PINNED"));

  select("zlast.asm");
  deliver(
      {message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Enter")}}}});
  // The focus moves at once, before the file has been read; the wait below is for the read alone.
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "the opened file takes the keyboard";
  EXPECT_TRUE(drive_until(
      [&] { return editor_app::focused_document_path(*wb().editor) == game_ / "zlast.asm"; }));
}

TEST_F(SidebarView, TheTabStripTakesTheWheelAndItsArrowsScrollIt) {
  draw();
  struct Case {
    toolkit::ScrollDelta delta;
    float sent;
  };
  // A vertical wheel moves the sideways strip, with the sign turned round: one line down, -1,
  // sends 60, and 25 pixels send -25.
  const Case cases[] = {
      {{toolkit::ScrollDelta::Unit::Lines, 0, -1}, 60},
      {{toolkit::ScrollDelta::Unit::Pixels, 0, 25}, -25},
  };
  for (const Case& c : cases) {
    screen_->move_to(text_at("Docs").center());
    // Drops what the pointer's move sent, so exactly one message from the wheel remains to be
    // counted.
    screen_->take_messages();
    screen_->wheel(c.delta);
    const auto sent = screen_->messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* scroll = std::get_if<message::ScrollSidebarTabs>(&sent[0]);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(scroll->amount, c.sent);
  }
  // An arrow scrolls by a fixed 240 in its own direction. Its message is taken from the end of the
  // list, as other messages may come before it.
  for (const auto& [arrow, amount] : {std::pair{"\u2039", -240.0f}, std::pair{"\u203a", 240.0f}}) {
    ASSERT_TRUE(screen_->click_text(arrow)) << arrow;
    screen_->advance(1s);
    const auto sent = screen_->messages();
    ASSERT_FALSE(sent.empty());
    const auto* scroll = std::get_if<message::ScrollSidebarTabs>(&sent.back());
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(scroll->amount, amount);
  }
  ASSERT_TRUE(screen_->click_text("Outline"));
  deliver(screen_->messages());
  EXPECT_EQ(wb().sidebar_panel, tollix_app::SidebarPanel::Outline);
  draw();
  EXPECT_FALSE(screen_->find_text("main.asm")) << "the Outline's tree shows, not the Explorer's";
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-outline-empty.png");
}

// Keeps the operations a task asks for, to run them on the window laid out after the update.
class KeptOperations final : public toolkit::TaskRunner {
 public:
  // The result callback is ignored, so a task that waits for an operation's answer does not
  // continue.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    kept.push_back(std::move(op));
  }
  // The job runs at once on the calling thread, so when start returns its result has already been
  // passed on.
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}
  // Owned here in the order they were asked for, until the test moves them out.
  std::vector<std::unique_ptr<toolkit::Operation>> kept;
};

// At the sidebar's default width the strip cannot hold its three tabs: the tab shown, by a
// press or by its shortcut, is scrolled whole into view, the strip staying a sideways scroller.
TEST_F(SidebarView, TheShownTabIsScrolledWholeIntoTheStrip) {
  // The test rests on this width; with a wider sidebar all tabs might fit and nothing would need
  // to scroll.
  ASSERT_FLOAT_EQ(wb().sidebar_width, 240);
  // A tab is whole when its visible part is as wide as its layout, give or take half a pixel. A
  // label that is not found counts as not whole.
  const auto whole = [&](std::string_view label) {
    for (const auto& v : screen_->visit())
      if (v.text && *v.text == label) return v.visible.width >= v.bounds.width - 0.5f;
    return false;
  };
  draw();
  ASSERT_FALSE(whole("Outline")) << "the strip is narrower than its tabs";
  // Each case needs the strip to move: Outline at the far end, back to the Explorer, then Outline
  // again by the other message.
  const struct Case {
    const char* label;
    std::uint8_t panel;
    bool toggled;  // by its shortcut's message rather than a press
  } cases[] = {{"Outline", 2, false}, {"Explorer", 0, false}, {"Outline", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeptOperations operations;
    WorkbenchMessage shown = c.toggled ? WorkbenchMessage{message::ToggleSidebarPanel{c.panel}}
                                       : WorkbenchMessage{message::ShowSidebarPanel{c.panel}};
    std::move(tollix_app::update(wb(), std::move(shown))).start(operations, [](std::any) {});
    // The operations need the layout that the update led to, so the window is drawn before they
    // run on it.
    draw();
    for (auto& op : operations.kept) {
      // An operation can end by handing over another, such as one that scrolls by what the first
      // one measured. The loop follows the chain until none is left.
      for (auto walk = std::move(op); walk; walk = walk->finish().chain)
        screen_->ui().operate(*walk);
    }
    // Drawn once more, so the visible widths are read after the scrolling.
    draw();
    EXPECT_TRUE(whole(c.label));
    zqm_ui::testing::save_shot(screen_->image(),
                               std::string("sidebar-tab-") + c.label + "-revealed.png");
  }
}

// The other two tabs draw their own trees: the Docs search's hits under its search row, and
// the headings of the focused document.
TEST_F(SidebarView, TheDocsAndOutlineTabsDrawTheirTrees) {
  deliver({message::ShowSidebarPanel{1}, message::DocsSearchEdited{"   "}});
  draw();
  EXPECT_TRUE(screen_->find("tollix-docs-search")) << "the search row";
  EXPECT_FALSE(screen_->find_text("PINNED"));
  EXPECT_TRUE(screen_->find_text("No reference docs for this target.")) << "no catalogue";

  // The catalogue is put in by hand and no sync is made, so the search message is what builds the
  // tree over it.
  wb().docs_catalogue = docs::share(
      {docs::DocEntry::make("VIC-II", "Sprites",
                            "# Sprites\n\nEight hardware sprites.\n\n## Multiplexing\n\nMore "
                            "sprites by moving them down the screen.\n"),
       docs::DocEntry::make("SID", "Voices", "# Voices\n\nThree voices.\n")});
  deliver({message::DocsSearchEdited{"sprites"}});
  ASSERT_TRUE(wb().docs_tree);
  ASSERT_FALSE(wb().docs_tree->rows.empty());
  draw();
  // Each hit's label must be found in the window, not just in the model.
  for (const auto& row : wb().docs_tree->rows) EXPECT_TRUE(screen_->find_text(row.label));
  EXPECT_FALSE(screen_->find_text("Voices")) << "only what matches";
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-docs-hits.png");
  deliver({message::DocsSearchEdited{"zzqqxx-nothing-matches"}});
  draw();
  EXPECT_TRUE(screen_->find_text("No documentation matches."));

  // The Explorer's tree does not know of the new file, so it is listed again before the file can
  // be selected.
  std::ofstream(game_ / "notes.md") << "# Sprites\n\ntext\n\n## Multiplexer\n";
  explorer({game_});
  select("notes.md");
  deliver({message::ShowSidebarPanel{0}});
  wb().sidebar_has_keyboard = true;
  deliver(
      {message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Enter")}}}});
  // The outline belongs to the focused document, so notes.md has to be open before the tab is
  // switched.
  ASSERT_TRUE(drive_until(
      [&] { return editor_app::focused_document_path(*wb().editor) == game_ / "notes.md"; }));
  deliver({message::Event{
      toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Ctrl+Shift+L")}}}});
  ASSERT_EQ(wb().sidebar_panel, tollix_app::SidebarPanel::Outline);
  // The tree is brought up to date through the update, so every round delivers a tick; waiting
  // alone would not build it.
  ASSERT_TRUE(drive_until([&] {
    deliver({message::Tick{}});
    return wb().outline_tree && !wb().outline_tree->rows.empty();
  }));
  draw();
  EXPECT_TRUE(screen_->find_text("Sprites"));
  EXPECT_TRUE(screen_->find_text("Multiplexer"));
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-outline.png");
}

// An Amiga vbcc project with an NDK on disk: the Docs tab lists the target's groups, the NDK's
// closed, and a search hit on one autodoc entry opens that entry in the Docs view.
TEST_F(SidebarView, AnAmigaTargetsDocsFindAnAutodocEntryAndOpenIt) {
  const fs::path ndk = home_ / "NDK3.2";
  fs::create_directories(ndk / "Include_H");
  fs::create_directories(ndk / "Autodocs");
  // The table of contents names only two of the four functions, so the entry found later does not
  // rest on that table being complete.
  std::string exec = "TABLE OF CONTENTS\n\nexec.library/AllocMem\nexec.library/FreeMem\n";
  // Each entry begins with a form feed and a header line, which is how an autodoc file is divided
  // into entries.
  for (const char* name : {"AllocMem", "AvailMem", "FreeMem", "TypeOfMem"}) {
    exec += "\fexec.library/" + std::string(name) + "              exec.library/" + name +
            "\n\n   NAME\n\t" + name + " -- a memory function of exec\n\n   SYNOPSIS\n\t" + name +
            "(memoryBlock, byteSize)\n\t        A1           D0\n\n   SEE ALSO\n\t" +
            "exec/memory.h\n\n";
  }
  std::ofstream(ndk / "Autodocs" / "exec.doc") << exec;
  std::ofstream(ndk / "Autodocs" / "dos.doc") << "dos.library/Open dos.library/Open\n";

  project::Target target;
  target.name = "amiga-vbcc";
  target.machine = "amiga";
  target.language = "c";
  target.dialect = "c";
  target.toolchain = "vbcc";
  target.run_target = "fs-uae";
  target.entry = "main.c";
  // The setting names the include folder, while the autodocs lie beside it, so they have to be
  // found from its parent.
  settings_map::set_str(target.settings, "vbcc", "ndk",
                        zqm::json::Value{(ndk / "Include_H").string()});
  std::ofstream(game_ / "main.c") << "int main(void) { return 0; }\n";
  // Built in memory without a manifest on disk. The target's name appears in the manifest's
  // default, in the target and in active_target, and all three must agree.
  wb().project =
      project::OpenProject{game_, project::ProjectManifest{1, "game", "amiga-vbcc", {target}, {}}};
  wb().active_target = "amiga-vbcc";
  docs::sync_with_active_target(wb());
  ASSERT_TRUE(wb().docs_catalogue);
  // The NDK is read as a job: until its pages are in, the Docs tab says so above the others.
  deliver({message::ShowSidebarPanel{1}});
  ASSERT_TRUE(docs::ndk_autodocs_loading(wb()));
  // NDK pages go at the end of the catalogue, so looking at the last page tells whether they are
  // in yet.
  EXPECT_NE(wb().docs_catalogue->back().group, "NDK Autodocs");
  draw();
  EXPECT_TRUE(screen_->find_text(std::string(sidebar::kNdkLoadingText)));
  // The finished job is taken up through the update, so each round delivers a tick.
  ASSERT_TRUE(drive_until([&] {
    deliver({message::Tick{}});
    return !docs::ndk_autodocs_loading(wb());
  }));
  // Two autodoc files were written, and exec comes after dos, which makes it the last page.
  EXPECT_EQ(wb().docs_catalogue->back().title, "exec.library");
  draw();
  EXPECT_FALSE(screen_->find_text(std::string(sidebar::kNdkLoadingText)));
  for (const char* group : {"Amiga", "Assembly", "vbcc", "C Library", "Tollix", "NDK Autodocs"})
    EXPECT_TRUE(screen_->find_text(group)) << group;
  EXPECT_TRUE(screen_->find_text("string.h \u2014 Bytes and Strings")) << "its group is open";
  EXPECT_FALSE(screen_->find_text("exec.library")) << "the NDK's group stays closed";
  zqm_ui::testing::save_shot(screen_->image(), "docs-amiga-vbcc.png");

  // The query is in capitals and the title is not, so this also covers matching without regard to
  // case.
  deliver({message::DocsSearchEdited{"FREEMEM"}});
  draw();
  const std::string hit = "FreeMem \u2014 exec.library \u00b7 NDK Autodocs";
  ASSERT_FALSE(wb().docs_tree->rows.empty());
  EXPECT_EQ(wb().docs_tree->rows.front().label, hit) << "the entry's own title comes first";
  zqm_ui::testing::save_shot(screen_->image(), "docs-amiga-autodoc-hits.png");

  ASSERT_TRUE(screen_->click_text(hit));
  screen_->advance(1s);
  deliver(screen_->messages());
  // A reference into the catalogue, so it must not be used after anything replaces that.
  const docs::DocEntry& exec_page = wb().docs_catalogue->back();
  // Sections count from 0 in the file's order: AllocMem, AvailMem, FreeMem. The contents table is
  // no section of its own, or index 2 would be AvailMem.
  const std::size_t line = exec_page.sections.at(2).line;
  ASSERT_EQ(exec_page.sections.at(2).title, "FreeMem");
  draw();
  EXPECT_TRUE(screen_->find_text("exec.library")) << "the page is open";
  // The stored line is shown as it is, without adding one, so it counts from 1 as the caret
  // display does.
  EXPECT_TRUE(screen_->find_text(std::to_string(line) + ":1")) << "the caret is on the entry";
  zqm_ui::testing::save_shot(screen_->image(), "docs-amiga-autodoc-opened.png");
}

// The manual as the Docs tab offers it: a search for its shortcut chapter lists that section,
// and the hit opens the manual, drawn as Markdown, in the editor.
TEST_F(SidebarView, TheManualOpensFromADocsHitForItsShortcutChapter) {
  // The project's entry is still being read into the tab a page would replace.
  ASSERT_TRUE(drive_until([&] { return !editor_app::has_pending_reads(*wb().editor); }));
  // This is the real manual text, so renaming or renumbering its shortcut chapter means changing
  // the query and the expected hit here too.
  wb().docs_catalogue =
      docs::share({docs::DocEntry::make("Tollix", "User's Manual", manual::manual_text())});
  deliver({message::ShowSidebarPanel{1}, message::DocsSearchEdited{"7. keyboard shortcuts"}});
  draw();
  const std::string hit = "7. Keyboard shortcuts \u2014 User's Manual \u00b7 Tollix";
  ASSERT_TRUE(screen_->find_text(hit)) << "the chapter's own section is listed";
  zqm_ui::testing::save_shot(screen_->image(), "sidebar-docs-manual-hit.png");

  // No row is clicked: Enter must act on the hit that the search left selected.
  wb().sidebar_has_keyboard = true;
  deliver(
      {message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Enter")}}}});
  draw();
  EXPECT_EQ(wb().editor->tabs.active_tab().content.title, "User's Manual");
  zqm_ui::testing::save_shot(screen_->image(), "docs-manual-opened.png");
}

TEST_F(SidebarView, TheHandleBesideTheSidebarDragsAndResetsItsWidth) {
  // Any width but the default of 240 would do; starting at 240 would let the last check pass
  // without a reset.
  wb().sidebar_width = 300;
  draw();
  // Three pixels right of the sidebar's edge, x = 303, lies on the handle.
  const toolkit::Point handle{wb().sidebar_width + 3, 400};
  screen_->move_to(handle);
  EXPECT_EQ(screen_->interaction(), toolkit::Interaction::ResizingHorizontally);
  screen_->press();
  screen_->release();
  // Short enough for the second press to count as part of a double click.
  screen_->advance(100ms);
  screen_->press();
  screen_->release();
  const auto sent = screen_->messages();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::holds_alternative<message::SplitPressed>(sent.front()));
  ASSERT_TRUE(std::holds_alternative<message::SplitDoubleClicked>(sent.back()));
  // Only the double click is delivered, so the new width cannot come from the drag that the first
  // press would begin.
  deliver({sent.back()});
  EXPECT_EQ(wb().sidebar_width, 240.0f) << "a double click resets the width";
}

}  // namespace sidebar_view_test
