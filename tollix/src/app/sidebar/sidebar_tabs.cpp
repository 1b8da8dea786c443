/*
 * Builds the Docs search row from the query passed in and keeps no text itself: each control sends
 * the whole query as it should then stand, so the handler need not know which of them was used.
 */
#include "tollix/src/app/sidebar/sidebar_tabs.hpp"

#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace sidebar {
namespace {

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr float kFieldText = 12;

}  // namespace

tollix_app::Element docs_search_row(const theme::ResolvedTheme& th, float s,
                                    const std::string& docs_query) {
  auto field = toolkit::text_input<WorkbenchMessage>("Search documentation\u2026", docs_query)
                   .id(std::string(kDocsSearchId))
                   .size(kFieldText * s)
                   .style(ui::query_field_look(th))
                   .on_input([](std::string text) -> WorkbenchMessage {
                     return message::DocsSearchEdited{std::move(text)};
                   });
  // The cross sends an empty query, and the flag is false when the field is empty already and
  // there is nothing to clear.
  tollix_app::Element cleared =
      ui::clearable_input(std::move(field), !docs_query.empty(),
                          message::DocsSearchEdited{std::string()}, th.fg, 2, 6, s);
  // Sends the query unchanged, so a press asks again for the text already in the field.
  auto search =
      ui::inset_text("Search", th.accent, s).on_press(message::DocsSearchEdited{docs_query});
  return tollix_app::Element(toolkit::row<WorkbenchMessage>(std::move(cleared), std::move(search))
                                 .spacing(6)
                                 .padding(toolkit::Padding::symmetric(4, 8))
                                 .align(toolkit::Alignment::Center)
                                 .width(toolkit::Length::fill()));
}

}  // namespace sidebar
