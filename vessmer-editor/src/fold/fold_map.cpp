/*
 * Tracks which fold ranges of a document are collapsed and which lines that hides. Three lists
 * depend on each other: `ranges` comes from the text, `collapsed` names headers in it, and
 * `hidden` is derived from both, so a change to either of the first two must end in
 * `rebuild_hidden`. `refresh_folds` recomputes the ranges after an edit and carries the collapsed
 * entries over by header text. The stepping and search functions read only the lists and rely on
 * `ranges` being sorted by header and `hidden` being sorted and merged.
 */
#include "vessmer-editor/src/fold/fold_map.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "vessmer-text/src/fold.hpp"

namespace editor_fold {
namespace {

using vessmer_text::FoldRange;
using Hidden = std::pair<std::uint64_t, std::uint64_t>;

// The hidden range holding the line, by binary search.
const Hidden* hidden_range_of(const std::vector<Hidden>& hidden, std::uint64_t line) {
  // Finds the first range starting after the line; the one before it is the only one that can hold
  // the line.
  auto after = std::upper_bound(hidden.begin(), hidden.end(), line,
                                [](std::uint64_t l, const Hidden& h) { return l < h.first; });
  if (after == hidden.begin()) return nullptr;
  const Hidden& h = *std::prev(after);
  return line <= h.second ? &h : nullptr;
}

// The line before a hidden range: the header of the fold that starts it.
std::uint64_t line_before(const Hidden& h) {
  return h.first == 0 ? 0 : h.first - 1;
}

// The binary search needs the ranges in ascending header order. The pointer refers into the vector
// and is good only until that changes.
const FoldRange* range_with_header(const std::vector<FoldRange>& ranges, std::uint64_t header) {
  auto at = std::lower_bound(ranges.begin(), ranges.end(), header,
                             [](const FoldRange& r, std::uint64_t h) { return r.header < h; });
  return at != ranges.end() && at->header == header ? &*at : nullptr;
}

bool is_collapsed(const FoldMap& map, std::uint64_t header) {
  return std::any_of(map.collapsed.begin(), map.collapsed.end(),
                     [&](const editor_app::CollapsedFold& c) { return c.header_line == header; });
}

void sort_collapsed(FoldMap& map) {
  std::stable_sort(map.collapsed.begin(), map.collapsed.end(),
                   [](const auto& a, const auto& b) { return a.header_line < b.header_line; });
}

// Ordered before subtracting, since an unsigned difference would wrap.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

// Drops the leading whitespace, one decoded character at a time, so that a fold is still
// recognised by its text after its header was only indented differently. A line of nothing but
// whitespace gives an empty text.
std::string header_text(const TextDocument& document, std::uint64_t line) {
  const std::string text = document.line_string(line);
  std::size_t begin = 0;
  while (begin < text.size()) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, begin);
    if (vessmer_text::classify(d.code, vessmer_text::ClassScope::Motion) !=
        vessmer_text::CharClass::Whitespace)
      break;
    begin += d.length;
  }
  return text.substr(begin);
}

void rebuild_hidden(FoldMap& map) {
  std::vector<Hidden> pairs;
  pairs.reserve(map.collapsed.size());
  // An entry whose header has no range hides nothing, but it stays in `collapsed`.
  for (const auto& fold : map.collapsed) {
    if (const FoldRange* r = range_with_header(map.ranges, fold.header_line))
      pairs.emplace_back(r->first, r->last);
  }
  std::sort(pairs.begin(), pairs.end());
  map.hidden.clear();
  for (const Hidden& p : pairs) {
    // Ranges that overlap or touch become one: 3-5 and 6-8 give 3-8, and 5-6 inside 3-9 disappears
    // into it. As a result the line just after a hidden range is never hidden itself.
    if (!map.hidden.empty() && p.first <= map.hidden.back().second + 1) {
      map.hidden.back().second = std::max(map.hidden.back().second, p.second);
    } else {
      map.hidden.push_back(p);
    }
  }
}

bool set_collapsed(FoldMap& map, std::uint64_t header_line, std::optional<std::string> text,
                   bool collapse) {
  auto at = std::find_if(map.collapsed.begin(), map.collapsed.end(),
                         [&](const auto& c) { return c.header_line == header_line; });
  const bool present = at != map.collapsed.end();
  // Already in the wanted state, so nothing is rebuilt and the caller learns that nothing changed.
  if (collapse == present) return false;
  if (collapse) {
    map.collapsed.push_back({std::move(text), header_line});
    sort_collapsed(map);
  } else {
    map.collapsed.erase(at);
  }
  rebuild_hidden(map);
  return true;
}

bool close_fold(FoldMap& map, const TextDocument& document, std::uint64_t line) {
  const FoldRange* best = nullptr;
  for (const FoldRange& r : map.ranges) {
    // The header counts as part of its fold. Folds already collapsed are passed over, so closing
    // again on the same line collapses the next one outward.
    if (r.header > line || line > r.last || is_collapsed(map, r.header)) continue;
    // On equal depth the later range wins.
    if (best == nullptr || r.depth >= best->depth) best = &r;
  }
  if (best == nullptr) return false;
  const std::uint64_t header = best->header;
  return set_collapsed(map, header, header_text(document, header), true);
}

bool open_fold(FoldMap& map, std::uint64_t line) {
  if (is_collapsed(map, line)) return set_collapsed(map, line, std::nullopt, false);
  // The line is inside a collapsed fold rather than its header. Merging keeps the start of the
  // outermost fold, so that one opens first and inner ones stay collapsed.
  if (const Hidden* h = hidden_range_of(map.hidden, line))
    return set_collapsed(map, line_before(*h), std::nullopt, false);
  return false;
}

// Works from anywhere inside a fold, whereas `toggle_at_line` acts only on a line that is itself a
// header.
bool toggle_fold(FoldMap& map, const TextDocument& document, std::uint64_t line) {
  return is_collapsed(map, line) ? open_fold(map, line) : close_fold(map, document, line);
}

bool toggle_at_line(FoldMap& map, const TextDocument& document, std::uint64_t line) {
  if (range_with_header(map.ranges, line) == nullptr) return false;
  const bool collapse = !is_collapsed(map, line);
  return set_collapsed(
      map, line, collapse ? std::optional(header_text(document, line)) : std::nullopt, collapse);
}

bool open_all(FoldMap& map) {
  if (map.collapsed.empty()) return false;
  map.collapsed.clear();
  rebuild_hidden(map);
  return true;
}

bool close_all(FoldMap& map, const TextDocument& document) {
  // Collapses every range at once and rebuilds once; the same as collapsing them one by one.
  const std::size_t before = map.collapsed.size();
  for (const FoldRange& r : map.ranges) {
    if (!is_collapsed(map, r.header))
      map.collapsed.push_back({header_text(document, r.header), r.header});
  }
  // Entries are only added above, so an equal size means that every range was collapsed already.
  if (map.collapsed.size() == before) return false;
  sort_collapsed(map);
  rebuild_hidden(map);
  return true;
}

bool reveal_line(FoldMap& map, std::uint64_t line) {
  bool opened = false;
  while (hidden_range_of(map.hidden, line) != nullptr) {
    if (!open_fold(map, line)) break;
    opened = true;
  }
  return opened;
}

std::optional<std::uint64_t> previous_fold(const FoldMap& map, std::uint64_t line) {
  // Walking backwards through ascending headers makes the first match the nearest one. Headers
  // hidden in another collapsed fold are skipped.
  for (auto r = map.ranges.rbegin(); r != map.ranges.rend(); ++r) {
    if (r->header < line && !is_hidden(map, r->header)) return r->header;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> next_fold(const FoldMap& map, std::uint64_t line) {
  for (const FoldRange& r : map.ranges) {
    if (r.header > line && !is_hidden(map, r.header)) return r.header;
  }
  return std::nullopt;
}

bool is_hidden(const FoldMap& map, std::uint64_t line) {
  return hidden_range_of(map.hidden, line) != nullptr;
}

bool refresh_folds(FoldMap& map, const TextDocument& document, std::size_t tab_width) {
  const std::uint64_t revision = document.revision().value;
  if (map.computed_for == revision) return false;

  // After an edit only the lines around it are read again.
  if (map.computed_for && map.computed_tab == tab_width) {
    // Compares against the text of the last computation, so this must run before `computed_text`
    // is replaced below.
    map.ranges = vessmer_text::fold::refold(std::move(map.ranges), map.computed_text,
                                            document.rope(), tab_width, &map.indents);
  } else {
    map.ranges = vessmer_text::fold::fold_ranges(document.rope(), tab_width, &map.indents);
  }
  map.computed_for = revision;
  map.computed_text = document.rope();
  map.computed_tab = tab_width;

  // Header texts of the new ranges, each taken once when an entry asks for it: a typed key
  // reads only the headers of the collapsed folds, not every range's.
  std::unordered_map<std::size_t, std::string> headers;
  const auto header_of = [&](std::size_t i) -> std::string_view {
    // Inserts an empty text when the index is new, and `added` says that it still has to be
    // filled. The views handed out stay valid as the map grows, because its elements do not move
    // on a rehash.
    auto [at, added] = headers.try_emplace(i);
    if (added) at->second = header_text(document, map.ranges[i].header);
    return at->second;
  };
  auto text_at = [&](std::uint64_t header) -> std::optional<std::string_view> {
    const FoldRange* r = range_with_header(map.ranges, header);
    if (r == nullptr) return std::nullopt;
    // The pointer's offset in the vector is the range's index, the key of the header cache.
    return header_of(static_cast<std::size_t>(r - map.ranges.data()));
  };

  std::vector<editor_app::CollapsedFold> carried;
  for (const auto& old : map.collapsed) {
    std::optional<std::uint64_t> target;
    // An entry without a stored text can only be matched by its line. It gets a text when it is
    // carried over, so later edits can follow it.
    if (!old.header_text) {
      if (text_at(old.header_line)) target = old.header_line;
    } else if (text_at(old.header_line) == std::string_view(*old.header_text)) {
      target = old.header_line;
    } else {
      // The header moved: the nearest header with the same text, the smaller on a tie.
      for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        if (header_of(i) != *old.header_text) continue;
        const std::uint64_t h = map.ranges[i].header;
        if (!target || distance(h, old.header_line) < distance(*target, old.header_line))
          target = h;
      }
    }
    // No header has the text any more, so the fold is dropped and its lines show again.
    if (!target) continue;
    std::string text(*text_at(*target));
    // Two old entries can settle on the same header when their texts are equal; only one is kept.
    const bool twice = std::any_of(carried.begin(), carried.end(), [&](const auto& c) {
      return c.header_line == *target && c.header_text == text;
    });
    if (!twice) carried.push_back({std::move(text), *target});
  }

  // Taken out before the rebuild refills the list, to tell the caller whether the visible lines
  // changed and not merely the ranges.
  const std::vector<Hidden> before = std::move(map.hidden);
  map.collapsed = std::move(carried);
  sort_collapsed(map);
  rebuild_hidden(map);
  return map.hidden != before;
}

VisibleStep step_visible_lines(const FoldMap& map, std::uint64_t line, std::int64_t count,
                               std::uint64_t line_count) {
  // The magnitude is formed in unsigned arithmetic, where the smallest signed value does not
  // overflow.
  std::uint64_t left =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  if (count < 0) {
    for (; left > 0 && line > 0; --left) {
      line -= 1;
      if (const Hidden* h = hidden_range_of(map.hidden, line)) line = line_before(*h);
    }
    return {line, left};
  }
  for (; left > 0; --left) {
    std::uint64_t next = line + 1;
    while (const Hidden* h = hidden_range_of(map.hidden, next)) next = h->second + 1;
    // Only hidden lines or the end of the document follow, so the line stays and the steps not
    // taken are returned.
    if (next >= line_count) break;
    line = next;
  }
  return {line, left};
}

// The start line itself is returned when it is visible. The limit is exclusive, and there is no
// result when everything before it is hidden.
std::optional<std::uint64_t> next_visible_line(const FoldMap& map, std::uint64_t from,
                                               std::uint64_t limit) {
  std::uint64_t line = from;
  while (line < limit) {
    const Hidden* h = hidden_range_of(map.hidden, line);
    if (h == nullptr) return line;
    line = h->second + 1;
  }
  return std::nullopt;
}

}  // namespace editor_fold
