// Keeping the caret in view, path changes and removals, and the ranges asked of the syntax
// service.
#include "vessmer-editor/tests/editor/support.hpp"

#include <functional>
#include <string>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/rows.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"

namespace editor_test {
namespace scroll_syntax_test {

using vessmer_text::CharOffset;
using vessmer_text::CharRange;

std::string numbered_lines(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// Sets an empty selection without a message, so nothing scrolls by itself. Both results are
// dereferenced unchecked, so the line and column must exist in the text.
void put_caret_on_line(EditorApp& app, std::size_t line, std::size_t column = 0) {
  auto& pane = focused_leaf_mut(app);
  const auto* text = focused_document(app).text();
  const auto offset = *text->position_to_offset({line, column});
  pane.selection = *text->check_range(offset, offset);
}

// A tab goes on to the next multiple of four, so after "ab" it adds two columns and after one
// space three. The second argument counts the characters measured, not bytes.
TEST(CaretScroll, DisplayColumns) {
  EXPECT_EQ(display_width("\t\tx", 2), 8u);
  EXPECT_EQ(display_width(" \tx", 2), 4u);
  EXPECT_EQ(display_width("ab\tc", 3), 4u);
  EXPECT_EQ(display_width("é\tx", 2), 4u) << "a character, not a byte, is one column";
}

TEST(CaretScroll, TextWithoutWrap) {
  const struct {
    std::size_t rows;
    std::size_t top;
    std::size_t caret_line;
    std::size_t want_top;
  } cases[] = {
      {10, 0, 10, 2},    // one below the last row: second-to-last row
      {10, 0, 5, 0},     // visible
      {10, 20, 5, 4},    // above: one line of margin
      {10, 20, 20, 19},  // in the top margin
      {2, 0, 2, 1},      // no margin with two rows: the caret line becomes the last row
      {2, 5, 3, 3},
  };
  for (const auto& c : cases) {
    EditorApp app = window(numbered_lines(100));
    auto& pane = focused_leaf_mut(app);
    pane.visible_rows = c.rows;
    pane.top_line = c.top;
    // A part-way offset to watch: it must be dropped when the top line changes, so that the pane
    // starts on a whole row, and left alone when the caret was already in view.
    pane.row_offset = 3;
    put_caret_on_line(app, c.caret_line);
    scroll_caret_into_view(app);
    EXPECT_EQ(focused_leaf(app).top_line, c.want_top)
        << c.rows << " " << c.top << " " << c.caret_line;
    EXPECT_EQ(focused_leaf(app).row_offset, c.want_top == c.top ? 3 : 0);
  }
}

TEST(CaretScroll, HiddenLinesDoNotCount) {
  EditorApp app = window(numbered_lines(100));
  auto& pane = focused_leaf_mut(app);
  pane.visible_rows = 10;
  pane.folds.hidden = {{2, 7}};  // six hidden lines
  put_caret_on_line(app, 12);
  scroll_caret_into_view(app);
  EXPECT_EQ(focused_leaf(app).top_line, 0u) << "line 12 is the seventh visible row";
}

TEST(CaretScroll, Horizontal) {
  EditorApp app = window(std::string(200, 'x'));
  put_caret_on_line(app, 0, 150);
  scroll_caret_into_view(app);
  // The pane shows 80 columns, so column 150 becomes the last of them. There is no margin
  // sideways; going back, column 10 becomes the first.
  EXPECT_EQ(focused_leaf(app).hscroll, 150u - 79u);
  put_caret_on_line(app, 0, 10);
  scroll_caret_into_view(app);
  EXPECT_EQ(focused_leaf(app).hscroll, 10u);
}

TEST(CaretScroll, ByteView) {
  EditorApp app = window();
  const DocumentId bytes = add_byte_document(app, std::string(400, 'b'));
  auto& pane = focused_leaf_mut(app);
  pane.document = bytes;
  pane.visible_rows = 8;
  resize(app, 2000, 800);  // wide enough for 16 bytes per row
  // Set again after the resize, which works out the rows from the window's height.
  focused_leaf_mut(app).visible_rows = 8;
  focused_leaf_mut(app).byte_caret = 160;
  ASSERT_EQ(bytes_per_row(app, focused_leaf(app)), 16u);
  scroll_caret_into_view(app);
  // Byte 160 at 16 per row is in row 10, and eight rows that end there start at 3. The byte view
  // keeps no margin: with one, the top would be 4.
  EXPECT_EQ(focused_leaf(app).top_line, 3u);
}

TEST(CaretScroll, SoftWrap) {
  // Lines of 200 columns at 80 columns: three rows each.
  std::string text;
  for (int i = 0; i < 10; ++i) text += std::string(200, 'a') + "\n";
  EditorApp app = window(text);
  run(app, message::SetWrap{true});
  auto& pane = focused_leaf_mut(app);
  pane.visible_rows = 4;
  put_caret_on_line(app, 2, 170);  // segment 2 of line 2: the ninth row
  scroll_caret_into_view(app);
  EXPECT_EQ(focused_leaf(app).top_line, 1u);
  EXPECT_EQ(focused_leaf(app).top_segment, 2u) << "three rows back: (2,1) (2,0) (1,2)";
  put_caret_on_line(app, 0, 90);
  scroll_caret_into_view(app);
  EXPECT_EQ(focused_leaf(app).top_line, 0u);
  EXPECT_EQ(focused_leaf(app).top_segment, 1u);
}

TEST(DocumentPaths, RemovedFolderMarksWhatLiesUnderIt) {
  EditorApp app = window("a", Path("/w/dir/a.txt"));
  app.documents.at(1).disk_stamp = fs_agent::Timestamp{1, 0};
  // The stamp and the change mark are set beforehand, so that the removal can be seen to clear
  // them. A missing file has nothing to reload, so the question about its change falls away.
  app.documents.at(1).changed_on_disk = true;
  run(app, message::NewTab{});
  load_into_focused_pane(app, "b", Path("/w/directory/b.txt"));
  EXPECT_EQ(path_removed(app, "/w/dir"), 1u);
  const auto& a = app.documents.at(1);
  EXPECT_TRUE(a.missing_on_disk);
  EXPECT_FALSE(a.changed_on_disk);
  EXPECT_FALSE(a.disk_stamp.has_value());
  // The buffer was never edited, but it counts as unsaved, because its text is no longer on disk.
  EXPECT_TRUE(a.is_dirty());
  for (const auto& [id, d] : app.documents) {
    if (id != 1) {
      EXPECT_FALSE(d.missing_on_disk);
    }
  }
}

// Stands in for the syntax service and notes every request: the language bound to the document at
// that moment, or "-" for none, and the ranges. It does not own the log, so the log must outlive
// the app; the tests declare it first for that reason.
class RecordingSyntax final : public SyntaxPort {
 public:
  std::vector<std::pair<std::string, std::vector<CharRange>>>* log;
  explicit RecordingSyntax(std::vector<std::pair<std::string, std::vector<CharRange>>>* l)
      : log(l) {}
  void request(vessmer_text::TextDocument& document, std::span<const CharRange> ranges) override {
    const auto* language = document.syntax().language();
    // The ranges are copied because the span only borrows them for the length of the call.
    log->emplace_back(language ? std::string(language->id) : std::string("-"),
                      std::vector<CharRange>(ranges.begin(), ranges.end()));
  }
  bool collect(vessmer_text::TextDocument&) override { return true; }
};

// Covers whole lines from `first` up to and including `end`, with the break of the last one, since
// it stops where the next line starts.
CharRange lines_range(const EditorApp& app, DocumentId id, std::size_t first, std::size_t end) {
  const auto& t = *app.documents.at(id).text();
  return {t.line_range(first).start, t.line_range(end).next_start};
}

TEST(SyntaxRequests, TwoPanesOfOneDocumentMerge) {
  EditorApp app = window(numbered_lines(200));
  focused_leaf_mut(app).visible_rows = 40;
  run(app, message::MenuAction{kSplitLeftRight});
  pane(app, 2).top_line = 30;
  pane(app, 2).visible_rows = 40;
  pane(app, 1).visible_rows = 40;
  const auto requests = syntax_requests(app);
  // Requests go by document, not by pane: two panes on one text give one request, and their
  // overlapping lines become one range.
  ASSERT_EQ(requests.size(), 1u);
  // Lines 0-40 and 30-70, each with the line after their last row; carets at 0 fall inside.
  EXPECT_EQ(requests[0].ranges, (std::vector<CharRange>{lines_range(app, 1, 0, 70)}));
}

TEST(SyntaxRequests, EndLines) {
  EditorApp app = window(numbered_lines(100));
  auto& p = focused_leaf_mut(app);
  p.visible_rows = 41;  // rows 0..40
  // The fold starts right after the last visible row, so the line after it on screen is 61, not
  // 41, and the range has to reach over the hidden lines.
  p.folds.hidden = {{41, 60}};
  auto requests = syntax_requests(app);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ranges, (std::vector<CharRange>{lines_range(app, 1, 0, 61)}))
      << "takes in the first line after the fold";

  EditorApp small = window("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
  focused_leaf_mut(small).top_line = 5;
  focused_leaf_mut(small).visible_rows = 20;
  put_caret_on_line(small, 7);
  requests = syntax_requests(small);
  ASSERT_EQ(requests.size(), 1u);
  const auto& t = *small.documents.at(1).text();
  EXPECT_EQ(requests[0].ranges,
            (std::vector<CharRange>{{t.line_range(5).start, CharOffset{t.len_chars()}}}))
      << "to the end of the text";
}

// Without folds or wrapping a pane shows the lines from its top one: the rows it asks for end
// one line after its last row, or at the text's end, with a row more while scrolled part-way
// into a line, and at the top line when it shows no row.
TEST(SyntaxRequests, EndLinesOfAPaneWithoutFoldsOrWrapping) {
  struct Case {
    std::size_t top, rows;
    float offset;
    std::size_t end;  // the last line asked for (its break included)
  };
  const Case cases[] = {
      {0, 4, 0, 4}, {0, 4, 0.5f, 5}, {6, 4, 0, 9}, {5, 20, 0, 9}, {3, 0, 0, 3}, {2, 7, 0.25f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.rows << " " << c.offset);
    EditorApp app = window("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    auto& p = focused_leaf_mut(app);
    p.top_line = c.top;
    p.visible_rows = c.rows;
    p.row_offset = c.offset;
    const auto requests = syntax_requests(app);
    ASSERT_EQ(requests.size(), 1u);
    const CharRange shown = lines_range(app, 1, c.top, c.end);
    std::vector<CharRange> want{shown};
    if (shown.start.value > 1) want.insert(want.begin(), {CharOffset{0}, CharOffset{1}});
    EXPECT_EQ(requests[0].ranges, want);
  }
}

TEST(SyntaxRequests, CaretOffScreenAddsItsCharacter) {
  EditorApp app = window(numbered_lines(100));
  focused_leaf_mut(app).visible_rows = 5;
  put_caret_on_line(app, 50, 2);
  const auto caret = focused_leaf(app).caret();
  const auto requests = syntax_requests(app);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ranges,
            (std::vector<CharRange>{lines_range(app, 1, 0, 5), {caret, caret + 1}}));
}

TEST(SyntaxRequests, NothingForBytesAndHostTabsAndPlainBindsNoLanguage) {
  std::vector<std::pair<std::string, std::vector<CharRange>>> log;
  EditorApp app = new_app(text_of("abc"), std::nullopt, std::make_unique<RecordingSyntax>(&log));
  app.documents.at(1).syntax_choice = syntax_choice::Language{"c"};
  EXPECT_TRUE(request_syntax(app));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, "c");
  app.documents.at(1).syntax_choice = syntax_choice::Plain{};
  log.clear();
  request_syntax(app);
  // Plain still sends a request, with no language bound, so the service learns that the earlier
  // one no longer applies.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, "-");

  log.clear();
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // With a host tab in front there is no document to ask about: the answer is false and the
  // service is not called.
  EXPECT_FALSE(request_syntax(app));
  EXPECT_TRUE(log.empty());

  EditorApp bytes = window();
  focused_leaf_mut(bytes).document = add_byte_document(bytes, "xyz");
  EXPECT_TRUE(syntax_requests(bytes).empty());
}

// Every message asks again; one that leaves the text, the lines on show and the caret asks for
// the ranges made before, and any change of one of them for ranges made afresh.
TEST(SyntaxRequests, RangesMadeBeforeServeOnlyWhileTextLinesAndCaretStand) {
  std::vector<std::pair<std::string, std::vector<CharRange>>> log;
  EditorApp app =
      new_app(text_of(numbered_lines(100)), std::nullopt, std::make_unique<RecordingSyntax>(&log));
  focused_leaf_mut(app).visible_rows = 10;
  // Changes the text behind the app's back, with no message and without moving the caret. The kept
  // ranges therefore have to notice the change from the text itself.
  const auto edit = [](EditorApp& a, std::size_t at, std::string_view text) {
    static_cast<void>(a.documents.at(1).text()->replace(CharOffset{at}, CharOffset{at}, text));
  };
  const struct {
    const char* what;
    std::function<void(EditorApp&)> change;
  } cases[] = {
      {"nothing", [](EditorApp&) {}},
      {"the caret off screen", [](EditorApp& a) { put_caret_on_line(a, 50, 2); }},
      {"nothing again", [](EditorApp&) {}},
      {"a longer first line", [&](EditorApp& a) { edit(a, 0, "a much longer first line "); }},
      {"the caret's line longer",
       [&](EditorApp& a) { edit(a, a.documents.at(1).text()->line_range(50).start.value, "xx"); }},
      {"scrolled", [](EditorApp& a) { focused_leaf_mut(a).top_line = 45; }},
      {"more rows", [](EditorApp& a) { focused_leaf_mut(a).visible_rows = 30; }},
      {"a second pane", [](EditorApp& a) { run(a, message::MenuAction{kSplitLeftRight}); }},
      {"nothing at last", [](EditorApp&) {}},
  };
  // The steps build on one another in a single app. Each compares what the service was asked,
  // which may come from kept ranges, with ranges worked out anew. The longer first line shows why
  // line numbers are not enough: the same lines are on show, but their ends lie 25 characters
  // later.
  for (const auto& c : cases) {
    c.change(app);
    log.clear();
    request_syntax(app);
    const auto fresh = syntax_requests(app);
    ASSERT_EQ(log.size(), 1u) << c.what;
    ASSERT_EQ(fresh.size(), 1u) << c.what;
    EXPECT_EQ(log[0].second, fresh[0].ranges) << c.what;
  }
}

}  // namespace scroll_syntax_test
}  // namespace editor_test
