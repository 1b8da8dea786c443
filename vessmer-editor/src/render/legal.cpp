/*
 * Builds the legal dialog on one of two pages, chosen by a flag that the caller passes. The same
 * flag picks the title, the body, the marked entry of the page list and the scroll area, so these
 * cannot disagree. No state is changed here: switching the page and closing the dialog go out as
 * editor messages.
 */
#include "vessmer-editor/src/render/legal.hpp"

#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/embedded_licences.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/choice_lists.hpp"
#include "vessmer-editor/src/render/find_bar.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorMessage;

constexpr float kLineHeight = 1.3f;

// In the default font and size.
Element plain(std::string text, theme::Color color) {
  return toolkit::text(std::move(text)).line_height(kLineHeight).color(theme::to_toolkit(color));
}

// The button sends the same ShowLicences message as the second entry of the page list, so both
// ways to the licences page behave alike.
Element about_body(const EditorApp& app, float s) {
  return toolkit::column<EditorMessage>(
             plain("Vessmer Editor 0.5.0-alpha.15", app.theme.fg),
             plain("Vessmer Editor is the code editor of Tollix, the workbench for Commodore 64,\n"
                   "MEGA65 and Amiga programs. Its own licence is stated in the README that comes\n"
                   "with Tollix. Each library, font and icon set it is built with keeps its own.",
                   app.theme.fg),
             plain("Built with open-source libraries, the Hack font and Lucide icons.",
                   app.theme.muted),
             outlined_button("Third-Party Licences", app.theme.accent, s,
                             EditorMessage{m::ShowLicences{}}))
      .spacing(12 * s);
}

// Each call copies the whole document into a string for the text widget.
Element licences_body(const EditorApp& app, float s) {
  // One text: its lines are laid out once and kept while the page stays open.
  return toolkit::text(std::string(licence_document()))
      .font(hack_font())
      .size(12 * s)
      .line_height(kLineHeight)
      .color(theme::to_toolkit(app.theme.fg));
}

}  // namespace

// The view copies nothing and takes its length from the byte count, so the document needs no
// terminating zero.
std::string_view licence_document() {
  const auto bytes = vessmer_editor::embedded_licences::document();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Element legal_dialog_view(const EditorApp& app, bool licences) {
  const PageMeasures pm = page_measures(app);
  const float s = pm.scale;
  // The two flags are opposites, so exactly one entry is marked as the current page.
  std::vector<ChoiceItem> pages = {
      {"About", !licences, EditorMessage{m::ShowAbout{}}},
      {"Third-Party Licences", licences, EditorMessage{m::ShowLicences{}}},
  };
  auto list = category_list(std::move(pages), app.theme.fg, app.theme.accent, pm.column, s);
  auto title = toolkit::text(licences ? "Third-Party Licences" : "About Vessmer Editor")
                   .font(hack_font())
                   .size(18 * s)
                   .line_height(kLineHeight)
                   .color(theme::to_toolkit(app.theme.accent));
  // The conditional builds only the chosen body, so showing About does not copy the licence text.
  auto content = toolkit::column<EditorMessage>(
                     std::move(title), licences ? licences_body(app, s) : about_body(app, s))
                     .spacing(12 * s);
  auto footer = outlined_button("Close (Esc)", app.theme.accent, s, EditorMessage{m::CloseLegal{}});
  // Each page passes a scroll id of its own, so code that scrolls the dialog must name the one for
  // the page shown.
  return modal_page_card(
      app, std::move(list), std::move(content), std::move(footer),
      licences ? editor_app::kLegalLicencesScrollable : editor_app::kLegalAboutScrollable);
}

}  // namespace editor_render
