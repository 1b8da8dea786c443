#include "vessmer-editor/src/render/text_pane.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-diff/src/lib.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/app/rows.hpp"
#include "vessmer-editor/src/render/document_pane.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-editor/src/vim/brackets.hpp"
#include "zqm-core/src/ui/ime_anchor.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {

namespace {

using editor_app::EditorApp;
using editor_app::EditorDocument;
using editor_app::EditorMessage;
using editor_app::EditorPane;
using vessmer_text::CharOffset;
using vessmer_text::HighlightKind;
using vessmer_text::TextDocument;
namespace message = editor_app::message;

constexpr float kTintAlpha = 0.15f;
constexpr float kWashAlpha = 0.4f;

theme::Color with_alpha(theme::Color c, float alpha) {
  c.a = alpha;
  return c;
}

// One styled piece of a row, in display columns (end exclusive).
struct StyleRun {
  std::size_t start = 0;
  std::size_t end = 0;
  theme::Color color;
  std::optional<theme::Color> background;
  toolkit::Font font;
};
using Runs = std::vector<StyleRun>;

// A line in display cells: the expanded text (a tab becomes the spaces up to the next stop),
// where each cell starts in it, and the first cell of every character, with the line's width
// after the last.
struct CellLine {
  std::string expanded;
  // A line of ASCII without tabs is a cell a byte and a column a character: the tables below
  // stay empty.
  bool plain = false;
  std::vector<std::uint32_t> cell_start;  // one per cell, then the text's end
  std::vector<std::size_t> column_of;

  std::size_t width() const { return plain ? expanded.size() : cell_start.size() - 1; }
  // While expanding, before the closing entry of `cell_start`.
  std::size_t width_so_far() const { return cell_start.size(); }
  std::size_t chars() const { return plain ? expanded.size() : column_of.size() - 1; }
  // The display column of a character column, the width past the end.
  std::size_t column(std::size_t char_column) const {
    const std::size_t c = std::min(char_column, chars());
    return plain ? c : column_of[c];
  }
  std::string text(std::size_t from, std::size_t to) const {
    to = std::min(to, width());
    if (from >= to) return {};
    if (plain) return expanded.substr(from, to - from);
    return expanded.substr(cell_start[from], cell_start[to] - cell_start[from]);
  }
};

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

CellLine expand(std::string_view line) {
  CellLine out;
  // Most lines are ASCII without tabs: a cell a byte.
  if (std::all_of(line.begin(), line.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\t'; })) {
    out.expanded.assign(line);
    out.plain = true;
    return out;
  }
  out.expanded.reserve(line.size());
  out.cell_start.reserve(line.size() + 1);
  out.column_of.reserve(line.size() + 1);
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t length =
        std::min(utf8_length(static_cast<unsigned char>(line[at])), line.size() - at);
    out.column_of.push_back(out.width_so_far());
    if (line[at] == '\t') {
      const std::size_t stop = editor_app::kTabStop - out.width_so_far() % editor_app::kTabStop;
      for (std::size_t i = 0; i < stop; ++i) {
        out.cell_start.push_back(static_cast<std::uint32_t>(out.expanded.size()));
        out.expanded.push_back(' ');
      }
    } else {
      out.cell_start.push_back(static_cast<std::uint32_t>(out.expanded.size()));
      out.expanded.append(line.substr(at, length));
    }
    at += length;
  }
  out.column_of.push_back(out.width_so_far());
  out.cell_start.push_back(static_cast<std::uint32_t>(out.expanded.size()));
  return out;
}

std::size_t digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

std::pair<theme::Color, toolkit::Font> kind_style(const theme::ResolvedTheme& t,
                                                  HighlightKind kind) {
  using toolkit::FontStyle;
  using toolkit::Weight;
  switch (kind) {
    case HighlightKind::Comment:
      return {t.syntax.comment, hack_font(Weight::Normal, FontStyle::Italic)};
    case HighlightKind::String:
      return {t.syntax.string, hack_font()};
    case HighlightKind::Number:
      return {t.syntax.number, hack_font()};
    case HighlightKind::Mnemonic:
    case HighlightKind::Keyword:
      return {t.syntax.mnemonic, hack_font()};
    case HighlightKind::IllegalMnemonic:
      return {t.syntax.illegal_mnemonic, hack_font(Weight::Bold)};
    case HighlightKind::Directive:
    case HighlightKind::Type:
      return {t.syntax.directive, hack_font()};
    case HighlightKind::Label:
    case HighlightKind::Function:
      return {t.syntax.label, hack_font(Weight::Bold)};
    case HighlightKind::Variable:
    case HighlightKind::Property:
      return {t.fg, hack_font()};
    case HighlightKind::Constant:
      return {t.syntax.number, hack_font()};
    case HighlightKind::Escape:
      return {t.syntax.string, hack_font(Weight::Bold)};
    default:
      return {t.syntax.number, hack_font()};
  }
}

// Replaces the colours of [start, end) and keeps the runs' fonts; columns no run covered get a
// regular run. Later washes are applied over earlier ones.
Runs wash_columns(const Runs& runs, std::size_t start, std::size_t end, theme::Color color,
                  theme::Color background) {
  if (start >= end) return runs;
  Runs out;
  out.reserve(runs.size() + 3);
  std::size_t at = start;
  bool gap_done = false;
  const auto close_gap = [&] {
    if (gap_done) return;
    if (at < end) out.push_back({at, end, color, background, hack_font()});
    gap_done = true;
  };
  for (const StyleRun& run : runs) {
    if (run.end <= start) {
      out.push_back(run);
      continue;
    }
    if (run.start >= end) {
      close_gap();
      out.push_back(run);
      continue;
    }
    if (run.start < start) {
      StyleRun head = run;
      head.end = start;
      out.push_back(head);
    }
    const std::size_t from = std::max(run.start, start);
    if (at < from) out.push_back({at, from, color, background, hack_font()});
    const std::size_t to = std::min(run.end, end);
    out.push_back({from, to, color, background, run.font});
    at = to;
    if (run.end > end) {
      close_gap();
      StyleRun tail = run;
      tail.start = end;
      out.push_back(tail);
    }
  }
  close_gap();
  return out;
}

struct Metrics {
  float font_size;
  float cell;
  float line;
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

// What a press on a piece of the gutter does.
enum class Press : std::uint8_t { None, RevertHunk, ToggleFold };

// One piece of a row: text in fixed cells, in its colour and font, on its background.
struct Piece {
  std::string text;
  theme::Color color;
  toolkit::Font font;
  std::optional<theme::Color> background;
  Press press = Press::None;
};

// Everything a row is drawn from. Rows whose model did not change since the last frame are
// kept as they were built, so the model must hold every input of the row's element.
struct RowModel {
  Metrics metrics;
  std::size_t line = 0;
  std::uint32_t pane = 0;
  std::vector<Piece> pieces;
  std::optional<theme::Color> tint;  // a comparison's changed line

  void add(std::string text, theme::Color color, toolkit::Font font,
           std::optional<theme::Color> background = std::nullopt, Press press = Press::None) {
    pieces.push_back({std::move(text), color, std::move(font), background, press});
  }
  // The model as bytes: equal keys, equal rows.
  std::string key() const;
};

template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put_color(std::string& out, const theme::Color& c) {
  put(out, c.r), put(out, c.g), put(out, c.b), put(out, c.a);
}

void put_text(std::string& out, std::string_view text) {
  put(out, text.size());
  out.append(text);
}

std::string RowModel::key() const {
  // Room for all of it at once: a row's long piece (a comment) outgrows any guess.
  std::size_t size = 64;
  for (const Piece& p : pieces)
    size += p.text.size() + p.font.family.size() + 2 * sizeof(std::size_t) + 48;
  std::string out;
  out.reserve(size);
  put(out, metrics.font_size), put(out, metrics.cell), put(out, metrics.line);
  put(out, line), put(out, pane);
  put(out, tint.has_value());
  if (tint) put_color(out, *tint);
  for (const Piece& p : pieces) {
    put_text(out, p.text);
    put_color(out, p.color);
    put_text(out, p.font.family);
    put(out, p.font.weight), put(out, p.font.style);
    put(out, p.background.has_value());
    if (p.background) put_color(out, *p.background);
    put(out, p.press);
  }
  return out;
}

// The runs' part of [from, to): runs in their style, columns between them in `fg`, regular.
void row_spans(RowModel& row, const CellLine& line, std::size_t from, std::size_t to,
               const Runs& runs, theme::Color fg) {
  to = std::min(to, line.width());
  std::size_t at = from;
  for (const StyleRun& run : runs) {
    if (at >= to) break;
    if (run.end <= at) continue;
    const std::size_t start = std::max(run.start, at);
    if (start >= to) break;
    if (at < start) row.add(line.text(at, start), fg, hack_font());
    const std::size_t end = std::min(run.end, to);
    row.add(line.text(start, end), run.color, run.font, run.background);
    at = end;
  }
  if (at < to) row.add(line.text(at, to), fg, hack_font());
}

std::string mark_letters(const std::vector<char>* letters, std::size_t segment) {
  if (letters == nullptr || letters->empty() || segment > 0) return "  ";
  if (letters->size() == 1) return std::string(1, (*letters)[0]) + " ";
  if (letters->size() == 2) return std::string{(*letters)[0], (*letters)[1]};
  return std::string(1, (*letters)[0]) + "+";
}

struct Bracketed {
  std::size_t first;
  std::size_t second;
};

// The bracket at or before the caret and its partner, as two character offsets (lower first).
std::optional<Bracketed> bracket_pair(const EditorApp& app, const EditorPane& pane,
                                      const TextDocument& text, std::size_t caret) {
  const std::size_t len = text.len_chars();
  const std::size_t p = std::min(caret, len);
  const bool block_caret =
      app.keymap_profile == editor_app::kProfileVim && pane.mode != editor_app::kModeInsert;
  std::vector<std::size_t> candidates;
  if (block_caret) {
    if (caret < len) candidates.push_back(p);
  } else {
    if (p > 0) candidates.push_back(p - 1);
    if (caret < len) candidates.push_back(p);
  }
  for (const std::size_t position : candidates) {
    // Most carets are beside no bracket: that is told without copying the window around it.
    const char32_t here = text.rope().char_at(CharOffset{position});
    if (here > 0x7f ||
        std::string_view("()[]{}").find(static_cast<char>(here)) == std::string_view::npos)
      continue;
    const std::size_t from = position > brackets::kWindow ? position - brackets::kWindow : 0;
    const std::size_t to = std::min(position + brackets::kWindow + 1, len);
    const std::string window = text.rope().slice({CharOffset{from}, CharOffset{to}}).to_string();
    // Byte offsets of the window's characters, so the matcher's answers map back to offsets.
    std::vector<std::size_t> char_start;
    char_start.reserve(to - from + 1);
    for (std::size_t at = 0; at < window.size();) {
      char_start.push_back(at);
      at += std::min(utf8_length(static_cast<unsigned char>(window[at])), window.size() - at);
    }
    const std::size_t origin_char = position - from;
    if (origin_char >= char_start.size()) continue;
    const std::size_t origin = char_start[origin_char];
    const auto char_of = [&](std::size_t byte) {
      return from +
             static_cast<std::size_t>(std::lower_bound(char_start.begin(), char_start.end(), byte) -
                                      char_start.begin());
    };
    const auto probe =
        syntax_region_probe(text, CharOffset{from}, window, text.syntax_at(CharOffset{position}));
    const auto accepts = [&](std::size_t candidate, std::size_t) { return probe(candidate); };
    const auto partner = brackets::find_match(window.data(), window.size(), origin, accepts);
    if (!partner) continue;
    const std::size_t other = char_of(*partner);
    return Bracketed{std::min(position, other), std::max(position, other)};
  }
  return std::nullopt;
}

// The selection painted on one line, in character columns (end exclusive), or nothing.
struct LineSelection {
  std::size_t start;
  std::size_t end;
  friend bool operator==(const LineSelection&, const LineSelection&) = default;
};

struct SelectionShape {
  bool painted = false;
  std::size_t start_line = 0, start_column = 0;
  std::size_t end_line = 0, end_column = 0;
  std::size_t anchor_column = 0, caret_column = 0;
  std::uint8_t kind = 0;  // 0 charwise, 1 lines, 2 block
  bool inclusive = false;
};

std::optional<LineSelection> selection_on_line(const SelectionShape& s, std::size_t line,
                                               std::size_t line_chars) {
  if (!s.painted || line < s.start_line || line > s.end_line) return std::nullopt;
  if (s.kind == 1) return LineSelection{0, line_chars};
  if (s.kind == 2) {
    const std::size_t left = std::min(s.anchor_column, s.caret_column);
    const std::size_t right = std::max(s.anchor_column, s.caret_column) + 1;
    if (left >= line_chars) return std::nullopt;
    return LineSelection{left, std::min(right, line_chars)};
  }
  const std::size_t from = line == s.start_line ? s.start_column : 0;
  std::size_t to = line == s.end_line ? s.end_column + (s.inclusive ? 1 : 0) : line_chars;
  to = std::min(to, line_chars);
  if (from >= to) return std::nullopt;
  return LineSelection{from, to};
}

// The text of the lines a frame shows, read from the rope in one piece: each line's bounds are
// found once, where looking every line up alone would walk the rope four times a line.
class ShownLines {
 public:
  ShownLines(const TextDocument& text, std::size_t first, std::size_t last) : first_(first) {
    const vessmer_text::Rope& rope = text.rope();
    const std::size_t count = text.len_lines();
    if (count == 0 || first > last) return;
    last = std::min(last, count - 1);
    // The rope is walked for the first line and the end of the last; the starts between are
    // the breaks inside the block.
    const CharOffset from = rope.line_to_char(first);
    const CharOffset to = last + 1 < count ? rope.line_to_char(last + 1) : rope.end();
    block_ = rope.slice({from, to}).to_string();
    bytes_.reserve(last - first + 2);
    bytes_.push_back(0);
    for (const std::size_t end : vessmer_text::break_ends(block_)) {
      if (bytes_.size() == last - first + 1) break;
      bytes_.push_back(end);
    }
    bytes_.push_back(block_.size());
    ZQM_INVARIANT(bytes_.size() == last - first + 2, "the block holds the shown lines");
    // Character offsets of the same starts.
    starts_.reserve(bytes_.size());
    std::size_t chars = from.value, at = 0;
    for (const std::size_t byte : bytes_) {
      chars += vessmer_text::count_utf8_chars(std::string_view(block_).substr(at, byte - at));
      at = byte;
      starts_.push_back(chars);
    }
    last_ = last;
    count_ = count;
  }
  bool holds(std::size_t line) const { return !starts_.empty() && line >= first_ && line <= last_; }
  // As `lines::line_range` gives it: a closing LF, or CR LF, is not part of the content.
  vessmer_text::LineRange range(std::size_t line) const {
    const std::size_t i = line - first_;
    std::size_t content_end = starts_[i + 1];
    std::size_t end_byte = bytes_[i + 1];
    if (line + 1 < count_ && end_byte > bytes_[i] && block_[end_byte - 1] == '\n') {
      --content_end, --end_byte;
      if (end_byte > bytes_[i] && block_[end_byte - 1] == '\r') --content_end;
    }
    return {CharOffset{starts_[i]}, CharOffset{content_end}, CharOffset{starts_[i + 1]}};
  }
  std::string_view text(std::size_t line, const vessmer_text::LineRange& r) const {
    const std::size_t i = line - first_;
    std::size_t end_byte = bytes_[i + 1];
    for (std::size_t n = r.next_start.value - r.content_end.value; n > 0; --n) --end_byte;
    return std::string_view(block_).substr(bytes_[i], end_byte - bytes_[i]);
  }

 private:
  std::size_t first_ = 0;
  std::size_t last_ = 0;
  std::size_t count_ = 0;
  std::vector<std::size_t> starts_;  // char offsets of the lines' starts, then the last's end
  std::vector<std::size_t> bytes_;   // the same in the block's bytes
  std::string block_;
};

// Everything a pane's rows share, computed once per frame.
struct PaneFrame {
  const EditorApp& app;
  const EditorPane& pane;
  const TextDocument& text;
  const theme::ResolvedTheme& theme;
  Metrics metrics;
  bool focused;
  bool diff_pane;
  std::optional<editor_app::PaneChanges> changes;
  std::vector<std::uint64_t> hunk_starts;  // on this pane's side, ascending
  std::size_t digit_cells;
  std::size_t columns;
  std::size_t caret;
  std::size_t caret_line = 0;
  std::size_t caret_column = 0;
  SelectionShape selection;
  std::optional<Bracketed> brackets;
  std::map<std::size_t, std::vector<char>> marks;
  bool has_language;
  std::optional<std::string> literal_term;  // the shared term, while the find bar is closed
  bool search_shown;
  const ShownLines* shown = nullptr;

  std::size_t gutter_cells() const { return digit_cells + (diff_pane ? 7 : 6); }
};

// The operation whose range on this side holds the line, and its index.
std::optional<std::size_t> op_at(const PaneFrame& f, std::size_t line) {
  if (!f.changes) return std::nullopt;
  const auto& ops = *f.changes->ops;
  const bool current = f.changes->current;
  // Ops are in order on both sides; find the first whose side range ends after the line.
  const auto found = std::partition_point(ops.begin(), ops.end(), [&](const diff::DiffOp& op) {
    const std::uint64_t start = current ? op.new_start : op.old_start;
    const std::uint64_t len = current ? op.new_len : op.old_len;
    return start + len <= line;
  });
  for (auto it = found; it != ops.end(); ++it) {
    const std::uint64_t start = current ? it->new_start : it->old_start;
    const std::uint64_t len = current ? it->new_len : it->old_len;
    if (start > line) break;
    if (line < start + len) return static_cast<std::size_t>(it - ops.begin());
  }
  return std::nullopt;
}

diff::DiffTag tag_at(const PaneFrame& f, std::size_t line) {
  const auto index = op_at(f, line);
  return index ? (*f.changes->ops)[*index].tag : diff::DiffTag::Equal;
}

// A wash over characters of a line: [from, to) in character columns.
struct Wash {
  std::size_t from = 0;
  std::size_t to = 0;
  friend bool operator==(const Wash&, const Wash&) = default;
};

// A syntax colour over characters of a line: [from, to) in character columns.
struct SyntaxSpan {
  std::size_t from = 0;
  std::size_t to = 0;
  HighlightKind kind = HighlightKind::None;
  friend bool operator==(const SyntaxSpan&, const SyntaxSpan&) = default;
};

// The characters of this line that differ from its paired line on the other side.
std::vector<Wash> intra_line_changes(const PaneFrame& f, std::size_t line,
                                     const std::string& own_text) {
  std::vector<Wash> out;
  const auto index = op_at(f, line);
  if (!index) return out;
  const auto& ops = *f.changes->ops;
  const bool current = f.changes->current;
  const diff::DiffOp& op = ops[*index];
  const diff::DiffOp* del = nullptr;
  const diff::DiffOp* ins = nullptr;
  if (!current && op.tag == diff::DiffTag::Delete && *index + 1 < ops.size()) {
    del = &op;
    ins = &ops[*index + 1];
  } else if (current && op.tag == diff::DiffTag::Insert && *index > 0) {
    del = &ops[*index - 1];
    ins = &op;
  }
  if (del == nullptr || del->tag != diff::DiffTag::Delete || ins->tag != diff::DiffTag::Insert ||
      del->old_len != ins->new_len)
    return out;
  const std::size_t k = line - (current ? ins->new_start : del->old_start);
  // The partner pane holds the other side's text.
  const EditorPane* partner = nullptr;
  for (const auto& tab : f.app.tabs.tabs) {
    if (const auto* tree = tab.content.tree()) {
      if ((partner = panel::find_leaf(*tree, f.pane.diff->partner))) break;
    }
  }
  if (partner == nullptr) return out;
  const auto other = f.app.documents.find(partner->document);
  if (other == f.app.documents.end() || other->second.text() == nullptr) return out;
  const std::size_t other_line = current ? del->old_start + k : ins->new_start + k;
  const std::string other_text = other->second.text()->line_string(other_line);
  const auto chars =
      current ? diff::diff_chars(other_text, own_text) : diff::diff_chars(own_text, other_text);
  for (const diff::DiffOp& c : chars) {
    if (c.tag == diff::DiffTag::Equal) continue;
    const std::uint64_t start = current ? c.new_start : c.old_start;
    const std::uint64_t len = current ? c.new_len : c.old_len;
    if (len == 0) continue;
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(start + len)});
  }
  return out;
}

// The fold headed by `line`, or nothing: the ranges are ordered by their headers.
const vessmer_text::FoldRange* fold_headed_by(const EditorPane& pane, std::size_t line) {
  const auto& ranges = pane.folds.ranges;
  const auto at = std::partition_point(ranges.begin(), ranges.end(),
                                       [&](const auto& r) { return r.header < line; });
  return at != ranges.end() && at->header == line ? &*at : nullptr;
}

// The hidden lines of a collapsed fold headed by `line`, or nothing.
std::optional<std::uint64_t> collapsed_lines(const EditorPane& pane, std::size_t line) {
  const bool collapsed = std::any_of(pane.folds.collapsed.begin(), pane.folds.collapsed.end(),
                                     [&](const auto& c) { return c.header_line == line; });
  if (!collapsed) return std::nullopt;
  if (const auto* range = fold_headed_by(pane, line)) return range->last - range->first + 1;
  return std::nullopt;
}

// What a frame's rows share besides the theme they are drawn in: a row is drawn from the
// theme, these and its own inputs alone.
struct RowLook {
  std::uint64_t theme = 0;  // the theme's number (`theme_serial`)
  Metrics metrics;
  std::uint32_t pane = 0;
  std::size_t digit_cells = 0;
  bool diff_pane = false;
  bool diff_current = false;  // this pane shows the comparison's current side
  bool wrap = false;
  std::size_t hscroll = 0;
  std::size_t columns = 1;
  theme::Color caret_color;

  friend bool operator==(const RowLook&, const RowLook&) = default;
};

// Everything of one row that is its own, by value: two rows with equal inputs under the same
// look are drawn alike.
struct RowInputs {
  std::size_t line = 0;
  std::size_t segment = 0;
  std::string text;  // the line's content, without its break
  std::vector<SyntaxSpan> spans;
  std::vector<Wash> changes;         // a comparison's changed characters
  std::vector<Wash> washes;          // search matches and the bracket pair, later over earlier
  std::optional<std::size_t> caret;  // the focused caret's character column on this line
  std::optional<LineSelection> selection;
  std::string marks;                    // the gutter's two mark cells
  std::optional<bool> fold;             // a fold headed here: collapsed or open
  std::optional<std::uint64_t> hidden;  // the lines a collapsed fold headed here hides
  diff::DiffTag tag = diff::DiffTag::Equal;
  bool hunk_start = false;

  friend bool operator==(const RowInputs&, const RowInputs&) = default;
};

// The row's inputs, written over `in` (which keeps its room from row to row).
void row_inputs(const PaneFrame& f, const editor_app::DisplayRow& display_row, RowInputs& in) {
  const std::size_t n = display_row.line;
  in.line = n;
  in.segment = display_row.segment;
  in.spans.clear();
  in.changes.clear();
  in.washes.clear();
  in.caret.reset();
  in.fold.reset();
  in.tag = diff::DiffTag::Equal;
  in.hunk_start = false;
  // One lookup of the line serves its text and its bounds.
  const bool shown = f.shown != nullptr && f.shown->holds(n);
  const auto range = shown ? f.shown->range(n) : f.text.line_range(n);
  if (shown)
    in.text.assign(f.shown->text(n, range));
  else
    in.text = f.text.rope().slice({range.start, range.content_end}).to_string();
  const std::size_t line_start = range.start.value;
  const std::size_t line_end = range.content_end.value;

  if (f.has_language) {
    // The spans of every shown line pass through one list that keeps its room.
    thread_local std::vector<vessmer_text::HighlightSpan> spans;
    if (f.text.spans_into(range.start, range.content_end, spans)) {
      in.spans.reserve(spans.size());
      for (const auto& span : spans) {
        if (span.kind == HighlightKind::None) continue;
        if (span.end <= line_start || span.start >= line_end) continue;
        const std::size_t from = span.start > line_start ? span.start - line_start : 0;
        const std::size_t to = std::min<std::uint64_t>(span.end, line_end) - line_start;
        in.spans.push_back({from, to, span.kind});
      }
    }
  }
  if (f.diff_pane) {
    in.changes = intra_line_changes(f, n, in.text);
    in.tag = tag_at(f, n);
    in.hunk_start = std::binary_search(f.hunk_starts.begin(), f.hunk_starts.end(), n);
  }

  const auto wash = [&](std::size_t from, std::size_t to) {
    from = std::max(from, line_start);
    to = std::min(to, line_end);
    if (from < to) in.washes.push_back({from - line_start, to - line_start});
  };
  if (f.search_shown) {
    if (f.app.find_bar) {
      // The matches are sorted and never overlap, so their ends ascend too: the first that
      // ends inside or after the line is found by bisection, and the walk stops at the first
      // that starts past it. A frame costs the same with a million matches as with none.
      const auto& matches = f.app.find_bar->matches;
      auto match = std::partition_point(matches.begin(), matches.end(),
                                        [&](const auto& m) { return m.end.value <= line_start; });
      for (; match != matches.end() && match->start.value < line_end; ++match)
        wash(match->start.value, match->end.value);
    } else if (f.literal_term) {
      const std::string& term = *f.literal_term;
      for (std::size_t at = in.text.find(term); at != std::string::npos;
           at = in.text.find(term, at + term.size())) {
        const std::size_t first = toolkit::count_chars(std::string_view(in.text).substr(0, at));
        wash(line_start + first, line_start + first + toolkit::count_chars(term));
      }
    }
  }
  if (f.brackets) {
    wash(f.brackets->first, f.brackets->first + 1);
    wash(f.brackets->second, f.brackets->second + 1);
  }

  if (f.focused && n == f.caret_line) in.caret = f.caret_column;
  in.selection = selection_on_line(f.selection, n, line_end - line_start);

  const auto marks = f.marks.find(n);
  in.marks = mark_letters(marks == f.marks.end() ? nullptr : &marks->second, in.segment);
  // Fold marker: the fold headed by this line, collapsed or open.
  if (in.segment == 0 && fold_headed_by(f.pane, n) != nullptr) {
    in.fold = std::any_of(f.pane.folds.collapsed.begin(), f.pane.folds.collapsed.end(),
                          [&](const auto& c) { return c.header_line == n; });
  }
  in.hidden = collapsed_lines(f.pane, n);
}

// A piece of the gutter: regular Hack.
void gutter_piece(RowModel& row, std::string text, theme::Color color, Press press = Press::None) {
  row.add(std::move(text), color, hack_font(), std::nullopt, press);
}

void gutter(const theme::ResolvedTheme& t, const RowLook& look, const RowInputs& in,
            RowModel& row) {
  std::string number = in.segment == 0 ? std::to_string(in.line + 1) : std::string();
  if (number.size() < look.digit_cells) number.insert(0, look.digit_cells - number.size(), ' ');
  gutter_piece(row, std::move(number), t.muted);

  if (look.diff_pane) {
    if (in.tag == diff::DiffTag::Equal) {
      gutter_piece(row, " ", t.muted);
    } else if (in.segment == 0 && in.hunk_start) {
      gutter_piece(row, "↶", t.accent, Press::RevertHunk);
    } else {
      const bool deleted = in.tag == diff::DiffTag::Delete;
      gutter_piece(row, deleted ? "-" : "+", deleted ? t.danger : t.ok,
                   in.segment == 0 ? Press::RevertHunk : Press::None);
    }
  }

  gutter_piece(row, in.marks, t.accent_3);
  if (in.fold) {
    gutter_piece(row, *in.fold ? "▸" : "▾", *in.fold ? t.accent : t.muted, Press::ToggleFold);
  } else {
    gutter_piece(row, " ", t.muted);
  }
  gutter_piece(row, " │ ", t.muted);
}

struct BuiltRow {
  RowModel model;
  bool caret_painted = false;
  std::size_t caret_cell = 0;  // the caret's display column within the row, when painted
};

// The row's model, from the theme, the frame's look and the row's own inputs alone.
BuiltRow row_model(const theme::ResolvedTheme& t, const RowLook& look, const RowInputs& in) {
  const CellLine cells = expand(in.text);
  const std::size_t width = cells.width();
  const std::size_t c = in.caret ? cells.column(*in.caret) : 0;

  BuiltRow built;
  RowModel& row = built.model;
  row.pieces.reserve(16);  // the gutter's five and a line's few colours
  row.metrics = look.metrics;
  row.line = in.line;
  row.pane = look.pane;
  gutter(t, look, in, row);

  // Syntax colours.
  Runs runs;
  runs.reserve(in.spans.size() + 4);
  for (const SyntaxSpan& span : in.spans) {
    const std::size_t a = std::min(cells.column(span.from), width);
    const std::size_t b = std::min(cells.column(span.to), width);
    if (a >= b) continue;
    if (!runs.empty() && runs.back().end > a) continue;  // overlapping spans: first wins
    auto [color, font] = kind_style(t, span.kind);
    runs.push_back({a, b, color, std::nullopt, std::move(font)});
  }
  const auto wash = [&](const Wash& w, theme::Color color, theme::Color background) {
    runs = wash_columns(runs, std::min(cells.column(w.from), width),
                        std::min(cells.column(w.to), width), color, background);
  };
  const theme::Color changed = with_alpha(look.diff_current ? t.ok : t.danger, kWashAlpha);
  for (const Wash& w : in.changes) wash(w, t.fg, changed);
  // Search and bracket washes.
  for (const Wash& w : in.washes) wash(w, t.bg, t.accent_3);

  // The column window of this row.
  std::size_t a = 0;
  std::size_t window_end = 0;
  if (!look.wrap) {
    a = look.hscroll;
    window_end = a + look.columns;
  } else {
    const std::size_t segments = editor_app::segment_count(width, look.columns);
    const std::size_t k = std::min(in.segment, segments - 1);
    a = k * look.columns;
    window_end = k + 1 == segments ? width + 1 : a + look.columns;
  }
  const std::size_t b = std::max(a, std::min(window_end, width));
  const auto cut = [&](std::size_t v) { return std::clamp(std::min(v, width), a, b); };

  std::optional<std::pair<std::size_t, std::size_t>> selected;
  if (in.selection) {
    selected = std::pair{std::min(cells.column(in.selection->start), width),
                         std::min(cells.column(in.selection->end), width)};
  }
  const auto selected_span = [&](std::size_t from, std::size_t to) {
    from = cut(from);
    to = cut(to);
    if (from >= to) return;
    row.add(cells.text(from, to), t.bg, hack_font(), t.selection);
  };

  if (in.caret) {
    std::size_t left = c;
    std::size_t right = c + 1;
    if (selected) {
      const auto [ss, se] = *selected;
      left = ss < c ? ss : c;
      right = se < std::min(c + 1, width) ? c + 1 : se;
    }
    row_spans(row, cells, a, cut(left), runs, t.fg);
    selected_span(left, c);
    if (c >= a && c < window_end) {
      row.add(c < width ? cells.text(c, c + 1) : " ", t.bg, hack_font(), look.caret_color);
      built.caret_painted = true;
      built.caret_cell = c - a;
    }
    selected_span(c + 1, right);
    row_spans(row, cells, cut(right), b, runs, t.fg);
  } else if (selected) {
    row_spans(row, cells, a, cut(selected->first), runs, t.fg);
    selected_span(selected->first, selected->second);
    row_spans(row, cells, cut(selected->second), b, runs, t.fg);
  } else {
    row_spans(row, cells, a, b, runs, t.fg);
  }

  // A collapsed fold shows how much it hides at the end of its header's last row.
  if (in.hidden) {
    const bool last_row =
        !look.wrap || in.segment + 1 >= editor_app::segment_count(width, look.columns);
    if (last_row) row.add("  ⋯ " + std::to_string(*in.hidden) + " lines", t.muted, hack_font());
  }

  if (look.diff_pane && in.tag != diff::DiffTag::Equal)
    row.tint = with_alpha(in.tag == diff::DiffTag::Delete ? t.danger : t.ok, kTintAlpha);
  return built;
}

// A row's own sizing: a tinted row (a comparison's changed line) fills the pane's width.
toolkit::Sizing row_sizing(const RowModel& model) {
  using toolkit::Length;
  return {model.tint ? Length::fill() : Length::shrink(), Length::shrink()};
}

// A row as one widget: its pieces, each in cells of its own width and clipped there, drawn
// and hit as a row of clipped spans (`cell_span`) would be, without a widget for each.
class CellRowWidget final : public toolkit::Widget {
 public:
  explicit CellRowWidget(std::shared_ptr<const RowModel> model) : model_(std::move(model)) {
    widths_.reserve(model_->pieces.size());
    laid_.reserve(model_->pieces.size());
    for (const Piece& p : model_->pieces)
      widths_.push_back(model_->metrics.cell * static_cast<float>(cell_count(p.text)));
  }

  const char* name() const override { return "cell row"; }
  toolkit::Concerns concerns() const override { return toolkit::kNoConcerns; }
  // A press counts where it lands; nothing is kept.
  bool holds_pointer(const toolkit::Tree&) const override { return false; }
  toolkit::Sizing size() const override { return row_sizing(*model_); }

  toolkit::Node layout(toolkit::Tree&, toolkit::LayoutContext&,
                       const toolkit::Limits& limits) override {
    // Each piece gets what the ones before it left of the width, and at most the height.
    const toolkit::Limits own = limits.width(size().width);
    laid_.clear();
    float used = 0;
    for (const float w : widths_) {
      laid_.push_back(std::min(w, std::max(0.0f, own.max().width - used)));
      used += laid_.back();
    }
    laid_height_ = laid_.empty() ? 0 : std::min(model_->metrics.line, own.max().height);
    return toolkit::Node(limits.resolve(size().width, size().height, {used, laid_height_}));
  }

  void draw(const toolkit::Tree&, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override {
    const toolkit::Rect row = layout.bounds();
    if (model_->tint) {
      const toolkit::Color tint = theme::to_toolkit(*model_->tint);
      if (tint.a > 0) ctx.painter.fill_rect(row, {}, tint);
    }
    const Metrics& m = model_->metrics;
    each_piece(row, [&](const Piece& p, const toolkit::Rect& b) {
      if (!b.intersects(ctx.viewport) && b.width > 0) return;
      if (p.background) {
        const toolkit::Color background = theme::to_toolkit(*p.background);
        if (background.a > 0) ctx.painter.fill_rect(b, {}, background);
      }
      const toolkit::Rect shown = ctx.viewport.intersection(b);
      if (shown.width <= 0 || shown.height <= 0 || p.text.empty()) return;
      if (b.y > shown.bottom() || b.y + m.line < shown.y) return;
      const toolkit::FontMetrics fm = ctx.measurer.metrics(p.font, m.font_size);
      // The glyph box is centred in the line's height.
      const float baseline = (m.line - (fm.ascent + fm.descent)) / 2 + fm.ascent;
      ctx.painter.push_clip(b);
      ctx.painter.draw_text({b.x, b.y + baseline}, p.text, p.font, m.font_size,
                            theme::to_toolkit(p.color));
      ctx.painter.pop_clip();
    });
  }

  toolkit::EventStatus on_event(toolkit::Tree&, toolkit::EventContext& ctx, toolkit::Layout layout,
                                const toolkit::Event& event) override {
    const auto* pressed = toolkit::event_as<toolkit::mouse::ButtonPressed>(event);
    if (pressed == nullptr || pressed->button != toolkit::MouseButton::Left) {
      return toolkit::EventStatus::Ignored;
    }
    std::optional<EditorMessage> message;
    each_piece(layout.bounds(), [&](const Piece& p, const toolkit::Rect& b) {
      if (p.press == Press::None || message || !ctx.cursor.is_over(b)) return;
      message = p.press == Press::RevertHunk
                    ? EditorMessage(message::RevertHunkAt{model_->line, model_->pane})
                    : EditorMessage(message::ToggleFoldAt{model_->line, model_->pane});
    });
    if (!message) return toolkit::EventStatus::Ignored;
    ctx.shell.publish(toolkit::AnyMessage(std::move(*message)));
    ctx.shell.capture_event();
    return toolkit::EventStatus::Captured;
  }

  toolkit::Interaction mouse_interaction(const toolkit::Tree&, toolkit::Layout layout,
                                         const toolkit::Cursor& cursor,
                                         const toolkit::Rect&) const override {
    toolkit::Interaction found = toolkit::Interaction::None;
    each_piece(layout.bounds(), [&](const Piece& p, const toolkit::Rect& b) {
      if (p.press != Press::None && cursor.is_over(b)) found = toolkit::Interaction::Pointer;
    });
    return found;
  }

  void operate(toolkit::Tree&, toolkit::Layout layout, toolkit::Operation& op) override {
    const auto pieces = [&](toolkit::Operation& o) {
      each_piece(layout.bounds(), [&](const Piece& p, const toolkit::Rect& b) {
        o.container(nullptr, b, true,
                    [&](toolkit::Operation& inner) { inner.text(nullptr, b, p.text); });
      });
    };
    if (model_->tint)
      op.container(nullptr, layout.bounds(), false, pieces);
    else
      pieces(op);
  }

  const RowModel& model() const { return *model_; }

  // Each piece with its cell box as last laid out, for the row at `row`.
  template <class F>
  void each_piece(const toolkit::Rect& row, const F& f) const {
    float x = 0;
    for (std::size_t i = 0; i < laid_.size(); ++i) {
      f(model_->pieces[i], toolkit::Rect{row.x + x, row.y, laid_[i], laid_height_});
      x += laid_[i];
    }
  }

 private:
  std::shared_ptr<const RowModel> model_;
  std::vector<float> widths_;  // each piece's cells
  // The pieces' widths and height in the last layout: a kept row is drawn and hit with the
  // layout it was kept with.
  std::vector<float> laid_;
  float laid_height_ = 0;
};

// A row's model with its key, in one piece: the part's key owns the model.
struct KeyedRow : std::enable_shared_from_this<KeyedRow> {
  std::string key;
  RowModel model;
};

// The row, built again only when its model changed. The part's builder holds the row by its
// address alone, so that making a part for a kept row allocates nothing: whoever holds the
// builder (the part, the lazy widget made of it) holds the key, and with it the row.
toolkit::KeptColumnWidget::Part kept_row(toolkit::LazyKey key, const KeyedRow* row) {
  const toolkit::Sizing sizing = row_sizing(row->model);
  // A row draws only its pieces: no hover, no widget state.
  return {std::move(key), sizing, [row]() -> std::unique_ptr<toolkit::Widget> {
            return std::make_unique<CellRowWidget>(
                std::shared_ptr<const RowModel>(row->shared_from_this(), &row->model));
          }};
}

// A row as the last frame of its pane built it, with what it was built from.
struct KeptRow {
  RowInputs inputs;
  toolkit::LazyKey key;  // shared with the row's part, which then knows it unchanged at once
  const KeyedRow* row = nullptr;  // owned through `key`
  bool caret_painted = false;
  std::size_t caret_cell = 0;
};

// The rows of a pane's last frame. A typed key changes a row or two: the others are taken as
// they were instead of being modelled, keyed and compared again.
struct KeptPane {
  RowLook look;
  std::vector<KeptRow> rows;  // in display order: by line, then segment
  std::uint64_t used = 0;
};

constexpr std::size_t kKeptPanes = 8;

// The kept rows of the pane `look` draws, emptied when anything the rows share changed.
KeptPane& kept_rows(const RowLook& look) {
  thread_local std::vector<KeptPane> panes;
  thread_local std::uint64_t clock = 0;
  ++clock;
  auto found = std::find_if(panes.begin(), panes.end(),
                            [&](const KeptPane& p) { return p.look.pane == look.pane; });
  if (found == panes.end()) {
    if (panes.size() >= kKeptPanes) {
      panes.erase(std::min_element(panes.begin(), panes.end(),
                                   [](const auto& a, const auto& b) { return a.used < b.used; }));
    }
    found = panes.insert(panes.end(), KeptPane{look, {}, 0});
  } else if (!(found->look == look)) {
    found->rows.clear();
  }
  found->look = look;
  found->used = clock;
  return *found;
}

struct RowResult {
  toolkit::KeptColumnWidget::Part part;
  bool caret_painted = false;
  std::size_t caret_cell = 0;  // the caret's display column within the row, when painted
};

// The row's element: the last frame's for the same line and inputs, or built now.
RowResult paint_row(const PaneFrame& f, const RowLook& look,
                    const editor_app::DisplayRow& display_row, std::vector<KeptRow>& last,
                    std::vector<KeptRow>& now, RowInputs& inputs) {
  row_inputs(f, display_row, inputs);
  const auto was =
      std::lower_bound(last.begin(), last.end(), inputs, [](const KeptRow& k, const RowInputs& in) {
        return std::pair{k.inputs.line, k.inputs.segment} < std::pair{in.line, in.segment};
      });
  if (was != last.end() && was->row != nullptr && was->inputs == inputs) {
    KeptRow& kept = now.emplace_back(std::move(*was));
    return {kept_row(kept.key, kept.row), kept.caret_painted, kept.caret_cell};
  }
  BuiltRow built = row_model(f.theme, look, inputs);
  auto row = std::make_shared<KeyedRow>();
  row->key = built.model.key();
  row->model = std::move(built.model);
  toolkit::LazyKey key(row, &row->key);
  now.push_back({inputs, key, row.get(), built.caret_painted, built.caret_cell});
  return {kept_row(std::move(key), row.get()), built.caret_painted, built.caret_cell};
}

SelectionShape selection_shape(const EditorApp& app, const EditorPane& pane,
                               const TextDocument& text, std::size_t caret) {
  SelectionShape shape;
  const std::size_t anchor = std::min(pane.anchor().value, text.len_chars());
  const bool vim = app.keymap_profile == editor_app::kProfileVim;
  if (vim) {
    shape.painted = pane.mode == editor_app::kModeCommand || pane.mode >= vim::kModeVisual;
    if (pane.mode == vim::kModeVisualLine) shape.kind = 1;
    if (pane.mode == vim::kModeVisualBlock) shape.kind = 2;
    shape.inclusive = true;
  } else {
    shape.painted = caret != anchor;
  }
  if (!shape.painted) return shape;
  const auto at = [&](std::size_t offset) {
    return text.offset_to_position(CharOffset{offset}).value_or(vessmer_text::TextPosition{});
  };
  const auto start = at(std::min(anchor, caret));
  const auto end = at(std::max(anchor, caret));
  shape.start_line = start.line;
  shape.start_column = start.column;
  shape.end_line = end.line;
  shape.end_column = end.column;
  shape.anchor_column = at(anchor).column;
  shape.caret_column = at(caret).column;
  return shape;
}

}  // namespace

std::optional<RowPaint> row_paint(const toolkit::Widget& widget, const toolkit::Rect& bounds) {
  const auto* row = dynamic_cast<const CellRowWidget*>(&widget);
  if (row == nullptr) return std::nullopt;
  RowPaint paint;
  if (row->model().tint) paint.tint = theme::to_toolkit(*row->model().tint);
  paint.text_size = row->model().metrics.font_size;
  paint.line_height = row->model().metrics.line;
  row->each_piece(bounds, [&](const Piece& p, const toolkit::Rect& b) {
    paint.pieces.push_back(
        {p.text, theme::to_toolkit(p.color),
         p.background ? std::optional(theme::to_toolkit(*p.background)) : std::nullopt, p.font, b});
  });
  return paint;
}

Element text_pane_view(const EditorApp& app, const EditorPane& pane, bool focused) {
  const auto found = app.documents.find(pane.document);
  ZQM_INVARIANT(found != app.documents.end(), "pane document");
  const EditorDocument& document = found->second;
  ZQM_INVARIANT(document.text() != nullptr, editor_app::kTextOnlyForBytes);
  const TextDocument& text = *document.text();

  // A caret or anchor left past the end by a shortened text shows at the end.
  const std::size_t caret = std::min(pane.caret().value, text.len_chars());
  PaneFrame f{app,
              pane,
              text,
              app.theme,
              Metrics{app.font_size, app.cell_width, app.line_height},
              focused,
              pane.diff.has_value(),
              std::nullopt,
              {},
              digits(std::max<std::size_t>(text.len_lines(), 1)),
              std::max<std::size_t>(editor_app::pane_text_columns(app, pane), 1),
              caret,
              0,
              0,
              {},
              std::nullopt,
              {},
              editor_app::effective_language(document) != nullptr,
              std::nullopt,
              false};
  const auto position = text.offset_to_position(CharOffset{caret});
  if (position) {
    f.caret_line = position->line;
    f.caret_column = position->column;
  }
  if (f.diff_pane) {
    f.changes = editor_app::diff_pane_changes(app, pane);
    if (f.changes) {
      for (const diff::Hunk& hunk : diff::hunks(*f.changes->ops, 0)) {
        f.hunk_starts.push_back(f.changes->current ? hunk.new_start : hunk.old_start);
      }
      std::sort(f.hunk_starts.begin(), f.hunk_starts.end());
    }
  }
  if (focused) f.brackets = bracket_pair(app, pane, text, caret);
  for (const auto& [letter, offset] : document.marks) {
    const std::size_t clamped = std::min(offset.value, text.len_chars());
    if (const auto at = text.offset_to_position(CharOffset{clamped}))
      f.marks[at->line].push_back(letter);
  }
  for (auto& [line, letters] : f.marks) std::sort(letters.begin(), letters.end());
  f.selection = selection_shape(app, pane, text, caret);
  f.search_shown = app.highlight_document == pane.document;
  if (!app.find_bar && !app.last_search.empty()) f.literal_term = app.last_search;

  std::vector<toolkit::KeptColumnWidget::Part> rows;
  std::optional<toolkit::Rect> caret_cell;
  const auto layout = editor_app::pane_rows_layout(app, pane);
  std::optional<ShownLines> shown;
  if (!layout.empty()) {
    const auto [low, high] = std::minmax_element(
        layout.begin(), layout.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    // A collapsed fold can put far lines on neighbouring rows: those are looked up alone.
    if (high->line - low->line <= 2 * layout.size() + 16) {
      shown.emplace(text, low->line, high->line);
      f.shown = &*shown;
    }
  }
  const bool vim = app.keymap_profile == editor_app::kProfileVim;
  RowLook look{theme_serial(app.theme),
               f.metrics,
               pane.id,
               f.digit_cells,
               f.diff_pane,
               f.changes && f.changes->current,
               app.wrap,
               pane.hscroll,
               f.columns,
               !vim                                   ? app.theme.cursor
               : pane.mode == editor_app::kModeInsert ? app.theme.accent_2
                                                      : app.theme.accent};
  rows.reserve(layout.size());
  KeptPane& kept = kept_rows(look);
  std::vector<KeptRow> last = std::move(kept.rows);
  kept.rows.clear();
  kept.rows.reserve(layout.size());
  RowInputs scratch;
  for (std::size_t r = 0; r < layout.size(); ++r) {
    RowResult painted = paint_row(f, look, layout[r], last, kept.rows, scratch);
    if (painted.caret_painted) {
      caret_cell = toolkit::Rect{
          static_cast<float>(painted.caret_cell + f.gutter_cells()) * app.cell_width + kInset,
          static_cast<float>(r) * app.line_height + (kInset - pane.row_offset), app.cell_width,
          app.line_height};
    }
    rows.push_back(std::move(painted.part));
  }

  auto body = toolkit::container(toolkit::kept_column<EditorMessage>(std::move(rows)))
                  .width(toolkit::Length::fill())
                  .height(toolkit::Length::fill())
                  .padding(toolkit::Padding{kInset - pane.row_offset, kInset, kInset, kInset})
                  .background(theme::to_toolkit(app.theme.bg))
                  .clip();
  if (focused || f.diff_pane) {
    const bool anchored = caret_cell && focused && editor_app::ime_requested(app);
    return Element(ime_anchor::ImeAnchor<EditorMessage>(std::move(body),
                                                        [](std::string committed) -> EditorMessage {
                                                          return message::KeyChord{
                                                              std::move(committed)};
                                                        })
                       .text_size(app.font_size)
                       .caret(anchored ? caret_cell : std::nullopt));
  }
  return Element(toolkit::stack<EditorMessage>(
      std::move(body),
      toolkit::container(toolkit::space(toolkit::Length::fill(), toolkit::Length::fill()))
          .width(toolkit::Length::fill())
          .height(toolkit::Length::fill())
          .background(theme::to_toolkit(with_alpha(app.theme.scrim, kDimAlpha)))));
}

}  // namespace editor_render
