/*
 * Builds the "Go to" dialog: a filter field above a scrolling list of bookmarks and recent
 * folders, with a cancel button below. Nothing is kept between builds: the filter text and the
 * selected index come in as arguments, and the matches are worked out again from the config each
 * time. Typing, clicking a row, Return and Cancel change nothing here; each leaves as a message
 * for the application to act on.
 */
#include "vessmer-file-manager/src/views/picker.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_input.hpp"
#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {
namespace {

namespace m = app::message;
using view_styles::at_alpha;

// The returned function outlives this call, so it captures a copy of the theme, not the reference.
// The highlight is fixed when the row is built, while hover and press are read at each call and
// share one look.
toolkit::ButtonStyleFn row_look(const ResolvedTheme& th, bool highlighted) {
  return [th, highlighted](toolkit::ButtonStatus status) {
    const bool lit =
        status == toolkit::ButtonStatus::Hovered || status == toolkit::ButtonStatus::Pressed;
    return toolkit::ButtonStyle{
        .background = row_background(th, highlighted, lit),
        .text_color = theme::to_toolkit(th.fg),
        .border = {toolkit::Color::transparent(), 0, toolkit::Radius::all(3)}};
  };
}

Element match_row(const app::FileManager& fm, places::PickerItem item, bool highlighted) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  // The labels read the provider and path before the place below moves them out of the item, so
  // this order must stay. A row without a bookmark gets a space where the star would be.
  auto texts = toolkit::row<Message>()
                   .spacing(8)
                   .push(label(item.is_bookmark ? "★" : " ", t, th.accent_3))
                   .push(label(item.provider + ":" + item.path, t, th.fg));
  config::Place place{std::move(item.provider), std::move(item.path)};
  auto button = toolkit::button<Message>(std::move(texts))
                    .width(toolkit::Length::fill())
                    .padding(toolkit::Padding{3, 8, 3, 8})
                    .style(row_look(th, highlighted))
                    .on_press(m::PickerChoose{std::move(place)});
  // The keys reveal the highlighted row by this id.
  auto box = toolkit::container(std::move(button)).width(toolkit::Length::fill());
  // Only the highlighted row gets the id, so at most one row in the list carries it.
  if (highlighted) box = std::move(box).id(std::string(pane::kPickerHighlightId));
  return box;
}

}  // namespace

// Keeps the list between 160 and 320 high: a window of 700 gives 320, one of 500 gives 260, and
// one of 300 gives 160, not 60.
float picker_list_height(float window_height) {
  return std::min(320.0f, std::max(160.0f, window_height - 240));
}

// The selected index counts within the filtered matches, not within the stored bookmarks or
// recents, so it can mean another place once the filter changes.
Element go_to_picker(const app::FileManager& fm, std::string_view filter, std::uint64_t selected) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  std::vector<places::PickerItem> matches = places::picker_matches(fm.config, filter);
  auto list = toolkit::column<Message>().spacing(1);
  if (matches.empty()) {
    // Tells a filter that excludes everything from a config with no places at all, which gets the
    // hint on how to add some.
    const bool any = !fm.config.bookmarks.empty() || !fm.config.recents.empty();
    std::string line = any ? std::string("Nothing matches.")
                           : "No places yet. " + keys::key_hint_text("⌘D") +
                                 " bookmarks the current folder; visited folders appear here.";
    list = std::move(list).push(label(std::move(line), t, th.muted));
  }
  // Each match is moved into its row, so the vector's items must not be read after this loop. An
  // index past the end highlights no row.
  for (std::size_t i = 0; i < matches.size(); ++i)
    list = std::move(list).push(match_row(fm, std::move(matches[i]), i == selected));
  auto area = toolkit::scrollable(std::move(list))
                  .id(std::string(pane::kPickerScrollId))
                  .width(toolkit::Length::fill())
                  .height(toolkit::px(picker_list_height(fm.window_size[1])))
                  .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
                  .style([fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
                    return view_styles::scroll_bar(fg, accent, 1, status);
                  });
  auto field =
      toolkit::text_input<Message>("Filter bookmarks and recent folders", std::string(filter))
          .id("fm-picker-filter")
          .size(t)
          .style(view_styles::input_style(th.surface_2, th.accent, th.fg))
          .on_input(
              [](std::string text) { return Message(m::PickerFilterChanged{std::move(text)}); })
          // Return in the field takes the path of Return anywhere in the picker.
          .on_submit(Message(m::KeyPressed{0, toolkit::Key::named(toolkit::NamedKey::Enter)}));
  auto body = toolkit::column<Message>().spacing(10).push(std::move(field)).push(std::move(area));
  auto buttons = toolkit::row<Message>().push(
      text_button("Cancel (Esc)", th.muted, s).on_press(m::ClosePicker{}));
  return dialog_card(fm, 640, fm.active_right ? "Go to — right pane" : "Go to — left pane",
                     std::move(body), std::move(buttons));
}

}  // namespace view
