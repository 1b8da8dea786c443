#include "toolkit/src/display_list.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace toolkit {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

std::uint64_t mix(std::uint64_t h, float f) {
  return mix(h, static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f)));
}

std::uint64_t mix(std::uint64_t h, const Rect& r) {
  return mix(mix(mix(mix(h, r.x), r.y), r.width), r.height);
}

std::uint64_t mix(std::uint64_t h, const Color& c) {
  return mix(mix(mix(mix(h, c.r), c.g), c.b), c.a);
}

std::uint64_t mix(std::uint64_t h, const Radius& r) {
  return mix(mix(mix(mix(h, r.top_left), r.top_right), r.bottom_right), r.bottom_left);
}

std::uint64_t mix(std::uint64_t h, std::string_view s) {
  // FNV-1a over the bytes, folded in.
  std::uint64_t f = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) f = (f ^ c) * 0x100000001b3ULL;
  return mix(mix(h, f), static_cast<std::uint64_t>(s.size()));
}

Rect bounding(const Rect& a, const Rect& b) {
  const float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  const float r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
  return {l, t, r - l, btm - t};
}

bool empty(const Rect& r) {
  return !(r.width > 0 && r.height > 0);
}

}  // namespace

namespace {
std::uint64_t next_serial() {
  static std::uint64_t serial = 0;
  return ++serial;
}
}  // namespace

DisplayList::DisplayList(Rect viewport) : viewport_(viewport), serial_(next_serial()) {
  clips_.push_back(viewport);
}

bool DisplayList::copy_from_previous(std::uint64_t serial, std::size_t begin, std::size_t end) {
  if (previous_ == nullptr || previous_->serial_ != serial || begin > end ||
      end > previous_->ops_.size())
    return false;
  const DisplayList& from = *previous_;
  if (copied_from_ != serial) {
    copied_.clear();
    font_map_.assign(from.fonts_.size(), kNoFont);
    copied_from_ = serial;
  }
  if (begin < end) {
    if (!copied_.empty() && copied_.back().from + copied_.back().count == begin &&
        copied_.back().to + copied_.back().count == ops_.size())
      copied_.back().count += end - begin;
    else
      copied_.push_back({begin, ops_.size(), end - begin});
  }
  // The calls come over in one piece, and so do their texts, pictures and extras: a list's
  // tables hold those of its calls one after the other, in the calls' order, so those of a run
  // of calls lie together and only move. A font is looked up here once per frame, not once per
  // text.
  const std::size_t first = ops_.size();
  ops_.insert(ops_.end(), from.ops_.begin() + std::ptrdiff_t(begin),
              from.ops_.begin() + std::ptrdiff_t(end));
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t text_from = kNone, text_to = 0, picture_from = kNone, picture_to = 0;
  std::uint32_t extra_from = kNone, extra_to = 0;
  const auto text_base = static_cast<std::uint32_t>(texts_.size());
  const auto picture_base = static_cast<std::uint32_t>(pictures_.size());
  const auto extra_base = static_cast<std::uint32_t>(extras_.size());
  for (std::size_t i = first; i < ops_.size(); ++i) {
    DisplayOp& op = ops_[i];
    switch (op.kind) {
      case DisplayOp::Kind::Text: {
        if (text_from == kNone) text_from = op.text_at;
        text_to = op.text_at + op.text_length;
        op.text_at = op.text_at - text_from + text_base;
        std::uint16_t& mine = font_map_[op.font];
        if (mine == kNoFont) mine = font_index(from.fonts_[op.font]);
        op.font = mine;
        break;
      }
      case DisplayOp::Kind::Picture:
        if (picture_from == kNone) picture_from = op.picture;
        picture_to = op.picture + 1;
        op.picture = op.picture - picture_from + picture_base;
        break;
      default:
        break;
    }
    if (op.extra != 0) {
      if (extra_from == kNone) extra_from = op.extra - 1;
      extra_to = op.extra;
      op.extra = op.extra - extra_from + extra_base;
    }
  }
  if (text_from != kNone) texts_.append(from.texts_, text_from, text_to - text_from);
  if (picture_from != kNone)
    pictures_.insert(pictures_.end(), from.pictures_.begin() + picture_from,
                     from.pictures_.begin() + picture_to);
  if (extra_from != kNone)
    extras_.insert(extras_.end(), from.extras_.begin() + extra_from,
                   from.extras_.begin() + extra_to);
  return true;
}

void DisplayList::reset(Rect viewport) {
  viewport_ = viewport;
  serial_ = next_serial();
  previous_ = nullptr;
  copied_.clear();
  copied_from_ = 0;
  ops_.clear();
  texts_.clear();
  fonts_.clear();
  last_font_ = 0;
  pictures_.clear();
  extras_.clear();
  clips_.assign(1, viewport);
  translations_.clear();
  t_ = {};
}

void DisplayList::reserve_like(const DisplayList& other) {
  ops_.reserve(other.ops_.size());
  texts_.reserve(other.texts_.size());
}

void DisplayList::add(DisplayOp op, const DisplayExtra* extra) {
  op.clip = clip();
  op.reach = op.reach.intersection(op.clip);
  if (empty(op.reach)) return;  // draws nothing that can be seen
  const DisplayExtra& x = extra != nullptr ? *extra : kNoExtra;
  std::uint64_t h = mix(static_cast<std::uint64_t>(op.kind), op.clip);
  h = mix(mix(mix(h, op.rect), op.color), op.width);
  switch (op.kind) {
    case DisplayOp::Kind::Fill:
    case DisplayOp::Kind::Border:
      h = mix(h, x.radius);
      break;
    case DisplayOp::Kind::Shadow:
      h = mix(mix(mix(mix(h, x.radius), x.shadow.color), x.shadow.offset.x), x.shadow.offset.y);
      h = mix(h, x.shadow.blur_radius);
      break;
    case DisplayOp::Kind::Text: {
      const Font& f = fonts_[op.font];
      h = mix(mix(mix(h, op.baseline.x), op.baseline.y), text_of(op));
      h = mix(mix(mix(h, std::string_view(f.family)), static_cast<std::uint64_t>(f.weight)),
              static_cast<std::uint64_t>(f.style));
      break;
    }
    case DisplayOp::Kind::Picture:
      h = mix(mix(h, reinterpret_cast<std::uintptr_t>(pictures_[op.picture].get())), x.opacity);
      h = x.tint ? mix(mix(h, std::uint64_t{1}), *x.tint) : mix(h, std::uint64_t{0});
      break;
  }
  op.hash = h;
  if (extra != nullptr) {
    extras_.push_back(*extra);
    op.extra = static_cast<std::uint32_t>(extras_.size());
  }
  ops_.push_back(op);
}

void DisplayList::add_shape(DisplayOp::Kind kind, const Rect& r, const Radius& radius, float width,
                            Color color) {
  DisplayOp op;
  op.kind = kind;
  op.rect = r.translated(t_);
  op.reach = op.rect;
  op.width = width;
  op.color = color;
  if (radius.is_zero()) {
    add(op);
  } else {
    DisplayExtra extra;
    extra.radius = radius;
    add(op, &extra);
  }
}

void DisplayList::fill_rect(const Rect& r, const Radius& radius, Color color) {
  add_shape(DisplayOp::Kind::Fill, r, radius, 0, color);
}

void DisplayList::stroke_border(const Rect& r, const Radius& radius, float width, Color color) {
  add_shape(DisplayOp::Kind::Border, r, radius, width, color);
}

std::uint16_t DisplayList::font_index(const Font& font) {
  // Neighbouring texts mostly share a font: the last one is looked at first.
  if (fonts_.empty() || !(fonts_[last_font_] == font)) {
    auto found = std::find(fonts_.begin(), fonts_.end(), font);
    if (found == fonts_.end()) found = fonts_.insert(fonts_.end(), font);
    last_font_ = static_cast<std::uint16_t>(found - fonts_.begin());
  }
  return last_font_;
}

void DisplayList::draw_shadow(const Rect& r, const Radius& radius, const Shadow& shadow) {
  DisplayOp op;
  op.kind = DisplayOp::Kind::Shadow;
  op.rect = r.translated(t_);
  op.reach = op.rect.translated(shadow.offset).expanded(shadow.blur_radius + 1);
  DisplayExtra extra;
  extra.radius = radius;
  extra.shadow = shadow;
  add(op, &extra);
}

void DisplayList::draw_text(Point baseline, std::string_view text, const Font& font, float size,
                            Color color) {
  // Spaces leave no ink: a run of them (a gutter's empty columns) is not recorded.
  if (text.find_first_not_of(' ') == std::string_view::npos) return;
  DisplayOp op;
  op.kind = DisplayOp::Kind::Text;
  op.baseline = baseline + t_;
  op.width = size;
  op.color = color;
  // Glyphs run right from the baseline's start, a little left for slanted or overhanging
  // ones, and stay within a generous band around the baseline for any fallback face; the
  // clip bounds the rest.
  const float above = size * 1.3f + 2;
  const float below = size * 0.6f + 2;
  op.reach = {op.baseline.x - size, op.baseline.y - above,
              std::max(clip().right(), op.baseline.x) - (op.baseline.x - size), above + below};
  op.font = font_index(font);
  op.text_at = static_cast<std::uint32_t>(texts_.size());
  op.text_length = static_cast<std::uint32_t>(text.size());
  texts_.append(text);
  const std::size_t before = ops_.size();
  add(op);
  if (ops_.size() == before) texts_.resize(op.text_at);  // not kept
}

void DisplayList::draw_picture(const PictureHandle& picture, const Rect& r,
                               std::optional<Color> tint, float opacity) {
  if (!picture) return;
  DisplayOp op;
  op.kind = DisplayOp::Kind::Picture;
  op.rect = r.translated(t_);
  op.reach = op.rect;
  op.picture = static_cast<std::uint32_t>(pictures_.size());
  pictures_.push_back(picture);
  DisplayExtra extra;
  extra.tint = tint;
  extra.opacity = opacity;
  const std::size_t before = ops_.size();
  add(op, &extra);
  if (ops_.size() == before) pictures_.pop_back();
}

void DisplayList::push_clip(const Rect& r) {
  clips_.push_back(clip().intersection(r.translated(t_)));
}

void DisplayList::pop_clip() {
  if (clips_.size() > 1) clips_.pop_back();
}

void DisplayList::push_translation(Vector v) {
  translations_.push_back(t_);
  t_ = t_ + v;
}

void DisplayList::pop_translation() {
  if (translations_.empty()) return;
  t_ = translations_.back();
  translations_.pop_back();
}

void DisplayList::replay(Painter& painter, std::span<const Rect> areas) const {
  if (areas.empty()) return;
  Rect bounds = areas.front();
  for (const Rect& a : areas) bounds = bounding(bounds, a);
  // Per area, the last call that paints all of it over (a plain opaque fill whose shape and
  // clip hold the area): the calls before it are hidden there. Its pixels come out the same
  // whatever lay below, for the area's edges lie on whole pixels.
  const auto holds = [](const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.right() >= inner.right() &&
           outer.bottom() >= inner.bottom();
  };
  std::vector<std::size_t> cover(areas.size(), 0);
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const DisplayOp& op = ops_[i];
    if (op.kind != DisplayOp::Kind::Fill || op.extra != 0 || op.color.a < 1) continue;
    for (std::size_t k = 0; k < areas.size(); ++k)
      if (holds(op.rect, areas[k]) && holds(op.clip, areas[k])) cover[k] = i;
  }
  // A border paints only its ring: an area inside the ring's hole, clear of its corners'
  // rounding and of a pixel of edge smoothing, gets nothing from it (a list's frame around
  // the rows a click changed).
  const auto in_hole = [&](const DisplayOp& op, const Rect& area) {
    if (op.kind != DisplayOp::Kind::Border) return false;
    const Radius& r = extra_of(op).radius;
    const float inset =
        op.width + std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left}) + 1;
    const Rect hole{op.rect.x + inset, op.rect.y + inset, op.rect.width - 2 * inset,
                    op.rect.height - 2 * inset};
    return hole.width > 0 && hole.height > 0 && holds(hole, area);
  };
  // Whether call i shows in area k: it reaches it, paints there, and nothing later paints it
  // all over.
  const auto shows = [&](std::size_t i, std::size_t k) {
    return i >= cover[k] && ops_[i].reach.intersects(areas[k]) && !in_hole(ops_[i], areas[k]);
  };
  const Rect* clipped = nullptr;
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const DisplayOp& op = ops_[i];
    if (!op.reach.intersects(bounds)) continue;
    bool any = false;
    for (std::size_t k = 0; k < areas.size() && !any; ++k) any = shows(i, k);
    if (!any) continue;
    if (clipped == nullptr || !(*clipped == op.clip)) {
      // The call's own clip, not cut to the areas: a clip between pixels must round the same
      // in a partial paint as in a whole one. The painter's own clip keeps to the areas.
      painter.replace_clip(op.clip);
      clipped = &op.clip;
    }
    switch (op.kind) {
      case DisplayOp::Kind::Fill:
        // A plain fill is cut to each area it shows in: the painter need not walk the rest of
        // a large one (a pane's background) to find the few rows that show. The areas do not
        // overlap and their edges lie on whole pixels, so the pieces add no partly covered
        // pixels and cover none twice.
        if (op.extra == 0) {
          for (std::size_t k = 0; k < areas.size(); ++k) {
            if (!shows(i, k)) continue;
            const Rect piece = op.rect.intersection(areas[k]);
            if (piece.width > 0 && piece.height > 0) painter.fill_rect(piece, {}, op.color);
          }
        } else {
          painter.fill_rect(op.rect, extra_of(op).radius, op.color);
        }
        break;
      case DisplayOp::Kind::Border:
        painter.stroke_border(op.rect, extra_of(op).radius, op.width, op.color);
        break;
      case DisplayOp::Kind::Shadow:
        painter.draw_shadow(op.rect, extra_of(op).radius, extra_of(op).shadow);
        break;
      case DisplayOp::Kind::Text: {
        // What of the text the areas want: a line that only touches an area's edge (the row
        // below a changed one, sharing a pixel row) needs few of its glyphs, or none.
        std::optional<Rect> wanted;
        for (std::size_t k = 0; k < areas.size(); ++k) {
          if (!shows(i, k)) continue;
          const Rect piece = op.reach.intersection(areas[k]);
          if (piece.width <= 0 || piece.height <= 0) continue;
          wanted = wanted ? bounding(*wanted, piece) : piece;
        }
        painter.limit_to(wanted);
        painter.draw_text(op.baseline, text_of(op), font_of(op), op.width, op.color);
        painter.limit_to(std::nullopt);
        break;
      }
      case DisplayOp::Kind::Picture:
        painter.draw_picture(picture_of(op), op.rect, extra_of(op).tint, extra_of(op).opacity);
        break;
    }
  }
  if (clipped != nullptr) painter.replace_clip(std::nullopt);
}

bool same_op(const DisplayList& a, const DisplayOp& x, const DisplayList& b, const DisplayOp& y) {
  if (x.hash != y.hash || x.kind != y.kind || !(x.clip == y.clip) || !(x.rect == y.rect) ||
      !(x.color == y.color) || x.width != y.width)
    return false;
  switch (x.kind) {
    case DisplayOp::Kind::Fill:
    case DisplayOp::Kind::Border:
      return a.extra_of(x).radius == b.extra_of(y).radius;
    case DisplayOp::Kind::Shadow:
      return a.extra_of(x).radius == b.extra_of(y).radius &&
             a.extra_of(x).shadow == b.extra_of(y).shadow;
    case DisplayOp::Kind::Text:
      return x.baseline == y.baseline && a.text_of(x) == b.text_of(y) &&
             a.font_of(x) == b.font_of(y);
    case DisplayOp::Kind::Picture:
      return a.picture_of(x) == b.picture_of(y) && a.extra_of(x).tint == b.extra_of(y).tint &&
             a.extra_of(x).opacity == b.extra_of(y).opacity;
  }
  return false;
}

namespace {

// Marks the calls of a[a_lo, a_lo + n) and b[b_lo, b_lo + m) that Myers' shortest edit script
// keeps as clean, for scripts of at most kMaxEdits steps; after a longer one (a scrolled pane,
// a new page) every call of the stretch stays dirty. The flags count from `base` in both.
template <class Eq>
void keep_common(const Eq& eq, std::size_t a_lo, std::size_t n, std::size_t b_lo, std::size_t m,
                 std::vector<bool>& a_dirty, std::vector<bool>& b_dirty, std::size_t base) {
  // The ends the stretch shares need no search.
  while (n > 0 && m > 0 && eq(a_lo, b_lo)) {
    a_dirty[a_lo - base] = b_dirty[b_lo - base] = false;
    ++a_lo, ++b_lo, --n, --m;
  }
  while (n > 0 && m > 0 && eq(a_lo + n - 1, b_lo + m - 1)) {
    --n, --m;
    a_dirty[a_lo + n - base] = b_dirty[b_lo + m - base] = false;
  }
  if (n == 0 || m == 0) return;
  constexpr std::ptrdiff_t kMaxEdits = 128;
  const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(n), M = static_cast<std::ptrdiff_t>(m);
  const std::ptrdiff_t cap = std::min<std::ptrdiff_t>(N + M, kMaxEdits);
  const std::ptrdiff_t offset = cap + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * cap + 3), 0);
  // Before round d (from 1 on), the furthest points of diagonals -(d-1) to d-1, from index
  // (d-1)² on: the rounds' rows one after the other in one buffer.
  std::vector<std::ptrdiff_t> trace;
  const auto saved = [&](std::ptrdiff_t d, std::ptrdiff_t k) {
    return trace[static_cast<std::size_t>((d - 1) * (d - 1) + k + d - 1)];
  };
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= cap && found < 0; ++d) {
    if (d > 0) trace.insert(trace.end(), v.begin() + (offset - d + 1), v.begin() + (offset + d));
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                             ? v[offset + k + 1]
                             : v[offset + k - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < N && y < M && eq(a_lo + x, b_lo + y)) ++x, ++y;
      v[offset + k] = x;
      if (x >= N && y >= M) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return;
  std::ptrdiff_t x = N, y = M;
  for (std::ptrdiff_t d = found; d >= 0; --d) {
    const std::ptrdiff_t k = x - y;
    std::ptrdiff_t prev_k = k;
    if (d > 0) prev_k = (k == -d || (k != d && saved(d, k - 1) < saved(d, k + 1))) ? k + 1 : k - 1;
    const std::ptrdiff_t prev_x = d > 0 ? saved(d, prev_k) : 0;
    const std::ptrdiff_t prev_y = prev_x - prev_k;
    while (x > prev_x && y > prev_y) {
      --x, --y;
      a_dirty[a_lo + static_cast<std::size_t>(x) - base] = false;
      b_dirty[b_lo + static_cast<std::size_t>(y) - base] = false;
    }
    x = prev_x, y = prev_y;
  }
}

}  // namespace

std::vector<Rect> damage(const DisplayList& before, const DisplayList& after, std::size_t limit) {
  const auto& a = before.ops();
  const auto& b = after.ops();
  std::vector<Rect> out;
  if (!(before.viewport() == after.viewport())) {
    out.push_back(bounding(before.viewport(), after.viewport()));
    return out;
  }
  const auto eq = [&](std::size_t i, std::size_t j) { return same_op(before, a[i], after, b[j]); };
  // The runs of calls `after` copied from `before`, in the order they lie in both.
  const std::span<const DisplayList::CopiedRun> runs =
      after.copied_from() == before.serial() ? after.copied()
                                             : std::span<const DisplayList::CopiedRun>();

  // The calls both lists begin and end with are the same; the rest is compared in order. Where
  // they are copied calls in the same places, they are passed by a run at a time, unlooked at.
  std::size_t lo = 0;
  for (std::size_t r = 0; lo < a.size() && lo < b.size();) {
    while (r < runs.size() && runs[r].to + runs[r].count <= lo) ++r;
    if (r < runs.size() && runs[r].to <= lo && runs[r].from == runs[r].to) {
      lo = std::min({runs[r].to + runs[r].count, a.size(), b.size()});
      continue;
    }
    if (!eq(lo, lo)) break;
    ++lo;
  }
  std::size_t a_end = a.size(), b_end = b.size();
  for (std::size_t r = runs.size(); a_end > lo && b_end > lo;) {
    const std::size_t i = a_end - 1, j = b_end - 1;
    while (r > 0 && runs[r - 1].to > j) --r;
    if (r > 0 && j < runs[r - 1].to + runs[r - 1].count &&
        runs[r - 1].from + (j - runs[r - 1].to) == i) {
      const std::size_t k = std::min({j - runs[r - 1].to + 1, a_end - lo, b_end - lo});
      a_end -= k, b_end -= k;
      continue;
    }
    if (!eq(i, j)) break;
    --a_end, --b_end;
  }
  const std::size_t n = a_end - lo, m = b_end - lo;

  std::vector<bool> a_dirty(n, true), b_dirty(m, true);
  if (n > 0 && m > 0) {
    // Calls copied from `before` are shared as they stand, in order: only the stretches
    // between them are searched.
    std::size_t ai = lo, bi = lo;
    for (DisplayList::CopiedRun run : runs) {
      const std::size_t behind =
          std::max(ai > run.from ? ai - run.from : 0, bi > run.to ? bi - run.to : 0);
      if (behind >= run.count) continue;
      run.from += behind, run.to += behind, run.count -= behind;
      if (run.from >= a_end || run.to >= b_end) continue;
      run.count = std::min({run.count, a_end - run.from, b_end - run.to});
      keep_common(eq, ai, run.from - ai, bi, run.to - bi, a_dirty, b_dirty, lo);
      for (std::size_t k = 0; k < run.count; ++k)
        a_dirty[run.from + k - lo] = b_dirty[run.to + k - lo] = false;
      ai = run.from + run.count, bi = run.to + run.count;
    }
    keep_common(eq, ai, a_end - ai, bi, b_end - bi, a_dirty, b_dirty, lo);
  }
  const auto add = [&](const Rect& r) {
    for (Rect& have : out) {
      // Calls on one text line share their band: one rectangle for the line.
      if (have.y == r.y && have.height == r.height && have.x <= r.right() && r.x <= have.right()) {
        have = bounding(have, r);
        return;
      }
    }
    out.push_back(r);
  };
  for (std::size_t i = 0; i < n; ++i)
    if (a_dirty[i]) add(a[lo + i].reach);
  for (std::size_t j = 0; j < m; ++j)
    if (b_dirty[j]) add(b[lo + j].reach);
  if (out.size() > limit) {
    Rect all = out.front();
    for (const Rect& r : out) all = bounding(all, r);
    out.assign(1, all);
  }
  return out;
}

}  // namespace toolkit
