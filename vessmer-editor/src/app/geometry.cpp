/*
 * Turns window pixels into rows, columns and font sizes by taking off the fixed parts, applying
 * the pane's share of its split tree and dividing by the cell or line size. Pane and explorer row
 * counts are stored and have to be recomputed when their inputs change, while columns and byte
 * layout are worked out on each query. Queries about the focused pane or document first rule out
 * an active host tab.
 */
#include "vessmer-editor/src/app/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/session/live_settings.hpp"
#include "zqm-core/src/scroll.hpp"
#include "zqm-core/src/ui/scale.hpp"

namespace editor_app {
namespace {

std::size_t decimal_digits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Zero still takes one digit; 15 gives 1, 16 gives 2.
std::size_t hex_digits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 16) {
    n /= 16;
    ++digits;
  }
  return digits;
}

std::size_t floor_count(float value) {
  if (!(value > 0)) return 0;  // also NaN
  // Converting a float beyond the integer's range is undefined behaviour, so such values, infinity
  // included, are capped first.
  if (value >= static_cast<float>(std::numeric_limits<std::size_t>::max()))
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(std::floor(value));
}

// The pane's share in the active tab; a pane elsewhere counts as a lone leaf.
PaneShare share_of(const EditorApp& app, const EditorPane& pane) {
  if (app.tabs.active < app.tabs.tabs.size()) {
    if (const PaneTree* tree = app.tabs.active_tab().content.tree()) {
      if (auto share = pane_share(*tree, pane.id)) return *share;
    }
  }
  return PaneShare{};
}

// Needs window_width to be set; the callers return their fallback before reaching this. A 1204
// pixel window with an explorer 200 wide leaves 1000, and a pane with half the width gets 500.
float usable_width(const EditorApp& app, const EditorPane& pane) {
  const float sidebar = app.workspace ? app.workspace->explorer_width + 4 : 0;
  return (*app.window_width - sidebar) * share_of(app, pane).width;
}

const EditorDocument* document_of(const EditorApp& app, const EditorPane& pane) {
  const auto found = app.documents.find(pane.document);
  return found == app.documents.end() ? nullptr : &found->second;
}

std::size_t byte_digits(const EditorDocument* document) {
  if (document == nullptr) return 0;
  const auto* bytes = std::get_if<ByteContent>(&document->content);
  if (bytes == nullptr || bytes->bytes.empty()) return 0;
  // Measures the last offset, not the size: 256 bytes end at offset 255 and need 2 digits, 257
  // need 3. The empty case returned above keeps the subtraction from wrapping.
  return hex_digits(bytes->bytes.size() - 1);
}

}  // namespace

float chrome_scale(float font_size) {
  return chrome::ui_scale(font_size);
}

float chrome_height(float font_size) {
  const float z = chrome_scale(font_size);
  // The last 16 pixels do not scale. At scale 1 the sum is 33 + 36.8 + 16 = 85.8, rounded up to
  // 86.
  return std::ceil(33 * z + (8 * z + 28.8f * z) + 16);
}

float menu_bar_height(const EditorApp& app) {
  return app.show_menu_bar ? 26 * chrome_scale(app.font_size) : 0;
}

void recompute_rows(EditorApp& app) {
  if (!app.window_height) return;
  const float text_height =
      *app.window_height - (menu_bar_height(app) + chrome_height(app.font_size));
  for (auto& tab : app.tabs.tabs) {
    PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    std::vector<std::pair<PaneId, float>> shares;
    for_each_leaf(*tree, [&](const EditorPane& pane) {
      shares.emplace_back(pane.id, pane_share(*tree, pane.id).value_or(PaneShare{}).height);
    });
    for (const auto& [id, share] : shares) {
      EditorPane* pane = panel::find_leaf(*tree, id);
      // With 800 pixels of text height, a half share and lines of 20, a pane gets 400 / 20 = 20
      // rows. A window shorter than its chrome gives a negative height, which floor_count turns
      // into 0 and the maximum into 1.
      pane->visible_rows =
          std::max<std::size_t>(1, floor_count(text_height * share / app.line_height));
    }
  }
}

void set_menu_bar_shown(EditorApp& app, bool shown) {
  app.show_menu_bar = shown;
  // An open menu is closed along with the bar; the rows are then recomputed because the bar's
  // height goes to or comes from the text.
  if (!shown) app.menu = menu::Closed{};
  recompute_rows(app);
}

void set_window_size(EditorApp& app, float width, float height) {
  app.window_width = width;
  app.window_height = height;
  recompute_rows(app);
  fit_explorer_rows(app);
}

std::size_t pane_text_columns(const EditorApp& app, const EditorPane& pane) {
  if (!app.window_width) return kColumnsBeforeResize;
  const EditorDocument* document = document_of(app, pane);
  // A document that is absent or has no text counts as one line.
  std::size_t lines = 1;
  if (document != nullptr) {
    if (const auto* text = document->text()) lines = std::max<std::size_t>(1, text->len_lines());
  }
  std::size_t gutter = decimal_digits(lines) + 6;
  if (pane.diff) ++gutter;
  // With 1000 lines the gutter is 4 + 6 = 10 cells; at a usable width of 816 and cells of 10 that
  // leaves (816 - 16 - 100) / 10 = 70 columns. A comparison pane has one gutter cell more.
  const float columns =
      (usable_width(app, pane) - 16 - static_cast<float>(gutter) * app.cell_width) / app.cell_width;
  return std::max<std::size_t>(1, floor_count(columns));
}

std::size_t bytes_per_row(const EditorApp& app, const EditorPane& pane) {
  if (!app.window_width) return kBytesPerRowBeforeResize;
  const std::size_t cells = floor_count((usable_width(app, pane) - 16) / app.cell_width);
  const std::size_t digits = byte_digits(document_of(app, pane));
  // The 70 is the rest of a 16-byte row as byte_font_size counts it: 4 * 16 + 1 + 5. Up to 8
  // offset digits, 16 bytes therefore need 78 cells; the two formulas must change together.
  return cells >= std::max<std::size_t>(digits, 8) + 70 ? 16 : 8;
}

float byte_font_size(const EditorApp& app, const EditorPane& pane) {
  if (!app.window_width) return std::min(app.font_size, kByteFontBeforeResize);
  const std::size_t per_row = bytes_per_row(app, pane);
  const std::size_t digits = byte_digits(document_of(app, pane));
  const std::size_t cells =
      4 * per_row + (per_row == 16 ? 1 : 0) + std::max<std::size_t>(digits, 8) + 5;
  // Shrinks the font until the row fits, taking cell width as proportional to font size. An 8-byte
  // row has 45 cells; at a usable width of 376, font 15 and cells of 10 this gives 360 * 15 / 450
  // = 12. The floor of 1 pixel keeps the size positive in a very narrow pane.
  const float fitted = std::max(usable_width(app, pane) - 16, 1.0f) * app.font_size /
                       (static_cast<float>(cells) * app.cell_width);
  return std::min(app.font_size, fitted);
}

void fit_explorer_rows(EditorApp& app) {
  if (!app.window_height || !app.workspace) return;
  Workspace& ws = *app.workspace;
  const float z = chrome_scale(app.font_size);
  const std::size_t marks = ws.bookmarks.entries.size();
  const float bookmarks = marks > 0 ? 30 * static_cast<float>(marks) + 16 : 0;
  // The height is divided by the scale first, so the other numbers are in unscaled pixels. At
  // scale 1, 886 pixels without a menu bar and with 2 bookmarks give (886 - 120 - 76 - 20) / 25 =
  // 26.8, so 26 rows.
  const float rows_f =
      ((*app.window_height - menu_bar_height(app)) / z - 120 - bookmarks - 20) / 25;
  const std::size_t rows = std::max<std::size_t>(1, floor_count(rows_f));
  // An unchanged count returns early, so the top row is clamped only when the count changes.
  if (rows == ws.explorer_visible_rows) return;
  ws.explorer_visible_rows = rows;
  explorer::clamp_top_row(ws);
}

float drag_scroll_speed(const EditorApp& app) {
  if (active_host_tab(app) || focused_document_leased(app)) return 0;
  if (!app.drag_selecting || !app.pointer_press || !app.drag_pointer_y) return 0;
  const PaneTree* tree = app.tabs.active_tab().content.tree();
  // The pane where the press began is looked up in the active tab; if it is no longer there,
  // nothing scrolls.
  const EditorPane* pane = tree ? panel::find_leaf(*tree, app.pointer_press->pane) : nullptr;
  if (pane == nullptr || app.rendered_panes.contains(pane->id)) return 0;
  // Text rows start 8 pixels down, so 20 rows of 20 pixels put the edges at 8 and 408.
  const float bottom = static_cast<float>(pane->visible_rows) * app.line_height + 8;
  // The shared rule counts towards the start as positive; here the pane moves towards the end
  // for a positive amount.
  return -scroll::drag_edge_speed(*app.drag_pointer_y, 8, bottom, std::max(app.line_height, 1.0f));
}

std::pair<bool, float> pending_scroll(const EditorApp& app) {
  // The host keeps its tick running for a drag past the edge and for a wheel glide alike.
  float speed = drag_scroll_speed(app);
  // A drag takes precedence; the glide's pending amount is used only when the drag gives 0.
  if (speed == 0 && app.wheel.active) speed = app.wheel.glide.pending;
  return {speed != 0, speed};
}

// Finds the run holding the row on its own side and carries the offset within it to the other
// side, stopping at that run's last row. If row 13 is in a run of 4 from 10 facing 2 rows from 10,
// the offset 3 is cut to 1 and the result is 11. A row outside every run is returned unchanged.
std::size_t follow_row(const std::vector<DiffOp>& ops, bool focused_is_current, std::size_t r) {
  const auto own = [&](const DiffOp& op) {
    return focused_is_current ? std::pair{op.new_start, op.new_len}
                              : std::pair{op.old_start, op.old_len};
  };
  const auto other = [&](const DiffOp& op) {
    return focused_is_current ? std::pair{op.old_start, op.old_len}
                              : std::pair{op.new_start, op.new_len};
  };
  const auto into = [](std::pair<std::size_t, std::size_t> range, std::size_t k) {
    return range.second == 0 ? range.first : range.first + std::min(k, range.second - 1);
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto [start, len] = own(ops[i]);
    if (r < start || r >= start + len) continue;
    const std::size_t k = r - start;
    const auto partner = other(ops[i]);
    if (partner.second != 0) return partner.first + std::min(k, partner.second - 1);
    // A Delete directly followed by an Insert is treated as a replacement, since each has an empty
    // range on the other side. Old rows 5 to 7 replaced by new rows 5 and 6 send old row 7 to new
    // row 6; the next case does the reverse from the Insert.
    if (ops[i].tag == DiffTag::Delete && i + 1 < ops.size() && ops[i + 1].tag == DiffTag::Insert)
      return into(other(ops[i + 1]), k);
    if (ops[i].tag == DiffTag::Insert && i > 0 && ops[i - 1].tag == DiffTag::Delete)
      return into(other(ops[i - 1]), k);
    // A lone insertion or deletion has no matching rows, so all its rows map to the point where
    // the other side's empty range starts.
    return partner.first;
  }
  return r;
}

void follow_comparison_scroll(EditorApp& app) {
  if (active_host_tab(app)) return;
  const EditorPane& focused = focused_leaf(app);
  if (!focused.diff) return;
  const auto changes = diff_pane_changes(app, focused);
  if (!changes) return;
  const std::size_t target = follow_row(*changes->ops, changes->current, focused.top_line);
  const PaneId partner = focused.diff->partner;
  const float offset = focused.row_offset;
  // The partner is searched for in every tab, not just the active one. The row offset is copied
  // too, so both sides sit at the same fraction of a row.
  for (auto& tab : app.tabs.tabs) {
    PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    if (EditorPane* pane = panel::find_leaf(*tree, partner)) {
      pane->top_line = target;
      pane->row_offset = offset;
      return;
    }
  }
}

bool modal_owns_typing(const EditorApp& app) {
  // The host tab test comes first so that focused_document is asked only when no host tab is
  // active.
  if (!active_host_tab(app) && focused_document(app).changed_on_disk) return true;
  return app.pending_close || app.settings_open || app.help_open || app.legal_dialog ||
         app.reference_picker || app.repository_picker;
}

// Stricter than modal_owns_typing: the rename field, an open menu, the find bar, a small prompt
// and sidebar focus also turn composition off.
bool ime_requested(const EditorApp& app) {
  if (!app.window_focused || !app.owns_keyboard) return false;
  if (active_host_tab(app)) return false;
  if (focused_document(app).changed_on_disk) return false;
  if (app.pending_close || app.settings_open || app.colour_picker || app.help_open ||
      app.legal_dialog || app.reference_picker || app.repository_picker || app.rename ||
      std::holds_alternative<menu::Open>(app.menu) || app.find_bar || app.small_prompt ||
      app.sidebar_focused)
    return false;
  if (focused_document_leased(app)) return false;
  // The mode matters under this keymap profile only; under others its value is ignored.
  if (app.keymap_profile == 1) {
    const std::uint8_t mode = focused_leaf(app).mode;
    if (mode == kModeCommand || mode == kModeSearch) return false;
  }
  return true;
}

// Looks at every open document, including those no pane shows.
bool syntax_pending(const EditorApp& app) {
  return std::any_of(app.documents.begin(), app.documents.end(), [](const auto& entry) {
    const auto* text = entry.second.text();
    return text != nullptr &&
           text->syntax_status().kind() == vessmer_text::SyntaxStatus::Kind::Pending;
  });
}

std::optional<std::vector<std::pair<std::string, std::string>>> comparison_rows(
    const EditorApp& app) {
  if (!app.comparison) return std::nullopt;
  return app.comparison->rows;
}

std::optional<std::string> comparison_baseline(const EditorApp& app) {
  if (!app.comparison) return std::nullopt;
  return app.comparison->baseline_label;
}

void load_config_or_default(EditorApp& app) {
  // The settings file's values (defaults when it cannot be used), then write-through.
  session::load_config_or_default(app);
}

void set_host_folders(EditorApp& app, std::vector<HostFolder> folders) {
  app.host_folders = std::move(folders);
}

void set_compare_repository(EditorApp& app, std::optional<CompareRepository> repository) {
  app.compare_repository = std::move(repository);
}

void set_workspace_list(EditorApp& app, std::vector<WorkspaceChoice> list) {
  app.workspace_list = std::move(list);
}

void request_workspace_switch(EditorApp& app, std::uint64_t workspace) {
  // Asking for the workspace already open does nothing. Otherwise only a request is left for the
  // host, replacing any earlier host_request, and app.workspace stays as it is.
  if (app.workspace && app.workspace->id == workspace) return;
  app.host_request = host_request::SwitchWorkspace{workspace};
}

void set_keyboard_owner(EditorApp& app, bool owns) {
  app.owns_keyboard = owns;
}

}  // namespace editor_app
