// The whole editor window drawn offscreen: which parts each state composes, the divider that
// starts a sidebar drag, the hover card under the pointer, and pictures of the window for
// people to look at.
#include "vessmer-editor/src/render/window.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/rows.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/program/window_view.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-editor/tests/support/coloured.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "vessmer-text/src/machine/machine.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace window_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_render::Element;
namespace m = editor_app::message;
using Screen = toolkit::testing::Screen<EditorMessage>;

// Used both for the app's own resize in window_of and for the Screen the tests draw on, so
// positions computed from the app's state match the drawing. Change the two together.
constexpr toolkit::Size kWindow{1024, 768};

// Common starting state: a named text file in the neon theme, at a given font size. Tests that
// assign a new result to an existing app lose all they had set on it, such as wrap or machine, and
// must set it again.
EditorApp window_of(std::string_view text = "lda #1\nrts\n", float font = 15) {
  EditorApp app = app_fixture::window(text, editor_app::Path("/w/prog.asm"));
  app.theme = theme::neon_retro();
  editor_app::set_font_size(app, font);
  app_fixture::resize(app, kWindow.width, kWindow.height);
  return app;
}

// The window with its dialog layer above, as the program draws it.
Element drawn(const EditorApp& app) {
  return editor_program::window_view(app);
}

// Roots /w (a folder and a file) and /x, bound as the window's workspace.
explorer::Workspace bound_workspace() {
  // Two roots, but only /w is opened. Its listing is handed in directly below, as an answer that
  // has arrived, so no folder has to exist on disk.
  explorer_test::Bound b({{1, "/w"}, {2, "/x"}}, 7);
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w",
                            explorer_test::listing_of("/w", {{"src", 'd'}, {"prog.asm"}}));
  // Drops whatever requests building the tree has queued, so the tests start with an empty queue.
  b.ws.requests.clear();
  b.ws.explorer_visible_rows = 30;
  // The workspace is a member of a local object, so a plain return would copy it; the move is
  // needed to hand it over.
  return std::move(b.ws);
}

TEST(WindowView, EachStateComposesItsParts) {
  toolkit::testing::ensure_gui();
  using Setup = std::function<void(EditorApp&)>;
  const struct {
    const char* what;
    // A setup may replace the app altogether, as the blank-buffer row does; the theme, font and
    // size from window_of are then gone too.
    Setup setup;
    std::vector<const char*> shown;
    // An empty list here checks nothing for that row.
    std::vector<const char*> hidden;
  } cases[] = {
      {"a file: menu bar, strip, panes and status bar",
       [](EditorApp&) {},
       {"File", "prog.asm", "NORMAL"},
       {"VESSMER EDITOR", "FILES"}},
      {"a blank buffer: the start page, the status bar stays",
       [](EditorApp& a) { a = app_fixture::window(); },
       {"VESSMER EDITOR", "NORMAL"},
       {}},
      {"the menu bar turned off",
       [](EditorApp& a) { a.show_menu_bar = false; },
       {"NORMAL"},
       {"File", "Workspace"}},
      {"a bound workspace: the sidebar beside the panes",
       [](EditorApp& a) { a.workspace = bound_workspace(); },
       {"FILES", "WORKSPACE", "File", "NORMAL"},
       {}},
      {"a host tab: the strip, the placeholder and the command line only",
       [](EditorApp& a) {
         // The tab alone must account for the missing sidebar: a workspace is bound in this row as
         // well, and "FILES" still has to stay hidden. The command line holds "q" and is looked
         // for as ":q".
         static_cast<void>(editor_app::open_host_tab(a, "fm", "File Manager"));
         a.host_command_line = "q";
         a.workspace = bound_workspace();
       },
       {"File Manager", ":q"},
       {"NORMAL", "File", "FILES"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window_of();
    c.setup(app);
    // The element tree is built from the app at this point, so the setup has to run first.
    Screen screen(drawn(app), kWindow);
    for (const char* text : c.shown) EXPECT_TRUE(screen.find_text(text)) << text;
    for (const char* text : c.hidden) EXPECT_FALSE(screen.find_text(text)) << text;
  }
}

TEST(WindowView, TheDividerStartsASidebarDragThatStopsAtBothEnds) {
  toolkit::testing::ensure_gui();
  EditorApp app = window_of();
  app.workspace = bound_workspace();
  Screen screen(drawn(app), kWindow);
  // Read before any drag, since the loop below changes explorer_width while the pointer keeps
  // starting from this first value.
  const float width = app.workspace->explorer_width;
  // The divider lies just right of the sidebar, below the menu bar.
  screen.click({width + 2, 300});
  const auto sent = screen.messages();
  // Stops the test here when nothing was sent, because back() on an empty list is undefined.
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::holds_alternative<m::BeginSidebarResize>(sent.back()));
  // Both targets lie far outside the window's useful range: -500 must end at the lower limit of
  // 140 and 5000 at the upper limit of 720. The second round begins with the sidebar already at
  // 140.
  for (const auto& [to, expected] : {std::pair{-500.0f, 140.0f}, std::pair{5000.0f, 720.0f}}) {
    // BeginSidebarResize carries no position, so the pointer is first put on the divider by a
    // message of its own.
    app_fixture::run(app, m::PointerMoved{{width + 2, 300}});
    app_fixture::run(app, m::BeginSidebarResize{});
    app_fixture::run(app, m::PointerMoved{{to, 300}});
    app_fixture::run(app, m::EndSidebarResize{});
    EXPECT_FLOAT_EQ(app.workspace->explorer_width, expected) << to;
  }
}

// A C64 source coloured as the worker colours it, with the pointer over its text.
class HoverCard : public testing::Test {
 public:
  HoverCard() {
    app = window_of("  lda $d020\n\tlda $D020\n  lda $zz\n");
    // std::get throws if the focused document is not text, so a change of the fixture's content
    // kind shows up at once.
    auto& document =
        std::get<vessmer_text::TextDocument>(editor_app::focused_document_mut(app).content);
    app_fixture::colour(document);
    app.machine = "c64";
  }
  // Over the middle of a display column of a line, in pane coordinates.
  void hover_at(std::size_t line, std::size_t column) {
    // Holds only while the document has fewer than ten lines; a second digit would shift every
    // column.
    const float gutter = 1 + 6;  // one digit of line numbers, no diff side
    // The 8 is the pane's inset and the half cell aims at the middle. Column 8 gives x = 8 + 15.5
    // cells. With wrapping on, the line argument counts display rows, not lines of the text.
    hover_xy(8 + app.cell_width * (gutter + static_cast<float>(column) + 0.5f),
             8 + app.line_height * (static_cast<float>(line) + 0.5f));
  }
  void hover_xy(float x, float y) {
    // Pane coordinates go with the id of the leaf focused at this moment. The window position is
    // deliberately a different pair of numbers, shifted by 20 and 40.
    app.pane_under_pointer = editor_app::PointerPress{editor_app::focused_leaf(app).id, x, y};
    app.pointer_position = {x + 20, y + 40};
  }
  EditorApp app;
};

TEST_F(HoverCard, NamesTheRegisterOrTheMnemonicUnderThePointer) {
  // The expected card is put together from the machine's own register entry, so rewording a
  // description does not break this test.
  const auto* reg = vessmer_text::machine::by_id("c64")->register_at(0xD020);
  ASSERT_NE(reg, nullptr);
  // The title has the address in upper case, whichever case the source uses. Within this fixture
  // the bare name HoverCard means the test class, hence the qualified one.
  const editor_render::HoverCard border{"$D020 " + std::string(reg->name),
                                        {std::string(reg->description)}};
  const auto* language = editor_app::effective_language(editor_app::focused_document(app));
  ASSERT_NE(language, nullptr);
  ASSERT_NE(language->word_help, nullptr);
  const auto lda = language->word_help("lda", vessmer_text::HighlightKind::Mnemonic);
  ASSERT_TRUE(lda);
  const editor_render::HoverCard mnemonic{lda->title, lda->lines};
  // Columns count from 0. In the first line lda covers 2 to 4, the space is 5, the dollar sign 6
  // and the digits 7 to 10. In the second the tab fills 0 to 3, lda 4 to 6, the dollar sign is 8
  // and the digits 9 to 12.
  const struct {
    const char* what;
    std::size_t line, column;
    // Empty means that no card may appear. The whole optional is compared, so title and lines must
    // both match.
    std::optional<editor_render::HoverCard> card;
  } cases[] = {
      {"a lower-case address", 0, 8, border},
      {"the address's dollar sign", 0, 6, border},
      {"the mnemonic", 0, 3, mnemonic},
      {"the space between", 0, 5, std::nullopt},
      {"columns 0 to 3 are the tab", 1, 3, std::nullopt},
      {"column 4 is the mnemonic after the tab", 1, 4, mnemonic},
      {"an upper-case address after the tab", 1, 10, border},
      {"a dollar sign without hexadecimal digits", 2, 7, std::nullopt},
      {"below the last line", 6, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hover_at(c.line, c.column);
    EXPECT_EQ(editor_render::hover_card(app), c.card);
  }
}

TEST_F(HoverCard, NothingOverTheGutterTheInsetOrWhileAPromptTypes) {
  // Column 8 is a digit of $d020, a spot where the fixture's state has to give a card.
  hover_at(0, 8);
  ASSERT_TRUE(editor_render::hover_card(app));
  const struct {
    const char* what;
    // Takes the fixture rather than the app, so that a row can move the pointer through hover_xy.
    // Two cells in is still gutter, which is seven cells wide, and y = 4 lies above the first row
    // at 8.
    std::function<void(HoverCard&)> setup;
  } cases[] = {
      {"over the gutter", [](HoverCard& t) { t.hover_xy(8 + t.app.cell_width * 2, 12); }},
      {"over the top inset", [](HoverCard& t) { t.hover_xy(200, 4); }},
      {"the pointer left", [](HoverCard& t) { t.app.pane_under_pointer.reset(); }},
      {"a save prompt owns the keys",
       [](HoverCard& t) { t.app.pending_close = editor_app::pending_question::Close{false}; }},
      {"another machine without that register", [](HoverCard& t) { t.app.machine = "amiga"; }},
      {"a reference page",
       [](HoverCard& t) { t.app.rendered_panes.insert(editor_app::focused_leaf(t.app).id); }},
      {"a byte document",
       [](HoverCard& t) {
         // Taking the id from the counter and advancing it keeps it distinct from later documents.
         // The leaf is then pointed at the new entry, while the text document stays in the map.
         const editor_app::DocumentId id = t.app.next_document_id++;
         t.app.documents.emplace(
             id, editor_app::EditorDocument(editor_app::ByteContent{std::string("\xd0\x20", 2)}));
         editor_app::focused_leaf_mut(t.app).document = id;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app = window_of("  lda $d020\n");
    auto& document =
        std::get<vessmer_text::TextDocument>(editor_app::focused_document_mut(app).content);
    app_fixture::colour(document);
    // Placed before the setup, because some setups move or clear the pointer and must have the
    // last word.
    hover_at(0, 8);
    c.setup(*this);
    EXPECT_FALSE(editor_render::hover_card(app));
  }
}

// A wrapped line: each display row of the line starts its columns at its segment.
TEST_F(HoverCard, AWrappedLineMapsEachRowToItsSegment) {
  app.wrap = true;
  // The line below is built from this measured width, so the test does not depend on the font's
  // cell size.
  const std::size_t columns = editor_app::pane_text_columns(app, editor_app::focused_leaf(app));
  // With more than 8 columns, "$d020" (columns 2 to 6 of the second segment) fits in one row and
  // is not split.
  ASSERT_GT(columns, 8u);
  // "lda" opens the first segment, "$d020" the second two columns in, the third is spaces.
  std::string line = "  lda";
  // With 80 columns, for example, spaces run up to 82, the address takes 82 to 86, and the final
  // length is 200: segments of 80, 80 and 40.
  line.resize(columns + 2, ' ');
  line += "$d020";
  line.resize(columns * 5 / 2, ' ');
  app = window_of(line + "\nrts\n");
  app.wrap = true;
  app.machine = "c64";
  auto& document =
      std::get<vessmer_text::TextDocument>(editor_app::focused_document_mut(app).content);
  app_fixture::colour(document);
  ASSERT_EQ(editor_app::pane_rows_layout(app, editor_app::focused_leaf(app)).size(), 5u)
      << "three segments, rts and the empty last line";

  hover_at(0, 3);
  ASSERT_TRUE(editor_render::hover_card(app));
  // rfind with position 0 looks at the start only, so it works as a prefix test: 0 means the title
  // begins with the text.
  EXPECT_NE(editor_render::hover_card(app)->title.rfind("$", 0), 0u) << "the mnemonic";
  hover_at(1, 3);
  ASSERT_TRUE(editor_render::hover_card(app));
  EXPECT_EQ(editor_render::hover_card(app)->title.rfind("$D020 ", 0), 0u) << "the second segment";
  hover_at(2, 3);
  EXPECT_FALSE(editor_render::hover_card(app)) << "spaces in the third segment";
  // Rows 0 to 2 belong to the wrapped line, so row 3 is the "rts" line.
  hover_at(3, 0);
  EXPECT_TRUE(editor_render::hover_card(app)) << "the next line's mnemonic";
}

// ---- pictures -----------------------------------------------------------------------------

TEST(WindowViewShots, TheWholeWindow) {
  toolkit::testing::ensure_gui();
  const std::string source =
      "; border colour cycles\n"
      "        * = $c000\n"
      "start   ldx #0\n"
      "loop    stx $d020\n"
      "        inx\n"
      "        jmp loop\n";
  const struct {
    const char* file;
    float font;
    std::function<void(EditorApp&)> setup;
  } shots[] = {
      {"menu-open-15.png", 15,
       [](EditorApp& a) {
         app_fixture::run(a, m::MenuTitlePressed{true, 2});
       }},
      {"menu-open-30.png", 30,
       [](EditorApp& a) {
         app_fixture::run(a, m::MenuTitlePressed{true, 5});
       }},
      {"hover-d020.png", 15,
       [](EditorApp& a) {
         // Over "$d020" of line 4: column 13 after a one-digit gutter.
         const float x = 8 + a.cell_width * (7 + 13.5f);
         const float y = 8 + a.line_height * 3.5f;
         a.pane_under_pointer = editor_app::PointerPress{editor_app::focused_leaf(a).id, x, y};
         a.pointer_position = {x, y + 26 + 34};
       }},
      {"split.png", 15, [](EditorApp& a) { (void)editor_app::run_menu_command(a, 43); }},
      {"comparison-changes.png", 15,
       [](EditorApp& a) {
         a.workspace = bound_workspace();
         // Demo carries the bound workspace's own id, so the list holds the open workspace beside
         // another one.
         a.workspace_list = {{"Demo", a.workspace->id}, {"Tools", 9}};
         // Filled in by hand, so the picture needs no repository. The label repeats the first nine
         // digits of the commit, and the selected path is that of the single changed file.
         editor_app::Comparison comparison;
         comparison.baseline.revision = "refs/heads/main";
         comparison.baseline.reference = "refs/heads/main";
         comparison.baseline.selected = "main";
         comparison.baseline.commit = "c0ffee0123456789c0ffee0123456789c0ffee01";
         comparison.baseline_label = "main (c0ffee012) ↔ now";
         fs_agent::ChangedFile changed;
         changed.path = wire_path::from_path("prog.asm");
         changed.status = fs_agent::ChangeStatus::Modified;
         comparison.changes = {changed};
         comparison.selected = "prog.asm";
         a.comparison = comparison;
       }},
      {"host-tab.png", 15,
       [](EditorApp& a) {
         static_cast<void>(editor_app::open_host_tab(a, "fm", "File Manager"));
         a.host_command_line = "w";
       }},
  };
  for (const auto& s : shots) {
    SCOPED_TRACE(s.file);
    EditorApp app = window_of(source, s.font);
    // Coloured before the shot, so that no shot depends on when the colouring worker is done.
    app_fixture::colour(
        std::get<vessmer_text::TextDocument>(editor_app::focused_document_mut(app).content));
    s.setup(app);
    Screen screen(drawn(app), kWindow);
    // Expects only that the picture was saved; what it shows is not asserted here.
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string("window/") + s.file));
  }
}

}  // namespace window_test
