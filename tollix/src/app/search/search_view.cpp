#include "tollix/src/app/search/search_view.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/search/search.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace search {
namespace {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
namespace fs = std::filesystem;

constexpr float kRowText = 12;
constexpr float kRowHeight = 20;

WorkbenchMessage panel_message(SearchMessage m) {
  return tollix_app::message::Search{std::move(m)};
}

toolkit::Text row_text(std::string text, float s, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .size(kRowText * s)
                       .line_height(1.3f)
                       .font(toolkit::Font::monospace())
                       .no_wrap()
                       .color(theme::to_toolkit(color)));
}

// The start of a line as far as the widest window can show it: the row clips the rest, so a
// megabyte-long line is not laid out whole on every pass.
std::string shown_part(const std::string& text, float window_width, float s) {
  const auto visible = static_cast<std::size_t>(
      std::ceil(std::max(window_width, 4000.0f) / (0.5f * kRowText * std::max(s, 0.25f))));
  if (text.size() <= visible * 4) return text;
  std::size_t cut = visible * 4;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

Element query_row_built(const tollix_app::Workbench& wb, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  auto field = toolkit::text_input<WorkbenchMessage>(
                   "Search in project, attached folders and include paths", wb.search.query)
                   .id(std::string(kSearchInput))
                   .font(toolkit::Font::monospace())
                   .size(kRowText * s)
                   .width(Length::fill())
                   .style(ui::query_field_look(th))
                   .on_input([](std::string text) {
                     return panel_message(search_message::QueryEdited{std::move(text)});
                   })
                   .on_submit(panel_message(search_message::Run{}));
  Element cleared = ui::clearable_input(std::move(field), !wb.search.query.empty(),
                                        panel_message(search_message::Clear{}), th.fg, 2, 6, s);
  const SearchOptions& o = wb.search.options;
  return Element(
      toolkit::row<WorkbenchMessage>()
          .spacing(6)
          .align(toolkit::Alignment::Center)
          .push(std::move(cleared))
          .push(
              ui::inset_text("Search", th.accent, s).on_press(panel_message(search_message::Run{})))
          .push(option_chip(th, s, "Aa", "Match case", o.match_case,
                            search_message::ToggleMatchCase{}))
          .push(option_chip(th, s, "ab", "Whole word", o.whole_word,
                            search_message::ToggleWholeWord{}))
          .push(option_chip(th, s, ".*", "Regular expression", o.regex,
                            search_message::ToggleRegex{})));
}

// The query row, kept with its layout and the field's caret while the query, the options, the
// theme and the scale stay.
Element query_row(const tollix_app::Workbench& wb, float s) {
  const SearchOptions& o = wb.search.options;
  editor_render::KeyWriter key;
  key.put(editor_render::theme_serial(wb.theme)).put(s).text(wb.search.query);
  key.put(o.match_case).put(o.whole_word).put(o.regex);
  const toolkit::Sizing sizing{Length::fill(), Length::shrink()};
  return toolkit::lazy<WorkbenchMessage>(key.take(), sizing,
                                         [&wb, s] { return query_row_built(wb, s); });
}

Element hit_rows(const tollix_app::Workbench& wb, float s) {
  auto column = toolkit::column<WorkbenchMessage>().spacing(0).width(Length::fill());
  if (!wb.search.results) return Element(std::move(column));
  const SearchOutcome& outcome = wb.search.results->second;
  const theme::ResolvedTheme& th = wb.theme;
  for (std::size_t i = 0; i < outcome.hits.size(); ++i) {
    const SearchHit& hit = outcome.hits[i];
    std::string location = hit.root < outcome.roots.size()
                               ? hit_location(outcome.roots[hit.root], hit)
                               : os::path_text(hit.path) + ":" + std::to_string(hit.line);
    const std::string line = hit.text ? shown_part(*hit.text, wb.window_width, s) : std::string();
    auto row = toolkit::row<WorkbenchMessage>()
                   .spacing(8)
                   .align(toolkit::Alignment::Center)
                   .push(row_text(std::move(location), s, th.muted))
                   .push(row_text(line, s, th.fg));
    auto box = toolkit::container(std::move(row))
                   .width(Length::fill())
                   .height(kRowHeight * s)
                   .align_y(toolkit::Alignment::Center)
                   .clip();
    column.push(Element(toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                            .on_press(panel_message(search_message::OpenResult{i}))
                            .interaction(toolkit::Interaction::Pointer)));
  }
  return Element(std::move(column));
}

}  // namespace

std::string root_display_name(const fs::path& root) {
  // A trailing separator ends the path in an empty name; the one before it counts.
  fs::path last;
  for (const fs::path& part : root.relative_path())
    if (!part.empty()) last = part;
  return os::path_text(last.empty() ? root : last);
}

std::string hit_relative_path(const fs::path& root, const fs::path& hit) {
  auto r = root.begin();
  auto h = hit.begin();
  for (; r != root.end() && h != hit.end() && *r == *h; ++r, ++h) {
  }
  // A root written with a trailing separator ends in an empty name.
  if (r != root.end() && !(r->empty() && std::next(r) == root.end()))
    return os::path_text(fs::path(hit).make_preferred());
  fs::path rest;
  for (; h != hit.end(); ++h) rest /= *h;
  return os::path_text(rest.make_preferred());
}

std::string hit_location(const SearchRoot& root, const SearchHit& hit) {
  std::string where = hit_relative_path(root.path, hit.path) + ":" + std::to_string(hit.line);
  if (root.kind == RootKind::Project) return where;
  return root_display_name(root.path) + "/" + where;
}

Element panel_view(const tollix_app::Workbench& wb) {
  const float s = tollix_app::ui_scale(wb.text_size);
  const theme::ScrollbarColors bars = theme::scrollbar_colors(wb.theme.fg, wb.theme.accent);
  auto list = toolkit::scrollable<WorkbenchMessage>(hit_rows(wb, s))
                  .direction(toolkit::ScrollDirection::Vertical)
                  .scrollbar(toolkit::Scrollbar{6, 1, 6})
                  .style([bars](toolkit::ScrollableStatus status) {
                    return theme::pane_scrollbar_style(bars, status);
                  })
                  .width(Length::fill())
                  .height(Length::fill());
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(4)
                     .padding(toolkit::Padding{4, 8, 4, 8})
                     .width(Length::fill())
                     .height(Length::fill())
                     .push(query_row(wb, s))
                     .push(std::move(list)));
}

}  // namespace search
