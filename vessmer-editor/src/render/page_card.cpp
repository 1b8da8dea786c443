/*
 * Turns the window and font size in the app state into one set of measures and builds the page
 * frame from them. page_measures is public because pages need the same numbers to lay out the
 * parts they hand to modal_page_card, which works them out again for itself. The measures depend
 * on the app state alone, so a page and its frame agree as long as both are built from the same
 * state.
 */
#include "vessmer-editor/src/render/page_card.hpp"

#include <algorithm>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

using editor_app::EditorMessage;
using toolkit::Length;

// Taken off the window as a whole, so a centred card below its maximum size keeps 16 free on each
// side.
constexpr float kWindowMargin = 32;
constexpr float kMaxWidth = 900;
constexpr float kMaxHeight = 680;
// Until the window reports its size.
constexpr float kUnreportedWidth = 868;
constexpr float kUnreportedHeight = 668;

toolkit::Scrollable<EditorMessage> slim_scroll(Element content, const theme::ResolvedTheme& th) {
  // Captured by value below: the style callback can run after this function has returned, when the
  // local is gone.
  const theme::ScrollbarColors bar = theme::scrollbar_colors(th.fg, th.accent);
  return std::move(toolkit::scrollable(std::move(content))
                       .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
                       .height(Length::fill())
                       .style([bar](toolkit::ScrollableStatus status) {
                         return theme::pane_scrollbar_style(bar, status);
                       }));
}

}  // namespace

PageMeasures page_measures(const editor_app::EditorApp& app) {
  PageMeasures m;
  m.scale = editor_app::chrome_scale(app.font_size);
  // A window 800 wide gives 768, one 1400 wide stops at 900, and one narrower than the margin
  // still gives 1 rather than a negative width.
  m.width = app.window_width ? std::clamp(*app.window_width - kWindowMargin, 1.0f, kMaxWidth)
                             : kUnreportedWidth;
  m.height = app.window_height ? std::clamp(*app.window_height - kWindowMargin, 1.0f, kMaxHeight)
                               : kUnreportedHeight;
  // At scale 1 and width 868 the column is 160, as 0.32 of the width is about 278; at width 400
  // the share wins with 128, which leaves more room for the content.
  m.column = std::min(160 * m.scale, 0.32f * m.width);
  return m;
}

Element modal_page_card(const editor_app::EditorApp& app, Element categories, Element content,
                        Element footer, std::string content_scroll_id) {
  const theme::ResolvedTheme& th = app.theme;
  const PageMeasures m = page_measures(app);
  auto side = slim_scroll(std::move(categories), th).width(Length::fixed(m.column));
  auto main = slim_scroll(toolkit::container(std::move(content))
                              .padding(toolkit::Padding::symmetric(0, 8))
                              .width(Length::fill()),
                          th)
                  .id(std::move(content_scroll_id))
                  .width(Length::fill());
  // The body fills what the footer leaves of the card's fixed height, so long content scrolls
  // while the footer stays in view.
  auto body = toolkit::row<EditorMessage>(std::move(side), std::move(main))
                  .spacing(12)
                  .height(Length::fill());
  auto card = toolkit::container(toolkit::column<EditorMessage>(std::move(body), std::move(footer))
                                     .spacing(12)
                                     .height(Length::fill()))
                  .padding(12)
                  .width(m.width)
                  .height(m.height)
                  .style(view_styles::dialog(th.surface, th.accent))
                  .text_color(theme::to_toolkit(th.fg));
  // The backdrop claims the pointer so nothing beneath the page reacts while it is open.
  return toolkit::mouse_area<EditorMessage>(toolkit::container(std::move(card))
                                                .width(Length::fill())
                                                .height(Length::fill())
                                                .center()
                                                .style(view_styles::backdrop(th.scrim)))
      .interaction(toolkit::Interaction::Idle);
}

}  // namespace editor_render
