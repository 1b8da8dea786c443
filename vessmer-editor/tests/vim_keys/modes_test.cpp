// The mode switches the dispatcher shares with the Vim grammar, and the byte view's keys, typed
// through the editor's update over a 40-byte document shown 16 bytes a row.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/keys/vim_modes.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/tests/vim_keys/key_editor_base.hpp"

namespace modes_test {

using editor_app::EditorApp;
using vim_keys_test::parse_keys;

// Drives the editor from two setups: text_app for a text document, and ByteView for a byte
// document in a tab of a wide window. Some tests type keys through update, others call the mode
// functions directly; they then read back the mode, caret, text or undo history. This syntax port
// ignores requests and never reports a result, so highlighting plays no part. The byte tests are
// about cursor arithmetic over unchanged bytes, while several of the text tests use undo to show
// where an Insert session was committed.
class NoSyntax : public editor_app::SyntaxPort {
 public:
  void request(vessmer_text::TextDocument&, std::span<const vessmer_text::CharRange>) override {}
  bool collect(vessmer_text::TextDocument&) override { return false; }
};

EditorApp text_app(std::string_view text) {
  return editor_app::new_app(*vessmer_text::TextDocument::create(text), std::nullopt,
                             std::make_unique<NoSyntax>());
}

void type(EditorApp& app, std::string_view keys) {
  for (auto& press : parse_keys(keys))
    (void)editor_app::update(app, editor_app::message::Event{editor_app::InputEvent{press}});
}

// A range whose ends are equal is a bare caret. The checked range is dereferenced at once, so the
// offset must be valid in the focused text document.
void place_caret(EditorApp& app, std::size_t at) {
  auto& pane = editor_app::focused_leaf_mut(app);
  const auto& text = *editor_app::focused_document(app).text();
  pane.selection = *text.check_range(vessmer_text::CharOffset{at}, vessmer_text::CharOffset{at});
}

std::string text_of(EditorApp& app) {
  return editor_app::focused_document(app).text()->text().to_string();
}

struct ByteView {
  EditorApp app = text_app("");

  // The app starts with an empty text tab; the bytes go into a tab of their own, and pane() relies
  // on that tab having the focus.
  explicit ByteView(std::size_t length) {
    // Wide enough for 16 bytes a row.
    editor_app::set_window_size(app, 3000, 1000);
    editor_app::create_tab(
        app, editor_app::document_with(editor_app::ByteContent{std::string(length, '\x2a')}),
        "bytes", true);
  }
  editor_app::EditorPane& pane() { return editor_app::focused_leaf_mut(app); }
};

struct ByteCase {
  const char* keys;
  std::size_t from;
  std::size_t to;
};

// Keys and start offset together identify a case in a failure message.
void PrintTo(const ByteCase& c, std::ostream* out) {
  *out << c.keys << " from " << c.from;
}

class ByteKeys : public testing::TestWithParam<ByteCase> {};

TEST_P(ByteKeys, MoveTheCursorOnly) {
  ByteView view(40);
  // The offsets in the table assume rows of 16, so a different width stops the test here instead
  // of failing every case.
  ASSERT_EQ(editor_app::bytes_per_row(view.app, view.pane()), 16u);
  // Set directly rather than by keys, which lets a case start beyond the last byte.
  view.pane().byte_caret = GetParam().from;
  type(view.app, GetParam().keys);
  EXPECT_EQ(view.pane().byte_caret, GetParam().to);
  EXPECT_EQ(std::get<editor_app::ByteContent>(editor_app::focused_document(view.app).content).bytes,
            std::string(40, '\x2a'));
  EXPECT_EQ(view.pane().mode, editor_app::kModeNormal);
}

// Rows start at 0, 16 and 32, and the last one holds only 32 to 39. So End from 33 stops at 39,
// Down from 30 would reach 46 and is held at 39, and Up from 5 is held at 0. A start at 90 is
// first pulled back to 39, from which h gives 38. The editing keys must leave the caret, the bytes
// and Normal mode alone.
INSTANTIATE_TEST_SUITE_P(
    Moves, ByteKeys,
    testing::Values(ByteCase{"<End>", 33, 39}, ByteCase{"$", 17, 31}, ByteCase{"<Down>", 30, 39},
                    ByteCase{"j", 20, 36}, ByteCase{"G", 3, 39}, ByteCase{"<Home>", 21, 16},
                    ByteCase{"0", 31, 16}, ByteCase{"<Up>", 5, 0}, ByteCase{"k", 20, 4},
                    ByteCase{"h", 0, 0}, ByteCase{"<Left>", 9, 8}, ByteCase{"l", 39, 39},
                    ByteCase{"<Right>", 9, 10}, ByteCase{"<PgDn>", 2, 39},
                    ByteCase{"<PgUp>", 39, 0}, ByteCase{"gg", 20, 0},
                    // The arrow clears the pending g.
                    ByteCase{"g<Right>g", 5, 6}, ByteCase{"xa<CR><BS><Del>i", 7, 7},
                    // A cursor past the end counts from the last byte.
                    ByteCase{"h", 90, 38}));

TEST(ByteKeys, EmptyDocumentStaysAtZero) {
  ByteView view(0);
  // Without bytes there is no last offset to stop at, so movements to the end must give 0.
  type(view.app, "jG<End>");
  EXPECT_EQ(view.pane().byte_caret, 0u);
}

TEST(ByteKeys, ColonOpensTheCommandLineWhereWritingIsRefused) {
  ByteView view(40);
  type(view.app, ":");
  EXPECT_EQ(view.pane().mode, editor_app::kModeCommand);
  // The command line itself works over bytes; w is what gets refused, with a status message and
  // nothing put in the outbox.
  type(view.app, "w<CR>");
  EXPECT_EQ(view.pane().mode, editor_app::kModeNormal);
  ASSERT_TRUE(view.app.status.has_value());
  EXPECT_EQ(view.app.status->text, "Byte view is read-only");
  EXPECT_EQ(view.app.status->tone, editor_app::kToneAttention);
  EXPECT_TRUE(view.app.save_outbox.empty());
}

TEST(ByteKeys, TextDocumentIsNotTaken) {
  EditorApp app = text_app("abc");
  // False means the key was not taken, which leaves j to the text grammar.
  EXPECT_FALSE(editor_app::byte_view_key(app, toolkit::Key::character("j"), "j"));
}

TEST(InsertMode, ReadOnlyIsRefused) {
  EditorApp app = text_app("abc");
  editor_app::focused_document_mut(app).read_only = true;
  EXPECT_FALSE(editor_app::enter_insert_mode(app));
  EXPECT_EQ(editor_app::focused_leaf(app).mode, editor_app::kModeNormal);
}

TEST(VisualMode, FromInsertCommitsTheSessionFirst) {
  EditorApp app = text_app("x");
  place_caret(app, 1);
  type(app, "a one two");
  // Called while the Insert session is still open, so the switch itself has to commit the typed
  // words.
  editor_app::enter_visual_mode(app);
  EXPECT_EQ(editor_app::focused_leaf(app).mode, 4);
  auto& text = *editor_app::focused_document_mut(app).text();
  // One undo that takes back both words shows that they were committed as a single step.
  ASSERT_TRUE(text.undo().has_value());
  EXPECT_EQ(text.text().to_string(), "x");
}

TEST(VisualMode, NothingChangesFromPromptsOrVisualModes) {
  // 2 and 3 are the prompts, 5 and 6 the line and block Visual modes. The mode is set directly, so
  // only the refusal to switch is under test.
  for (const std::uint8_t mode : {2, 3, 5, 6}) {
    EditorApp app = text_app("x");
    editor_app::focused_leaf_mut(app).mode = mode;
    editor_app::enter_visual_mode(app);
    EXPECT_EQ(editor_app::focused_leaf(app).mode, mode);
  }
}

TEST(VisualMode, SelectAllSelectLineAndADragEnterItTheSameWay) {
  struct Entry {
    const char* name;
    void (*run)(EditorApp&);
  };
  // Lambdas without captures convert to plain function pointers, so they fit the same field as
  // enter_visual_for_drag.
  const Entry entries[] = {
      {"Select All", [](EditorApp& app) { (void)editor_app::run_command(app, 34); }},
      {"Select Line", [](EditorApp& app) { (void)editor_app::run_command(app, 35); }},
      {"a drag", editor_app::enter_visual_for_drag},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    {
      // From Insert: the typed words are one undo step of their own, apart from what follows.
      EditorApp app = text_app("x");
      place_caret(app, 1);
      type(app, "a one two");
      entry.run(app);
      EXPECT_EQ(editor_app::focused_leaf(app).mode, 4);
      auto& text = *editor_app::focused_document_mut(app).text();
      // An edit made after the switch reveals whether the session was closed: if it were still
      // open, the ! would join the typed words and the first undo would give x instead of x one
      // two.
      ASSERT_TRUE(text.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "!"));
      text.commit_pending();
      ASSERT_TRUE(text.undo().has_value());
      EXPECT_EQ(text.text().to_string(), "x one two");
      ASSERT_TRUE(text.undo().has_value());
      EXPECT_EQ(text.text().to_string(), "x");
    }
    {
      // The command line stays open over the pane.
      EditorApp app = text_app("x");
      type(app, ":");
      ASSERT_EQ(editor_app::focused_leaf(app).mode, 2);
      entry.run(app);
      EXPECT_EQ(editor_app::focused_leaf(app).mode, 2);
    }
  }
}

TEST(PendingKeys, ClearedAsInANewPaneButAColumnInsertStays) {
  EditorApp app = text_app("abc def");
  // Leaves the operator d with its count of 3 waiting for a motion.
  type(app, "3d");
  auto& keys = editor_app::focused_leaf_mut(app).vim;
  ASSERT_TRUE(keys.pending_operator.has_value());
  // Set by hand as the one part of the key state that clearing must keep.
  keys.column_insert = vim::ColumnInsert{.text = "q"};
  editor_app::clear_pending_keys(app);
  EXPECT_FALSE(keys.pending_operator.has_value());
  EXPECT_EQ(keys.count_before_operator, 0u);
  ASSERT_TRUE(keys.column_insert.has_value());
  EXPECT_EQ(keys.column_insert->text, "q");
  // Removed before the comparison, so that equality with a fresh KeyState covers what clearing was
  // meant to reset.
  keys.column_insert.reset();
  EXPECT_EQ(keys, vim::KeyState{});
  // The cleared operator no longer takes the next key.
  type(app, "w");
  EXPECT_EQ(text_of(app), "abc def");
}

TEST(InsertNamedKeys, OnlyEnterBackspaceAndDeleteAct) {
  EditorApp app = text_app("ab");
  place_caret(app, 1);
  ASSERT_TRUE(editor_app::enter_insert_mode(app));
  // Neither a Tab nor a plain character is handled by this function; both must leave the text
  // alone.
  editor_app::insert_mode_named_key(app, toolkit::Key::named(toolkit::NamedKey::Tab));
  editor_app::insert_mode_named_key(app, toolkit::Key::character("x"));
  EXPECT_EQ(text_of(app), "ab");
  // The caret is between a and b, so Delete takes the b. Enter then adds a break behind the a, and
  // Backspace removes it again, which puts the caret back at 1.
  editor_app::insert_mode_named_key(app, toolkit::Key::named(toolkit::NamedKey::Delete));
  EXPECT_EQ(text_of(app), "a");
  editor_app::insert_mode_named_key(app, toolkit::Key::named(toolkit::NamedKey::Enter));
  EXPECT_EQ(text_of(app), "a\n");
  editor_app::insert_mode_named_key(app, toolkit::Key::named(toolkit::NamedKey::Backspace));
  EXPECT_EQ(text_of(app), "a");
  EXPECT_EQ(editor_app::focused_leaf(app).caret().value, 1u);
  editor_app::leave_insert_mode(app);
  auto& text = *editor_app::focused_document_mut(app).text();
  // The three edits belong to one Insert session, so a single undo restores ab.
  ASSERT_TRUE(text.undo().has_value());
  EXPECT_EQ(text.text().to_string(), "ab");
}

TEST(InsertNamedKeys, BackspaceInAColumnInsertTrimsItsText) {
  EditorApp app = text_app("ab\nab");
  // The block covers the start of both lines. Backspace cuts xy down to x before Escape ends the
  // insert, so each line gets x alone.
  type(app, "<C-v>jIxy<BS><Esc>");
  EXPECT_EQ(text_of(app), "xab\nxab");
}

}  // namespace modes_test
