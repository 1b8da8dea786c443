/*
 * Makes the start page in two steps: start_page_content gathers texts and messages from the editor
 * state, and start_page_view turns them into widgets without looking at that state. The view
 * therefore depends on its theme, font and content alone. It takes the content by value and moves
 * the strings out of it, so its copy serves a single drawing. Pressing a recent file sends the
 * message stored beside its label.
 */
#include "vessmer-editor/src/render/start_page.hpp"

#include <string>
#include <string_view>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/render/changelog.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

using editor_app::EditorMessage;

// "VSM" in shaded block letters inside a double frame.
constexpr std::string_view kLogo =
    "╔═══════════════════════╗\n"
    "║ ██   ██  ████ ██   ██ ║\n"
    "║ ╚██ ██╝ ███═╝ ███ ███ ║\n"
    "║  ╚███╝  ╚═███ ██ █ ██ ║\n"
    "║   ╚═╝   ████╝ ██   ██ ║\n"
    "╚═══════════════════════╝";

// The page's texts keep fixed sizes: the page does not follow the editor's zoom.
toolkit::Text page_text(std::string text, const toolkit::Font& font, float size,
                        std::optional<theme::Color> colour) {
  auto out = toolkit::text(std::move(text)).font(font).size(size).line_height(1.3f);
  // Without a colour the text is left unset, for use inside a widget whose style supplies one.
  if (colour) std::move(out).color(theme::to_toolkit(*colour));
  return out;
}

// The notes as Markdown: the entries are list items whose lead sentences are bold and whose
// text runs on over indented lines; the closing "… and N more" line is a paragraph of its
// own, so a blank line keeps it from running on as the last item's text.
std::string notes_markdown(std::string notes) {
  static constexpr std::string_view kMore = "\n\u2026 and ";
  // Searching from the end finds the closing line even when an entry before it has the same words
  // at a line start. The inserted break turns the single one before "… and 2 more" into an empty
  // line; notes without such a line pass through unchanged.
  if (const std::size_t at = notes.rfind(kMore); at != std::string::npos) notes.insert(at, "\n");
  return notes;
}

}  // namespace

StartPageContent start_page_content(const editor_app::EditorApp& app) {
  // Settles the platform here; the overload takes it as a parameter, so either spelling can be
  // produced on any machine.
  return start_page_content(app, editor_app::kCommandIsCtrl);
}

StartPageContent start_page_content(const editor_app::EditorApp& app, bool ctrl_platform) {
  const auto label = [&](std::string_view shortcut) {
    return keys::shortcut_label(ctrl_platform, 0, shortcut);
  };
  const changelog::LatestChanges latest = changelog::latest_changes(3);
  // Designated initializers must keep the order in which StartPageContent declares its members.
  return {
      .title = "VESSMER EDITOR",
      .version = "v0.5.0-alpha.15",
      .tagline = "A keyboard-first editor for retro code.",
      .recent_heading = "Recent files",
      .recent_entries = recent_file_entries(app.recent_files),
      .empty_text = "No recent files yet — press " + label("⌘O") + " to open one.",
      .whats_new_heading = "What's new — " + latest.title,
      .whats_new_notes = latest.body,
      .hints =
          label("⌘O") + " open   ·   " + label("⌘T") + " new tab   ·   " + label("⌘/") + " help",
  };
}

std::vector<std::pair<std::string, EditorMessage>> recent_file_entries(
    const std::vector<editor_app::Path>& recent) {
  std::vector<std::pair<std::string, EditorMessage>> entries;
  entries.reserve(recent.size());
  // The entries keep the order of the given list, and duplicates stay.
  for (const editor_app::Path& path : recent) {
    // The label may lose bytes that are not UTF-8; the message keeps the path itself.
    entries.emplace_back(os::path_text(path),
                         EditorMessage{editor_app::message::OpenInFocusedPane{path, true}});
  }
  return entries;
}

Element recent_file_link(const toolkit::Font& font, theme::Color link, std::string label,
                         EditorMessage message) {
  // The label sets no colour of its own; the link colour goes to the button's style instead.
  return toolkit::button(page_text(std::move(label), font, 14, std::nullopt))
      .on_press(std::move(message))
      .padding(toolkit::Padding::symmetric(2, 4))
      .style(view_styles::text_button(link));
}

Element start_page_view(const theme::ResolvedTheme& theme, const toolkit::Font& font,
                        StartPageContent content) {
  // The column's spacing of 8 also applies on both sides of the gap, so the sections stand 24
  // apart.
  const auto gap = [] { return toolkit::vertical_space(8); };
  auto column = toolkit::column<EditorMessage>().spacing(8).width(toolkit::Length::fill());
  // A wrapped row would tear the logo apart, as its letters and frame only fit together line above
  // line.
  column.push(page_text(std::string(kLogo), font, 14, theme.accent).no_wrap());
  column.push(page_text(std::move(content.title), font, 26, theme.fg));
  column.push(page_text(std::move(content.version), font, 13, theme.muted));
  column.push(page_text(std::move(content.tagline), font, 14, theme.muted));
  column.push(gap());
  column.push(page_text(std::move(content.recent_heading), font, 15, theme.accent));
  if (content.recent_entries.empty()) {
    column.push(page_text(std::move(content.empty_text), font, 13, theme.muted));
  } else {
    auto links = toolkit::column<EditorMessage>().spacing(8);
    // Bound by reference, so label and message are moved out of the content rather than copied.
    for (auto& [label, message] : content.recent_entries)
      links.push(recent_file_link(font, theme.accent, std::move(label), std::move(message)));
    column.push(std::move(links));
  }
  column.push(gap());
  column.push(page_text(std::move(content.whats_new_heading), font, 15, theme.accent));
  // Drawn in the page's quiet colour: the Markdown view writes plain text in `fg`.
  theme::ResolvedTheme notes_theme = theme;
  // Only the copy is changed; the hints and the scrollbar below still take their colours from the
  // theme as given.
  notes_theme.fg = theme.muted;
  column.push(markdown::view<EditorMessage>(notes_markdown(std::move(content.whats_new_notes)),
                                            notes_theme, font, 13));
  column.push(gap());
  column.push(page_text(std::move(content.hints), font, 12, theme.muted));

  const theme::ScrollbarColors bar = theme::scrollbar_colors(theme.fg, theme.accent);
  // The inner container caps the column at 560 and the outer one centres it: a page 1000 wide
  // leaves 952 inside the padding, and so 196 on each side of the column.
  auto padded = toolkit::container(toolkit::container(std::move(column)).max_width(560))
                    .width(toolkit::Length::fill())
                    .padding(24)
                    .center_x();
  // The scrollable wraps the full-width container rather than the narrow column, so its bar runs
  // at the edge of the page and not beside the text.
  auto scroll = toolkit::scrollable(std::move(padded))
                    .scrollbar({.width = 10, .margin = 0, .scroller_width = 10})
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())
                    .style([bar](toolkit::ScrollableStatus status) {
                      return theme::pane_scrollbar_style(bar, status);
                    });
  return toolkit::container(std::move(scroll))
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill())
      .background(theme::to_toolkit(theme.bg));
}

}  // namespace editor_render
