#include "vessmer-file-manager/src/views/pane_view.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/windowed_column.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/columns/columns.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "vessmer-file-manager/src/views/kept_key.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {

namespace m = app::message;
using app::Side;
using provider::EntryKind;
using provider::LocationCapability;
using view_styles::at_alpha;

namespace {

constexpr toolkit::Padding kCellPadding{3, 8, 3, 8};
constexpr float kRowGap = 1;
// Rows built above and below those on show. Every scroll of a listing is a message that lays
// the listing out again, and the cursor's row is built wherever it lies, so a few suffice: the
// rows of a press's frame are built for the two panes each time.
constexpr std::size_t kRowsBeyondView = 4;

std::string side_suffix(Side side) {
  return side == Side::Right ? "right" : "left";
}

// A cell box exactly `width` wide.
template <class B>
Element cell(B&& content, float width) {
  return toolkit::container(std::forward<B>(content))
      .width(toolkit::px(width))
      .padding(kCellPadding)
      .clip();
}

toolkit::ScrollableStyleFn listing_bars(const ResolvedTheme& th, float v) {
  return [fg = th.fg, accent = th.accent, v](toolkit::ScrollableStatus status) {
    toolkit::ScrollableStyle s;
    const bool dragged = status.kind == toolkit::ScrollableStatus::Kind::Dragged;
    auto scroller = [&](bool hovered) {
      if (dragged) return at_alpha(accent, 0.55f * accent.a);
      return at_alpha(fg, (hovered ? 0.32f : 0.1f * v) * fg.a);
    };
    const bool hovered = status.kind == toolkit::ScrollableStatus::Kind::Hovered;
    s.vertical_rail.scroller_color = scroller(hovered && status.vertical);
    s.horizontal_rail.scroller_color = scroller(hovered && status.horizontal);
    s.vertical_rail.scroller_border.radius = s.horizontal_rail.scroller_border.radius =
        toolkit::Radius::all(2);
    return s;
  };
}

// The row look: strong, light (under the pointer) or none, outlined for the cursor of a
// larger selection.
toolkit::ContainerStyle row_look(const ResolvedTheme& th, bool strong, bool light, bool outline) {
  toolkit::ContainerStyle s;
  s.background = row_background(th, strong, light);
  s.border = {outline ? at_alpha(th.accent, 0.45f) : toolkit::Color::transparent(),
              outline ? 1.0f : 0.0f, toolkit::Radius::all(3)};
  return s;
}

bool shown(const config::FileSettings& file, std::size_t column) {
  switch (column) {
    case 0:
      return true;
    case 1:
      return file.show_size;
    case 2:
      return file.show_modified;
    case 3:
      return file.show_permissions;
    default:
      return file.show_type;
  }
}

float stored_width(const config::ColumnWidths& w, std::size_t column) {
  const float widths[] = {w.name, w.size, w.modified, w.permissions, w.type};
  return widths[column];
}

Element header_row(const app::FileManager& fm, const ColumnLayout& cols, float s) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  auto row = toolkit::row<Message>().width(toolkit::px(cols.total));
  for (std::size_t c = 0; c < columns::kColumnCount; ++c) {
    if (cols.width[c] <= 0) continue;
    auto handle =
        toolkit::mouse_area<Message>(
            Element(
                toolkit::container(toolkit::space(toolkit::px(7 * s), toolkit::px(kLineHeight * t)))
                    .background(at_alpha(th.border, 0.16f))))
            .on_press(m::StartColumnResize{static_cast<std::uint8_t>(c), cols.width[c] / s})
            .on_release(m::EndColumnResize{})
            .interaction(toolkit::Interaction::ResizingHorizontally);
    // One line, shortened at its end as the cells are, beside the handle.
    const std::string_view whole = columns::kTitles[c];
    std::string shown_title =
        columns::truncate_end(whole, char_budget(cols.width[c], 16 + 7 * s, t - 2));
    const bool cut = shown_title != whole;
    Element title = label(std::move(shown_title), t - 2, th.muted).no_wrap();
    if (cut) title = with_tooltip(std::move(title), std::string(whole), th, TipAt::Pointer);
    auto inside = toolkit::row<Message>()
                      .align(toolkit::Alignment::Center)
                      .push(std::move(title))
                      .push(toolkit::horizontal_space())
                      .push(std::move(handle));
    row = std::move(row).push(
        toolkit::container(std::move(inside))
            .width(toolkit::px(cols.width[c]))
            .padding(kCellPadding)
            .style({.background = at_alpha(th.accent, 0.14f),
                    .border = {theme::to_toolkit(th.border), 1, toolkit::Radius{}}}));
  }
  return row;
}

Element parent_row(const app::FileManager& fm, Side side, const ColumnLayout& cols, float s) {
  const ResolvedTheme& th = fm.theme;
  auto row = toolkit::row<Message>().width(toolkit::px(cols.total));
  for (std::size_t c = 0; c < columns::kColumnCount; ++c) {
    if (cols.width[c] <= 0) continue;
    if (c == 0)
      row = std::move(row).push(cell(toolkit::row<Message>()
                                         .spacing(4)
                                         .push(toolkit::horizontal_space(18 * s))
                                         .push(label("..", fm.text_size, th.muted)),
                                     cols.width[c]));
    else
      row = std::move(row).push(cell(toolkit::horizontal_space(0), cols.width[c]));
  }
  auto box = toolkit::container(std::move(row))
                 .id("fm-pane-top-band-" + side_suffix(side))
                 .style(row_look(th, false, false, false));
  return toolkit::mouse_area<Message>(Element(std::move(box)))
      .on_press(m::FocusSide{side})
      .on_double_click(m::GoParent{side})
      .interaction(toolkit::Interaction::Pointer);
}

// What every entry row of one listing shares; `look` is the part of each row's key it makes.
struct RowContext {
  const app::FileManager* fm;
  const pane::Pane* pane;
  Side side;
  ColumnLayout cols;
  float s;
  bool outline_cursor;
  std::shared_ptr<const std::string> look;
};

// What every row of a listing shares: its side, the theme, the scale, the text size and the
// columns.
void put_listing_look(std::string& key, const app::FileManager& fm, Side side,
                      const ColumnLayout& cols, float s) {
  put(key, side);
  put_colours(key, fm.theme);
  put(key, s);
  put(key, fm.text_size);
  put(key, cols.width);
  put(key, cols.total);
}

// What a listing's rows are drawn from besides their entries and marks: the side their
// messages name, the theme's colours, the scale and text size, the columns and the size format.
std::string row_look(const app::FileManager& fm, Side side, const ColumnLayout& cols, float s,
                     bool outline_cursor) {
  std::string key;
  put_listing_look(key, fm, side, cols, s);
  put(key, outline_cursor);
  put(key, fm.config.file.exact_size);
  return key;
}

// Whether a row is the cursor, selected or under the pointer: what its box shows around its
// cells.
struct Marks {
  bool cursor = false;
  bool strong = false;
  bool light = false;
};

// Equality with the entry's own bytes looked at first: the rows of one listing mostly share
// their location, so two of them differ there if anywhere.
bool same_entry(const provider::EntryId& a, const provider::EntryId& b) {
  return a.opaque == b.opaque && a.location == b.location;
}

Marks marks_of(const pane::Pane& p, const provider::EntryId& id) {
  Marks m;
  m.cursor = p.cursor && same_entry(*p.cursor, id);
  if (m.cursor || p.selected.empty())
    m.strong = m.cursor;
  else if (p.selected.size() == 1)
    m.strong = same_entry(*p.selected.begin(), id);
  else
    m.strong = p.selected.contains(id);
  m.light = p.hovered && same_entry(*p.hovered, id);
  return m;
}

// Everything one row is built from, written into `key`: what its cells are built from (the
// listing's look, the entry whole, its depth and expansion), then, in the last byte, its marks.
void put_row_key(std::string& key, const RowContext& rc, const pane::VisibleRow& vr) {
  const provider::ProviderEntry& e = *vr.entry;
  key.append(*rc.look);
  put_text(key, e.id.location.provider.text);
  put_text(key, e.id.location.opaque);
  put_text(key, e.id.opaque);
  put_text(key, e.display_name);
  put_text(key, e.type_label ? std::string_view(*e.type_label) : std::string_view());
  // The plain values in one append.
  const std::uint64_t values[] = {
      e.size.has_value(),
      e.size.value_or(0),
      e.modified.has_value(),
      e.modified ? std::uint64_t(e.modified->time_since_epoch().count()) : 0,
      e.permissions.has_value(),
      e.permissions.value_or(0),
      e.type_label.has_value(),
      e.hidden,
      std::uint64_t(e.kind),
      vr.depth,
      vr.expanded};
  put(key, values);
  const Marks m = marks_of(*rc.pane, e.id);
  key.push_back(static_cast<char>(m.cursor | m.strong << 1 | m.light << 2));
}

// A row's cells: its name with its indent and arrow, and the other columns' texts.
Element row_cells(const RowContext& rc, const pane::VisibleRow& vr) {
  const app::FileManager& fm = *rc.fm;
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = rc.s;
  const provider::ProviderEntry& e = *vr.entry;
  const bool directory = e.kind == EntryKind::Directory;
  const bool link = e.kind == EntryKind::Symlink;
  const float indent = float(vr.depth) * 14 * s;

  Element arrow = directory
                      ? icon_button(vr.expanded ? icon::kExpanded : icon::kCollapsed,
                                    Message(m::ToggleExpand{rc.side, e.id}), th.accent_2, 0.75f * s)
                      : Element(toolkit::horizontal_space(18 * s));
  const Color name_color = directory ? th.accent_2 : link ? th.muted : e.hidden ? th.muted : th.fg;
  const float marker = link ? unit_advance() * t : 0;
  const std::string whole = columns::control_pictures(e.display_name);
  const std::uint64_t budget = char_budget(rc.cols.width[0], 16 + marker + 18 * s + indent + 12, t);
  std::string name = columns::truncate_middle(whole, budget);
  const bool name_cut = name.size() != whole.size() || name != whole;

  auto name_cell = cell(toolkit::row<Message>()
                            .spacing(4)
                            .align(toolkit::Alignment::Center)
                            .push(toolkit::horizontal_space(indent))
                            .push(std::move(arrow))
                            .push(label(link ? "\u21AA" : "", t, th.muted))
                            .push(label(std::move(name), t, name_color).no_wrap()),
                        rc.cols.width[0]);
  if (name_cut) name_cell = with_tooltip(std::move(name_cell), whole, th, TipAt::Pointer);

  auto cells = toolkit::row<Message>().width(toolkit::px(rc.cols.total)).push(std::move(name_cell));
  for (std::size_t c = 1; c < columns::kColumnCount; ++c) {
    if (rc.cols.width[c] <= 0) continue;
    const std::string text =
        columns::cell_text(e, static_cast<columns::Column>(c), fm.config.file.exact_size);
    std::string shown_text = columns::truncate_end(text, char_budget(rc.cols.width[c], 16, t));
    const bool cut = shown_text != text;
    Element box = cell(label(std::move(shown_text), t, th.muted).no_wrap(), rc.cols.width[c]);
    if (cut) box = with_tooltip(std::move(box), text, th, TipAt::Pointer);
    cells = std::move(cells).push(std::move(box));
  }
  return cells;
}

// A row around its cells, kept by their key (the row's but its marks): a click that marks the
// row builds its box again around the cells it had.
Element entry_row_built(const RowContext& rc, const pane::VisibleRow& vr, toolkit::LazyKey cells) {
  const app::FileManager& fm = *rc.fm;
  const ResolvedTheme& th = fm.theme;
  const provider::ProviderEntry& e = *vr.entry;
  const bool directory = e.kind == EntryKind::Directory;
  const toolkit::Sizing cells_sizing{toolkit::px(rc.cols.total), toolkit::Length::shrink()};
  auto kept_cells = toolkit::lazy<Message>(std::move(cells), cells_sizing,
                                           [rc, vr] { return row_cells(rc, vr); });
  const Marks m = marks_of(*rc.pane, e.id);
  auto box = toolkit::container(std::move(kept_cells))
                 .style(row_look(th, m.strong, m.light, m.cursor && rc.outline_cursor));
  if (m.cursor) box = std::move(box).id("fm-pane-cursor-row-" + side_suffix(rc.side));
  auto area = toolkit::mouse_area<Message>(Element(std::move(box)))
                  .on_press(m::RowClicked{rc.side, e.id})
                  .on_right_press(m::Open{app::context::OpenOnRow{e.id, rc.side}})
                  .on_enter(m::RowHovered{rc.side, e.id})
                  .on_exit(m::RowHovered{rc.side, std::nullopt})
                  .interaction(toolkit::Interaction::Pointer);
  if (e.kind == EntryKind::File || e.kind == EntryKind::DiskImage || directory)
    area = std::move(area).on_double_click(m::ActivateRow{rc.side, e.id});
  // Exactly the row's place in the listing, so that it can be kept with its layout.
  return toolkit::container(Element(std::move(area)))
      .width(toolkit::px(rc.cols.total))
      .height(toolkit::px(row_height(fm.text_size)));
}

// A row built for its key (put_row_key): the listing keeps it while the key stays, and a
// click builds again only the rows it marks.
Element entry_row(const RowContext& rc, const pane::VisibleRow& vr, toolkit::LazyKey key) {
  const toolkit::Sizing sizing{toolkit::px(rc.cols.total),
                               toolkit::px(row_height(rc.fm->text_size))};
  auto cells = std::make_shared<const std::string>(*key, 0, key->size() - 1);
  return toolkit::lazy<Message>(std::move(key), sizing, [rc, vr, cells = std::move(cells)] {
    return entry_row_built(rc, vr, cells);
  });
}

// The pane's visible rows for the listing, the toolbar and the status line, as the pane keeps
// them, and where the cursor stands among them.
struct ShownRows {
  std::shared_ptr<const pane::Rows> rows;
  std::optional<std::size_t> cursor;
};

ShownRows shown_rows_of(const pane::Pane& p) {
  std::shared_ptr<const pane::Rows> rows = pane::shown_rows(p);
  std::optional<std::size_t> cursor = p.cursor ? rows->position(*p.cursor) : std::nullopt;
  return {std::move(rows), cursor};
}

// The status line from the rows already worked out: the top-level rows are the entries counted.
std::string status_of(const pane::Pane& p, const ShownRows& shown) {
  if (!std::holds_alternative<pane::Ready>(p.listing)) return status_text(p);
  return std::to_string(shown.rows->top_level) + " items";
}

bool has(const provider::ProviderLocation& location, LocationCapability code) {
  return location.capabilities.contains(code);
}

}  // namespace

float scroll_bar_visibility(std::optional<std::chrono::steady_clock::time_point> scrolled_at,
                            std::chrono::steady_clock::time_point now) {
  if (!scrolled_at) return 0;
  const float passed = std::chrono::duration<float>(now - *scrolled_at).count();
  if (passed <= 0.7f) return 1;
  return std::max(0.0f, 1 - 2 * (passed - 0.7f));
}

std::string capabilities_text(provider::Capabilities capabilities) {
  static constexpr LocationCapability kOrder[] = {
      LocationCapability::Browse,       LocationCapability::Read,
      LocationCapability::Write,        LocationCapability::NewFolder,
      LocationCapability::NewEmptyFile, LocationCapability::Rename,
      LocationCapability::CopyInto,     LocationCapability::MoveInto,
      LocationCapability::Trash,        LocationCapability::DeletePermanently};
  std::string can = "can: ";
  std::string missing;
  bool first_can = true;
  for (LocationCapability code : kOrder) {
    const std::string_view name = provider::capability_label(code);
    if (capabilities.contains(code)) {
      if (!first_can) can += ", ";
      can += name;
      first_can = false;
    } else {
      if (!missing.empty()) missing += ", ";
      missing += name;
    }
  }
  if (!missing.empty()) can += " · not offered: " + missing;
  return can;
}

std::string location_text(const provider::ProviderLocation& location) {
  switch (location.kind) {
    case provider::LocationKind::Remote:
      return "REMOTE · " + location.display;
    case provider::LocationKind::Image:
      return "IMAGE · " + location.display;
    case provider::LocationKind::Retro:
      return "RETRO · " + location.display;
    case provider::LocationKind::Local:
      break;
  }
  return location.display;
}

std::string status_text(const pane::Pane& pane) {
  if (std::holds_alternative<pane::Loading>(pane.listing)) return "Loading…";
  if (const auto* f = std::get_if<pane::Failed>(&pane.listing)) return "Could not load: " + f->text;
  const auto n = std::count_if(pane.entries.begin(), pane.entries.end(),
                               [&](const auto& e) { return pane.show_hidden || !e.hidden; });
  return std::to_string(n) + " items";
}

ColumnLayout column_layout(const app::FileManager& fm, float width) {
  const float s = ui_scale(fm);
  ColumnLayout out;
  float sum = 0;
  for (std::size_t c = 0; c < columns::kColumnCount; ++c) {
    if (!shown(fm.config.file, c)) continue;
    out.width[c] = stored_width(fm.config.file.widths, c) * s;
    sum += out.width[c];
  }
  out.width[0] += std::max(width - sum, 0.0f);
  for (float w : out.width) out.total += w;
  return out;
}

float band_width(const app::FileManager& fm) {
  // Two frames share the area beside the 24 × s swap column; a frame's padding is 12.
  const float frame = (fm.layout_size[0] - 24 * ui_scale(fm)) / 2;
  return std::max(0.0f, frame - 24);
}

float listing_width(const app::FileManager& fm) {
  // Inside the listing box's padding of 4 on either side.
  return std::max(0.0f, band_width(fm) - 8);
}

float row_height(float text_size) {
  return kCellPadding.top + kCellPadding.bottom + kLineHeight * text_size;
}

float band_height(float text_size) {
  // 18 × s, or the text's line where that is taller (from text size 15 up), so a large text
  // is not cut off at its foot.
  return std::max(18 * ui_scale(text_size), kLineHeight * (text_size - 1));
}

Element toolbar_separator(Color color, float scale) {
  return toolkit::container(toolkit::space(toolkit::px(1), toolkit::px(16 * scale)))
      .background(theme::to_toolkit(color));
}

Element location_band(const app::FileManager& fm, Side side, float width) {
  const pane::Pane& p = app::pane_of(fm, side);
  const float size = fm.text_size - 1;
  const std::string whole = location_text(p.location);
  std::string text = columns::truncate_middle(whole, char_budget(width, 2, size));
  const bool cut = text != whole;
  const bool active = app::active_side(fm) == side;
  Element band =
      toolkit::container(
          label(std::move(text), size, active ? fm.theme.accent : fm.theme.muted).no_wrap())
          .width(toolkit::px(width))
          .height(toolkit::px(band_height(fm.text_size)))
          .clip();
  if (cut) band = with_tooltip(std::move(band), whole, fm.theme, TipAt::Pointer);
  return band;
}

namespace {

// The column header, or the ".." row below it, kept with its layout while the columns, the
// theme and the text size stay.
Element kept_head_row(const app::FileManager& fm, Side side, const ColumnLayout& cols, float s,
                      bool parent) {
  std::string key;
  put(key, parent);
  put_listing_look(key, fm, side, cols, s);
  const toolkit::Sizing sizing =
      parent ? toolkit::Sizing{toolkit::Length::shrink(), toolkit::Length::shrink()}
             : toolkit::Sizing{toolkit::px(cols.total), toolkit::Length::shrink()};
  return toolkit::lazy<Message>(std::move(key), sizing, [&fm, side, cols, s, parent] {
    return parent ? parent_row(fm, side, cols, s) : header_row(fm, cols, s);
  });
}

// The location band kept with its layout while its text, its colour and its room stay.
Element kept_location_band(const app::FileManager& fm, Side side, float width) {
  std::string key;
  put(key, side);
  put_colours(key, fm.theme);
  put(key, fm.text_size);
  put(key, width);
  put(key, app::active_side(fm) == side);
  put_text(key, location_text(app::pane_of(fm, side).location));
  const toolkit::Sizing sizing{toolkit::px(width), toolkit::px(band_height(fm.text_size))};
  return toolkit::lazy<Message>(std::move(key), sizing,
                                [&fm, side, width] { return location_band(fm, side, width); });
}

Element listing_of(const app::FileManager& fm, Side side, float width, const ShownRows& shown) {
  const pane::Pane& p = app::pane_of(fm, side);
  const float s = ui_scale(fm);
  const ColumnLayout cols = column_layout(fm, width);
  // The rows are built while the listing is laid out, which the host does only on the tree
  // built for the current state, so they may point into the pane.
  auto rows = shown.rows;
  const std::optional<std::size_t> cursor_index = shown.cursor;
  const bool outline_cursor = p.selected.size() >= 2;
  RowContext rc{&fm,
                &p,
                side,
                cols,
                s,
                outline_cursor,
                std::make_shared<const std::string>(row_look(fm, side, cols, s, outline_cursor))};

  std::vector<Element> head;
  head.push_back(kept_head_row(fm, side, cols, s, false));
  head.push_back(kept_head_row(fm, side, cols, s, true));
  auto column = toolkit::windowed_column<Message>(
      std::move(head),
      {.count = rows->rows.size(),
       .height = row_height(fm.text_size),
       .spacing = kRowGap,
       .margin = kRowsBeyondView,
       .kept = cursor_index},
      [rows, rc](std::size_t i, std::string& key) { put_row_key(key, rc, rows->rows[i]); },
      [rows, rc](std::size_t i, toolkit::LazyKey key) {
        return entry_row(rc, rows->rows[i], std::move(key));
      },
      toolkit::px(cols.total));
  return toolkit::scrollable(std::move(column))
      .id("fm-pane-tree-scroll-" + side_suffix(side))
      .direction(toolkit::ScrollDirection::Both)
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill())
      .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
      .style(listing_bars(fm.theme, scroll_bar_visibility(fm.scrolled_at[app::index_of(side)],
                                                          std::chrono::steady_clock::now())))
      .on_scroll([side](const toolkit::ScrollViewport&) { return m::PaneScrolled{side}; });
}

}  // namespace

Element pane_listing(const app::FileManager& fm, Side side, float width) {
  return listing_of(fm, side, width, shown_rows_of(app::pane_of(fm, side)));
}

// A tooltip's text with its key after " · ", or without it while the host takes the key.
static std::string toolbar_tip(const app::FileManager& fm, std::string_view what,
                               std::string_view stored) {
  std::optional<std::string> key = app::key_hint(fm, stored);
  return key ? std::string(what) + " · " + *key : std::string(what);
}

// `cursor_visible`: the cursor is known to be among the visible rows, so its entry is listed.
static std::vector<std::vector<ToolButton>> toolbar_groups(const app::FileManager& fm, Side side,
                                                           bool cursor_visible) {
  const pane::Pane& p = app::pane_of(fm, side);
  const pane::Pane& other = app::pane_of(fm, app::other(side));
  const bool has_target = p.cursor.has_value() || !p.selected.empty();
  const bool cursor_row =
      p.cursor && (cursor_visible || pane::entry_by_id(p, *p.cursor) != nullptr);
  bool bookmarked = false;
  if (auto place = places::place_of_location(p.location.id))
    bookmarked = std::ranges::any_of(fm.config.bookmarks, [&](const config::Place& b) {
      return b.provider == place->provider && b.path == place->path;
    });
  const int delete_mode = has(p.location, LocationCapability::Trash)               ? 0
                          : has(p.location, LocationCapability::DeletePermanently) ? 1
                                                                                   : 2;
  auto when = [](bool live, Message msg) -> std::optional<Message> {
    if (!live) return std::nullopt;
    return msg;
  };
  const bool left = side == Side::Left;
  return {
      {{icon::kBack, toolbar_tip(fm, "Back", "⌥←"), when(!p.back.empty(), m::GoBack{side})},
       {icon::kForward, toolbar_tip(fm, "Forward", "⌥→"),
        when(!p.forward.empty(), m::GoForward{side})},
       {icon::kParent, toolbar_tip(fm, "Parent folder", "Backspace"), m::GoParent{side}}},
      {{p.show_hidden ? icon::kEyeOff : icon::kEye,
        p.show_hidden ? "Hide dotfiles" : "Show dotfiles", m::ToggleHiddenFiles{side}},
       {icon::kList, toolbar_tip(fm, "Go to a bookmark or recent folder", "⌘B"),
        m::OpenGoToPicker{side}},
       {bookmarked ? icon::kBookmarked : icon::kBookmark,
        toolbar_tip(fm, bookmarked ? "Remove this bookmark" : "Bookmark this folder", "⌘D"),
        m::ToggleBookmark{side}},
       {icon::kConnections, "Connections", m::OpenConnections{side}}},
      {{icon::kNewFile, toolbar_tip(fm, "New file", "F4"),
        when(has(p.location, LocationCapability::NewEmptyFile), m::StartNew{side, 0})},
       {icon::kNewFolder, toolbar_tip(fm, "New folder", "F7"),
        when(has(p.location, LocationCapability::NewFolder), m::StartNew{side, 1})}},
      {{left ? icon::kCopyIn : icon::kCopyOut, toolbar_tip(fm, "Copy to the other pane", "F5"),
        when(has_target && has(other.location, LocationCapability::CopyInto),
             m::TransferToOtherPane{side, 0})},
       {left ? icon::kMoveRight : icon::kMoveLeft, toolbar_tip(fm, "Move to the other pane", "F6"),
        when(has_target && has(other.location, LocationCapability::MoveInto),
             m::TransferToOtherPane{side, 1})},
       {icon::kRename, toolbar_tip(fm, "Rename", "F2"),
        when(cursor_row && has(p.location, LocationCapability::Rename), m::StartRename{side})},
       {icon::kTrash,
        delete_mode == 0   ? toolbar_tip(fm, "Trash", "Delete")
        : delete_mode == 1 ? toolbar_tip(fm, "Delete", "Delete")
                           : std::string("Delete · not offered here"),
        when(has_target && delete_mode < 2, m::StartDelete{side}), true}},
  };
}

std::string toolbar_button_id(Side side, std::size_t index) {
  return "fm-pane-tool-" + side_suffix(side) + "-" + std::to_string(index);
}

std::string toolbar_scroll_id(Side side) {
  return "fm-pane-toolbar-scroll-" + side_suffix(side);
}

std::vector<ToolButton> toolbar_buttons(const app::FileManager& fm, Side side) {
  std::vector<ToolButton> out;
  for (auto& group : toolbar_groups(fm, side, false))
    for (auto& b : group) out.push_back(std::move(b));
  return out;
}

namespace {

Element toolbar_built(const app::FileManager& fm, Side side, bool cursor_visible) {
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  const auto groups = toolbar_groups(fm, side, cursor_visible);
  auto bar = toolkit::row<Message>().spacing(6).align(toolkit::Alignment::Center);
  std::size_t index = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) bar = std::move(bar).push(toolbar_separator(th.border, s));
    auto group = toolkit::row<Message>().spacing(2);
    for (const ToolButton& b : groups[g])
      group = std::move(group).push(
          toolkit::container(
              with_tooltip(icon_button(b.icon, b.message, b.danger ? th.danger : th.accent, s),
                           b.tip, th, TipAt::Below))
              .id(toolbar_button_id(side, index++)));
    bar = std::move(bar).push(std::move(group));
  }
  return bar;
}

// Everything the toolbar's buttons show and send: the side, the theme, the scale, and each
// condition that enables a button or picks its icon or tip.
std::string toolbar_key(const app::FileManager& fm, Side side, bool cursor_visible) {
  const pane::Pane& p = app::pane_of(fm, side);
  const pane::Pane& other = app::pane_of(fm, app::other(side));
  std::string key;
  put(key, side);
  put_colours(key, fm.theme);
  put(key, ui_scale(fm));
  put(key, p.back.empty());
  put(key, p.forward.empty());
  put(key, p.show_hidden);
  bool bookmarked = false;
  if (auto place = places::place_of_location(p.location.id))
    bookmarked = std::ranges::any_of(fm.config.bookmarks, [&](const config::Place& b) {
      return b.provider == place->provider && b.path == place->path;
    });
  put(key, bookmarked);
  put(key, p.cursor.has_value() || !p.selected.empty());
  put(key, p.cursor && (cursor_visible || pane::entry_by_id(p, *p.cursor) != nullptr));
  for (LocationCapability code :
       {LocationCapability::NewEmptyFile, LocationCapability::NewFolder, LocationCapability::Rename,
        LocationCapability::Trash, LocationCapability::DeletePermanently})
    put(key, has(p.location, code));
  put(key, has(other.location, LocationCapability::CopyInto));
  put(key, has(other.location, LocationCapability::MoveInto));
  // The tips leave out the keys a host takes.
  put(key, static_cast<bool>(fm.host_takes_key));
  return key;
}

// The toolbar is built again only when a button it shows changes: a click on a row that leaves
// the buttons as they were keeps it, with its layout.
Element toolbar(const app::FileManager& fm, Side side, bool cursor_visible) {
  const toolkit::Sizing sizing{toolkit::Length::shrink(), toolkit::Length::shrink()};
  return toolkit::lazy<Message>(
      toolbar_key(fm, side, cursor_visible), sizing,
      [&fm, side, cursor_visible] { return toolbar_built(fm, side, cursor_visible); });
}

// The frame's gap between its rows.
constexpr float kFrameGap = 8;

// The toolbar keeps one row; a pane too narrow for it scrolls it sideways, as the listing
// scrolls its columns, by its bar and by the wheel, plain or sideways. The gap under the buttons is the strip's own, so its scroll bar runs
// there, beneath the buttons, and the band keeps its place whether the bar shows or not.
Element toolbar_strip(const app::FileManager& fm, Side side, bool cursor_visible) {
  auto buttons = toolkit::container(toolbar(fm, side, cursor_visible))
                     .padding(toolkit::Padding{0, 0, kFrameGap, 0});
  return toolkit::scrollable(std::move(buttons))
      .id(toolbar_scroll_id(side))
      .horizontal_by_any_wheel()
      .width(toolkit::Length::fill())
      .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
      // Shown as the listing's bars are just after a scroll, and kept: the bar is what says
      // that more buttons lie beyond the edge.
      .style([fg = fm.theme.fg, accent = fm.theme.accent](toolkit::ScrollableStatus status) {
        return view_styles::scroll_bar(fg, accent, 1.0f, status);
      });
}

}  // namespace

Element pane_frame(const app::FileManager& fm, Side side) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const pane::Pane& p = app::pane_of(fm, side);
  const bool active = app::active_side(fm) == side;
  const ShownRows shown = shown_rows_of(p);
  auto listing_box = toolkit::container(listing_of(fm, side, listing_width(fm), shown))
                         .width(toolkit::Length::fill())
                         .height(toolkit::Length::fill())
                         .padding(toolkit::Padding{2, 4, 2, 4})
                         .style({.background = theme::to_toolkit(th.bg),
                                 .border = {theme::to_toolkit(active ? th.accent : th.border), 1,
                                            toolkit::Radius{}}});
  const bool failed = std::holds_alternative<pane::Failed>(p.listing);
  auto below = toolkit::column<Message>()
                   .spacing(kFrameGap)
                   .height(toolkit::Length::fill())
                   .push(kept_location_band(fm, side, band_width(fm)))
                   .push(std::move(listing_box))
                   .push(label(status_of(p, shown), f - 2, failed ? th.danger : th.muted));
  auto frame = toolkit::column<Message>()
                   .push(toolbar_strip(fm, side, shown.cursor.has_value()))
                   .push(std::move(below));
  return toolkit::container(std::move(frame))
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill())
      .padding(12)
      .background(theme::to_toolkit(th.surface));
}

}  // namespace view
