// The status bar drawn offscreen: which texts it shows in normal and prompt mode, in which
// colours, and how its frame follows the editor's text size.
#include "vessmer-editor/src/render/status_bar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/tests/editor/support.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace status_bar_test {

using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using theme::Color;

// At text size 15 the bar is 33 high, the height that FrameAndTextsFollowTheUiScale expects at
// scale 1, so a window of this size holds the bar and nothing else.
constexpr toolkit::Size kBar{960, 33};

// Text and colour are compared together, so the right word in the wrong colour fails a test just
// as a wrong word does.
struct Shown {
  std::string text;
  Color colour;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest prints values through this operator when an expectation fails. It is found by
// argument-dependent lookup, so it has to stay in the namespace of `Shown`.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << '"' << s.text << "\" (" << s.colour.r << ' ' << s.colour.g << ' ' << s.colour.b
             << ' ' << s.colour.a << ')';
}

// A window at text size 15, wide enough for 16 bytes per byte-view row, in the standard profile.
EditorApp bar_window(std::string_view text = "") {
  EditorApp app = app_fixture::window(text);
  // The tests that expect "STANDARD" as the first text rest on this line; the Vim tests overwrite
  // the profile afterwards.
  app.keymap_profile = editor_app::kProfileStandard;
  app_fixture::resize(app, 1600, 800);
  return app;
}

// A window showing the decoded bytes of a file.
EditorApp file_window(std::string_view bytes) {
  EditorApp app = bar_window();
  // The bytes go through the decoder instead of being set as text, so the line-ending and encoding
  // fields come from the bytes themselves: "caf\xe9\r\n" ends up as CRLF and Latin-1.
  const DocumentId id = editor_app::add_text_document(
      app, vessmer_text::TextDocument::from_decoded(vessmer_text::codec::decode_text(bytes)),
      editor_app::Path("/src/main.s"));
  editor_app::focused_leaf_mut(app).document = id;
  return app;
}

// The caret is stored as given, with no check against the length, so a test can place it at or
// past the end and watch the bar cap it.
EditorApp byte_window(std::size_t length, std::size_t caret, float width = 1600) {
  EditorApp app = bar_window();
  // Replaces the 1600 set by `bar_window`. The window width decides the row field: 1600 gives 16
  // bytes per row, 500 gives 8.
  app_fixture::resize(app, width, 800);
  // The reference is held while the byte document is added to the app below, so that call must not
  // move the pane.
  editor_app::EditorPane& pane = editor_app::focused_leaf_mut(app);
  pane.document =
      editor_test::add_byte_document(app, std::string(length, '\x2a'), "/disk/image.d64");
  pane.byte_caret = caret;
  return app;
}

// Needs a text document in the focused pane: the pointer from `text()` is dereferenced unchecked.
// The reference stays tied to the app passed in.
vessmer_text::TextDocument& focused_text(EditorApp& app) {
  return *editor_app::focused_document_mut(app).text();
}

// Sets an empty selection, its start and end both at `offset`. The offset counts characters, not
// bytes, and has to lie inside the text, since the result of `check_range` is dereferenced
// unchecked.
void put_caret(EditorApp& app, std::size_t offset) {
  const vessmer_text::CharOffset at{offset};
  editor_app::focused_leaf_mut(app).selection = *focused_text(app).check_range(at, at);
}

// The texts of the bar's tips, which show only while the pointer rests on their target.
std::vector<std::string> tips_of(toolkit::Widget& bar) {
  // The second child of a tooltip widget holds the tip's content, so the walk starts there and
  // leaves out the target's own text. A bar without tooltips gives an empty list.
  std::vector<std::string> out;
  for (toolkit::TooltipWidget* tip : sidebar_test::all_of<toolkit::TooltipWidget>(bar))
    for (const toolkit::TextWidget* t :
         sidebar_test::all_of<toolkit::TextWidget>(*tip->children()[1]))
      out.push_back(t->content);
  return out;
}

// The bar's texts, left to right, with their colours; the tips' are not in the bar.
std::vector<Shown> texts_of(toolkit::Widget& bar) {
  // A walk over the whole bar also reaches the texts inside tips, so these are gathered first and
  // skipped below. They are matched by address, not by content, because a tip could hold the same
  // words as a text in the bar.
  std::vector<const toolkit::TextWidget*> tips;
  for (toolkit::TooltipWidget* tip : sidebar_test::all_of<toolkit::TooltipWidget>(bar))
    for (const toolkit::TextWidget* t :
         sidebar_test::all_of<toolkit::TextWidget>(*tip->children()[1]))
      tips.push_back(t);
  std::vector<Shown> out;
  for (const toolkit::TextWidget* t : sidebar_test::all_of<toolkit::TextWidget>(bar)) {
    if (std::ranges::find(tips, t) != tips.end()) continue;
    // The colour is converted back to the theme's type so that it compares directly with the
    // fields of `app.theme`. A text with no colour of its own counts as a default
    // `toolkit::Color`.
    out.push_back({t->content, theme::from_toolkit(t->color.value_or(toolkit::Color{}))});
  }
  return out;
}

// Builds the widgets without laying them out, so no window is needed. The strings are copied into
// the result, which therefore outlives the bar built here.
std::vector<Shown> texts_of(const EditorApp& app) {
  auto bar = editor_render::status_bar_view(app);
  return texts_of(bar.widget());
}

// The bar laid out alone in a window of its own size.
struct DrawnBar {
  explicit DrawnBar(const EditorApp& app, toolkit::Size window = kBar) {
    toolkit::testing::ensure_gui();
    auto view = editor_render::status_bar_view(app);
    // Taken before the view is moved into the screen, because the local element no longer owns the
    // widget after that.
    root = &view.widget();
    screen = std::make_unique<toolkit::testing::Screen<EditorMessage>>(std::move(view), window);
  }
  // Not owned: it points into the widget tree held by `screen` and is valid only as long as that
  // tree is.
  toolkit::Widget* root = nullptr;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen;
};

// Draws at `kBar` size, so it suits text size 15. A failed save is reported with the picture's
// name and does not stop the test.
void save_shot(const EditorApp& app, const std::string& name) {
  DrawnBar bar(app);
  EXPECT_TRUE(zqm_ui::testing::save_shot(bar.screen->image(), name)) << name;
}

TEST(StatusBar, NormalModeShowsModeTitleLineEndingsEncodingAndPosition) {
  EditorApp app = file_window("first\nsecond\n");
  const theme::ResolvedTheme& th = app.theme;
  const std::vector<Shown> want{{"STANDARD", th.muted},
                                {"main.s", th.fg},
                                {"LF", th.accent},
                                {"UTF-8", th.accent_3},
                                {"1:1", th.muted}};
  // Comparing the whole list also proves that nothing else is shown: with no status set there is
  // no sixth text.
  EXPECT_EQ(texts_of(app), want);

  // The position sits at the right end, after a flexible space.
  DrawnBar bar(app);
  const auto position = bar.screen->find_text("1:1");
  const auto encoding = bar.screen->find_text("UTF-8");
  ASSERT_TRUE(position && encoding);
  // The right edge is expected at 960 - 10 = 950, where 10 is the row's side padding at scale 1.
  EXPECT_NEAR(position->x + position->width, kBar.width - 10, 0.5);
  // Neighbouring texts are only 14 apart at this scale, so a gap above 500 can come only from a
  // space that stretches.
  EXPECT_GT(position->x - (encoding->x + encoding->width), 500);
}

TEST(StatusBar, TitleCarriesTheComparisonLabelAndTheModifiedMark) {
  const struct {
    const char* what;
    // Applied to a fresh window for each case. An ASSERT that fails inside one of these functions
    // leaves only that function, so the title is still checked afterwards.
    std::function<void(EditorApp&)> change;
    const char* title;
  } cases[] = {
      {"clean", [](EditorApp&) {}, "main.s"},
      {"after one edit",
       [](EditorApp& app) { ASSERT_TRUE(focused_text(app).replace({}, {}, "x").has_value()); },
       "main.s*"},
      {"saved after the edit",
       [](EditorApp& app) {
         ASSERT_TRUE(focused_text(app).replace({}, {}, "x").has_value());
         // Stands in for a save. It has to follow the edit, because the edit changes the revision
         // and the mark goes away only when the two match.
         editor_app::focused_document_mut(app).saved_revision = focused_text(app).revision();
       },
       "main.s"},
      {"its file vanished from disk",
       [](EditorApp& app) { editor_app::focused_document_mut(app).missing_on_disk = true; },
       "main.s*"},
      {"vanished, but read-only",
       [](EditorApp& app) {
         editor_app::focused_document_mut(app).missing_on_disk = true;
         // A missing file alone gives "main.s*"; being read-only keeps the mark off.
         editor_app::focused_document_mut(app).read_only = true;
       },
       "main.s"},
      {"vanished while still loading",
       [](EditorApp& app) {
         editor_app::focused_document_mut(app).missing_on_disk = true;
         editor_app::focused_document_mut(app).load_state = editor_app::load_state::Loading{};
       },
       "main.s"},
      {"a comparison of kind 3",
       [](EditorApp& app) {
         // The label follows the link's kind and stands two spaces after the title.
         editor_app::focused_leaf_mut(app).diff =
             editor_app::DiffLink{9, editor_app::kDiffRevisionNow, editor_app::DiffSide::Current};
       },
       "main.s  [revision ↔ now]"},
      {"the baseline side of kind 0, edited",
       [](EditorApp& app) {
         // The baseline side carries the same label as the current side would, and the modified
         // mark comes after the label, not after the file name.
         editor_app::focused_leaf_mut(app).diff =
             editor_app::DiffLink{9, editor_app::kDiffHeadWorking, editor_app::DiffSide::Baseline};
         ASSERT_TRUE(focused_text(app).replace({}, {}, "x").has_value());
       },
       "main.s  [HEAD ↔ working]*"},
      {"kind 1",
       [](EditorApp& app) {
         editor_app::focused_leaf_mut(app).diff =
             editor_app::DiffLink{9, editor_app::kDiffHeadIndex, editor_app::DiffSide::Current};
       },
       "main.s  [HEAD ↔ index]"},
      {"kind 2",
       [](EditorApp& app) {
         editor_app::focused_leaf_mut(app).diff =
             editor_app::DiffLink{9, editor_app::kDiffIndexWorking, editor_app::DiffSide::Current};
       },
       "main.s  [index ↔ working]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = file_window("text\n");
    c.change(app);
    const std::vector<Shown> shown = texts_of(app);
    // The fields are mode, title, line endings, encoding and position. The count is asserted first
    // because the next line reads by index.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], (Shown{c.title, app.theme.fg}));
  }
}

TEST(StatusBar, LineEndingsAndEncodingFollowTheFile) {
  const struct {
    // One CRLF and one LF in the same text are enough for "Mixed". A lone \xe9 is not valid UTF-8
    // and gives Latin-1, while \xc3\xa9 is the same letter in valid UTF-8. An empty file shows LF
    // and UTF-8.
    const char* bytes;
    const char* endings;
    const char* encoding;
  } cases[] = {
      {"a\nb\n", "LF", "UTF-8"},
      {"a\r\nb\r\n", "CRLF", "UTF-8"},
      {"a\rb\r", "CR", "UTF-8"},
      {"a\r\nb\nc", "Mixed", "UTF-8"},
      {"", "LF", "UTF-8"},
      {"caf\xc3\xa9\n", "LF", "UTF-8"},
      {"caf\xe9\r\n", "CRLF", "Latin-1"},
      {"\xe9\r\n\n", "Mixed", "Latin-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EditorApp app = file_window(c.bytes);
    const std::vector<Shown> shown = texts_of(app);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[2], (Shown{c.endings, app.theme.accent}));
    EXPECT_EQ(shown[3], (Shown{c.encoding, app.theme.accent_3}));
  }
}

TEST(StatusBar, PositionCountsLinesAndCharactersFromOne) {
  const struct {
    const char* text;
    std::size_t caret;
    const char* position;
  } cases[] = {
      {"", 0, "1:1"},      {"abc\ndef", 5, "2:2"},     {"abc\ndef", 3, "1:4"},
      {"abc\n", 4, "2:1"}, {"h\xc3\xa9llo", 2, "1:3"},  // é is one character of two bytes
      {"\tx", 1, "1:2"},  // a tab is one character, whatever its width on screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EditorApp app = file_window(c.text);
    put_caret(app, c.caret);
    EXPECT_EQ(texts_of(app).back(), (Shown{c.position, app.theme.muted}));
  }
}

TEST(StatusBar, ACaretLeftPastAShortenedTextShowsAtItsEnd) {
  // A reload or an outside write shortens the text under a caret that has not moved yet.
  EditorApp app = file_window("first line\nsecond line\nthird line\n");
  put_caret(app, 30);
  vessmer_text::TextDocument& text = focused_text(app);
  // Replaces everything from the start to the last character, which leaves 5 characters under a
  // caret at 30.
  ASSERT_TRUE(text.replace({}, vessmer_text::CharOffset{text.len_chars()}, "ab\ncd").has_value());
  // Guards the premise: if the edit had moved the pane's caret along, the next check would pass
  // without testing anything.
  ASSERT_GT(editor_app::focused_leaf(app).caret().value, text.len_chars());
  EXPECT_EQ(texts_of(app).back(), (Shown{"2:3", app.theme.muted}));
}

TEST(StatusBar, ByteDocumentShowsRowWidthBinaryAndTheCappedOffset) {
  const struct {
    std::size_t length;
    // The shown offset stops at the last byte: with 300 bytes, carets 300 and 5000 both show 299,
    // which is 0x12B. An empty document has no last byte and shows offset 0.
    std::size_t caret;
    float window_width;
    const char* row;
    const char* position;
  } cases[] = {
      {300, 17, 1600, "16 bytes/row", "0x00000011 / 300 bytes"},
      {0, 0, 1600, "16 bytes/row", "0x00000000 / 0 bytes"},
      {300, 300, 1600, "16 bytes/row", "0x0000012B / 300 bytes"},  // capped at length - 1
      {300, 5000, 1600, "16 bytes/row", "0x0000012B / 300 bytes"},
      {300, 17, 500, "8 bytes/row", "0x00000011 / 300 bytes"},
      {256, 255, 1600, "16 bytes/row", "0x000000FF / 256 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EditorApp app = byte_window(c.length, c.caret, c.window_width);
    editor_app::focused_document_mut(app).missing_on_disk = true;  // never marks bytes modified
    const theme::ResolvedTheme& th = app.theme;
    const std::vector<Shown> want{{"STANDARD", th.muted},
                                  {"image.d64", th.fg},
                                  {c.row, th.accent},
                                  {"Binary", th.accent_3},
                                  {c.position, th.muted}};
    EXPECT_EQ(texts_of(app), want);
  }
}

TEST(StatusBar, VimModesShowTheirLabelsInTheirColours) {
  EditorApp app = file_window("text\n");
  app.keymap_profile = editor_app::kProfileVim;
  const theme::ResolvedTheme& th = app.theme;
  const struct {
    std::uint8_t mode;
    Shown label;
  } cases[] = {
      {editor_app::kModeNormal, {"NORMAL", th.accent}},
      {editor_app::kModeInsert, {"INSERT", th.accent_2}},
      {vim::kModeVisual, {"VISUAL", th.selection}},
      {vim::kModeVisualLine, {"V-LINE", th.selection}},
      {vim::kModeVisualBlock, {"V-BLOCK", th.selection}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.text);
    // One window serves all cases, so the mode is overwritten each time; the Vim profile set above
    // stays in force.
    editor_app::focused_leaf_mut(app).mode = c.mode;
    const std::vector<Shown> shown = texts_of(app);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front(), c.label);
  }
}

TEST(StatusBar, StatusMessageSitsBetweenModeAndTitleInItsTone) {
  EditorApp app = file_window("text\n");
  const theme::ResolvedTheme& th = app.theme;
  const struct {
    std::uint8_t tone;
    Color colour;
  } cases[] = {{editor_app::kToneNeutral, th.fg},
               {editor_app::kToneAttention, th.attention},
               {editor_app::kToneFailure, th.danger}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tone));
    app.status = editor_app::StatusLine{"Could not save main.s", c.tone};
    const std::vector<Shown> shown = texts_of(app);
    // The message adds one text to the usual five and pushes the title from index 1 to index 2.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, "STANDARD");
    EXPECT_EQ(shown[1], (Shown{"Could not save main.s", c.colour}));
    EXPECT_EQ(shown[2].text, "main.s");
  }
}

// However long the message, it ends before the title with an ellipsis, and the fields after
// it keep their place inside the window; a message that fits is shown whole.
TEST(StatusBar, ALongMessageIsCutBeforeTheFieldsWithAnEllipsisAndReadWholeInItsTip) {
  // Has to outlive `cases`, whose entries keep `c_str()` pointers into it.
  const std::string long_message =
      "Not saved: main.s changed on disk since it was opened; the file on disk was written by "
      "another program while this buffer held edits, so nothing was written over it \u2014 "
      "Reload or Keep Mine settles it";
  const struct {
    float width;
    const char* message;
    bool cut;
    float sidebar = 0;  // an open workspace's sidebar, the bar beside it
  } cases[] = {
      {1600, "Saved main.s", false},           {1600, long_message.c_str(), true},
      {1024, long_message.c_str(), true},      {640, long_message.c_str(), true},
      {1024, long_message.c_str(), true, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.sidebar);
    EditorApp app = file_window("text\n");
    app_fixture::resize(app, c.width, 800);
    if (c.sidebar > 0) {
      // The explorer's width belongs to the workspace, so one has to exist before a width can be
      // set.
      app.workspace.emplace();
      app.workspace->explorer_width = c.sidebar;
    }
    // With the sidebar open, the bar gets 1024 - 300 - 4 = 720.
    const float bar_width = c.sidebar > 0 ? c.width - c.sidebar - 4 : c.width;
    app.status = editor_app::StatusLine{c.message, editor_app::kToneFailure};
    const std::vector<Shown> shown = texts_of(app);
    ASSERT_EQ(shown.size(), 6u);
    const std::string& message = shown[1].text;
    // Built a second time for its tips, since `texts_of` leaves those out and its own bar is gone
    // once it returns.
    auto built = editor_render::status_bar_view(app);
    if (!c.cut) {
      EXPECT_EQ(message, c.message);
      EXPECT_TRUE(tips_of(built.widget()).empty()) << "a whole message needs no tip";
      continue;
    }
    ASSERT_TRUE(message.ends_with("\u2026")) << message;
    EXPECT_EQ(tips_of(built.widget()), std::vector<std::string>{c.message});
    // The ellipsis is one character but three bytes in UTF-8, so its byte size is taken from the
    // string before it is cut off.
    const std::string kept = message.substr(0, message.size() - std::string("\u2026").size());
    EXPECT_TRUE(std::string_view(c.message).starts_with(kept)) << message;
    // `status_bar_view` sees only the app, so the cut is worked out from the window and sidebar
    // sizes before any layout. The test window must have the matching width, or the positions
    // below would be measured in a different bar.
    DrawnBar bar(app, {bar_width, 33});
    const auto drawn = bar.screen->find_text(message);
    const auto title = bar.screen->find_text("main.s");
    const auto position = bar.screen->find_text("1:1");
    ASSERT_TRUE(drawn && title && position);
    EXPECT_LE(drawn->x + drawn->width, title->x) << "the message ends before the title";
    EXPECT_LE(position->x + position->width, bar_width) << "the position stays in the bar";
    EXPECT_GT(position->x, bar.screen->find_text("UTF-8")->x) << "fields in their order";
  }
  EditorApp app = file_window("text\n");
  app_fixture::resize(app, 1024, 800);
  app.status = editor_app::StatusLine{long_message, editor_app::kToneFailure};
  DrawnBar bar(app, {1024, 33});
  EXPECT_TRUE(zqm_ui::testing::save_shot(bar.screen->image(), "status-bar-long-message.png"));
}

TEST(StatusBar, APromptReplacesEverythingElse) {
  const struct {
    const char* what;
    std::uint8_t profile;
    std::uint8_t mode;
    // 0, 1 and 2 put "line ", "set mark " and "jump to mark " before the input. Any other kind,
    // such as 3, leaves the bar in normal mode, and an open prompt wins over the Vim command line.
    std::optional<std::uint8_t> prompt;
    const char* input;         // the prompt's input
    const char* command_line;  // the Vim command and search line
    const char* shown;         // nothing: normal mode
  } cases[] = {
      {"go to line", editor_app::kProfileStandard, 0, 0, "12", "", "line 12"},
      {"set mark", editor_app::kProfileStandard, 0, 1, "", "", "set mark "},
      {"jump to mark", editor_app::kProfileVim, 0, 2, "a", "", "jump to mark a"},
      {"Vim command", editor_app::kProfileVim, editor_app::kModeCommand, std::nullopt, "",
       "w out.s", ":w out.s"},
      {"Vim search", editor_app::kProfileVim, editor_app::kModeSearch, std::nullopt, "", "lda #",
       "/lda #"},
      {"a prompt over the command line", editor_app::kProfileVim, editor_app::kModeCommand, 0, "7",
       "q", "line 7"},
      {"an unknown prompt kind", editor_app::kProfileStandard, 0, 3, "x", "", nullptr},
      {"command mode outside the Vim profile", editor_app::kProfileStandard,
       editor_app::kModeCommand, std::nullopt, "", "q", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = file_window("text\n");
    app.keymap_profile = c.profile;
    editor_app::focused_leaf_mut(app).mode = c.mode;
    app.small_prompt = c.prompt;
    app.small_prompt_input = c.input;
    app.command_line = c.command_line;
    // Set in every case, so a prompt is shown to hide the message too.
    app.status = editor_app::StatusLine{"Saved", editor_app::kToneNeutral};
    auto bar = editor_render::status_bar_view(app);
    const std::vector<Shown> shown = texts_of(bar.widget());
    if (c.shown == nullptr) {
      // Five fields and the message "Saved".
      EXPECT_EQ(shown.size(), 6u) << "normal mode";
      continue;
    }
    EXPECT_EQ(shown, std::vector<Shown>{(Shown{c.shown, app.theme.fg})});
    // The text is followed by a space taking the rest of the row.
    auto* row = sidebar_test::first_of<toolkit::FlexWidget>(bar.widget());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->items.size(), 2u);
    auto* space = dynamic_cast<toolkit::SpaceWidget*>(row->items[1].get());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->width, toolkit::Length::fill());
  }
}

TEST(StatusBar, FrameAndTextsFollowTheUiScale) {
  const struct {
    float font_size;
    // Below 15 the scale follows the text size directly: 10 gives 10 / 15. Above 15 it grows half
    // as fast: 30 is twice 15 and gives 1 + (2 - 1) / 2 = 1.5, and 40 gives about 1.83.
    float s;
  } cases[] = {{15, 1}, {30, 1.5f}, {10, 10.0f / 15}, {40, 1 + (40.0f / 15 - 1) / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font_size);
    EditorApp app = file_window("text\n");
    app.font_size = c.font_size;
    // Taller than the largest bar here, 33 * 1.83 or about 60.5, so the height measured below is
    // the bar's own and not one forced by the window.
    DrawnBar bar(app, {960, 120});
    auto* frame = dynamic_cast<toolkit::ContainerWidget*>(bar.root);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->style.background, theme::to_toolkit(app.theme.surface));
    EXPECT_EQ(frame->padding, toolkit::Padding{});
    const toolkit::Rect bounds = bar.screen->ui().root_node().bounds;
    EXPECT_FLOAT_EQ(bounds.height, 33 * c.s);
    // The width does not scale: the bar fills the window at every text size.
    EXPECT_FLOAT_EQ(bounds.width, 960);

    auto* row = sidebar_test::first_of<toolkit::FlexWidget>(*bar.root);
    ASSERT_TRUE(row);
    // The padding sits on the row and not on the frame, which is checked above to have none. The
    // 10 at the sides is what puts the position's right edge at 950 in the first test.
    EXPECT_EQ(row->params.padding, toolkit::Padding::symmetric(2 * c.s, 10 * c.s));
    EXPECT_FLOAT_EQ(row->params.spacing, 14 * c.s);
    EXPECT_EQ(row->params.cross_alignment, toolkit::Alignment::Center);
    for (const toolkit::TextWidget* t : sidebar_test::all_of<toolkit::TextWidget>(*bar.root)) {
      SCOPED_TRACE(t->content);
      EXPECT_FLOAT_EQ(t->text_size, 16 * c.s);
      EXPECT_EQ(t->line_height, toolkit::LineHeight::relative(1.3f));
      EXPECT_EQ(t->font.family, "Hack");
      EXPECT_EQ(t->font.weight, toolkit::Weight::Normal);
      EXPECT_EQ(t->wrapping, toolkit::Wrapping::None);
    }
    // The texts stand centred in the bar's height.
    const auto title = bar.screen->find_text("main.s");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->y + title->height / 2, 33 * c.s / 2, 0.5);
  }
}

// Pictures of the bar in each of its faces, for people to look at.
TEST(StatusBar, Pictures) {
  {
    EditorApp app = file_window("lda #$00\nsta $d020\n");
    put_caret(app, 13);
    save_shot(app, "status-bar-standard.png");
  }
  const struct {
    std::uint8_t mode;
    const char* name;
  } modes[] = {{editor_app::kModeNormal, "status-bar-vim-normal.png"},
               {editor_app::kModeInsert, "status-bar-vim-insert.png"},
               {vim::kModeVisual, "status-bar-vim-visual.png"},
               {vim::kModeVisualLine, "status-bar-vim-visual-line.png"},
               {vim::kModeVisualBlock, "status-bar-vim-visual-block.png"}};
  for (const auto& m : modes) {
    // The first line ends in CRLF and the second in LF, so these pictures show "Mixed".
    EditorApp app = file_window("lda #$00\r\nsta $d020\n");
    app.keymap_profile = editor_app::kProfileVim;
    editor_app::focused_leaf_mut(app).mode = m.mode;
    save_shot(app, m.name);
  }
  {
    EditorApp app = file_window("text\n");
    app.keymap_profile = editor_app::kProfileVim;
    editor_app::focused_leaf_mut(app).mode = editor_app::kModeCommand;
    app.command_line = "w out.s";
    save_shot(app, "status-bar-command-prompt.png");
  }
  {
    EditorApp app = file_window("text\n");
    app.small_prompt = 0;
    app.small_prompt_input = "12";
    save_shot(app, "status-bar-go-to-line.png");
  }
  {
    // The lone \xe9 makes the encoding field read Latin-1 beside the failure message.
    EditorApp app = file_window("caf\xe9\n");
    app.status =
        editor_app::StatusLine{"Could not save main.s: the disk is full", editor_app::kToneFailure};
    save_shot(app, "status-bar-failure-message.png");
  }
  save_shot(byte_window(300, 17), "status-bar-byte-document.png");
}

}  // namespace status_bar_test
