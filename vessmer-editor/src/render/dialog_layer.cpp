/*
 * Chooses at most one modal dialog from the state and builds the element that covers the window
 * with it. One function makes the choice and another switches on its result, so a new layer needs
 * an entry in both. The branches dereference optional state on the strength of that choice, which
 * means both must see the same state. Question boxes and pickers are put on the scrim here, while
 * the help, settings and legal views are returned as their own functions build them.
 */
#include "vessmer-editor/src/render/dialog_layer.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/render/find_bar.hpp"
#include "vessmer-editor/src/render/help_overlay.hpp"
#include "vessmer-editor/src/render/legal.hpp"
#include "vessmer-editor/src/render/pickers.hpp"
#include "vessmer-editor/src/render/settings_page.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

using editor_app::EditorApp;
using editor_app::EditorMessage;
namespace m = editor_app::message;

// `width` × s, but never wider than the window leaves room for.
float box_width(const EditorApp& app, float width) {
  // A width of 340 at scale 2 asks for 680; in a window 600 wide it becomes 560. The 40 kept free
  // is not scaled.
  const float wanted = width * editor_app::chrome_scale(app.font_size);
  return app.window_width ? std::min(wanted, *app.window_width - 40) : wanted;
}

// The question and its buttons in the dialogs' bordered box.
Element question_box(const EditorApp& app, std::string question, Element buttons, float width) {
  auto column = toolkit::column<EditorMessage>()
                    .spacing(16)
                    .align(toolkit::Alignment::Center)
                    .push(toolkit::text(std::move(question))
                              .size(16)
                              .color(theme::to_toolkit(app.theme.fg))
                              .align_x(toolkit::Alignment::Center))
                    .push(std::move(buttons));
  // The width is passed on unscaled because dialog_box applies the scale; multiplying it here as
  // well would scale it twice.
  return dialog_box(app, std::move(column), width, 20);
}

Element changed_on_disk_dialog(const EditorApp& app) {
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  auto buttons =
      toolkit::row<EditorMessage>()
          .spacing(12)
          .push(outlined_button("Reload", th.accent, s, m::ExternalChangeReload{}))
          .push(outlined_button("Keep Mine", th.accent_2, s, m::ExternalChangeKeepMine{}));
  return question_box(app, "File changed on disk since it was opened.", std::move(buttons), 340);
}

Element save_prompt(const EditorApp& app) {
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  auto buttons = toolkit::row<EditorMessage>()
                     .spacing(12)
                     .push(outlined_button("Save", th.accent, s, m::PromptSave{}))
                     .push(outlined_button("Discard", th.accent_2, s, m::PromptDiscard{}))
                     .push(outlined_button("Cancel", th.muted, s, m::PromptCancel{}));
  // Requires pending_close to be set, which holds when shown_dialog_layer has chosen SavePrompt.
  return question_box(app, editor_app::question_text(app, *app.pending_close), std::move(buttons),
                      320);
}

// The host tab is tested first: while one is active, the focused document is not consulted and its
// change on disk raises no dialog.
bool focused_changed_on_disk(const EditorApp& app) {
  return !editor_app::active_host_tab(app) && editor_app::focused_document(app).changed_on_disk;
}

}  // namespace

Element dialog_box(const EditorApp& app, Element content, float width, float padding) {
  return toolkit::container(std::move(content))
      .width(box_width(app, width))
      .padding(padding)
      .style(view_styles::dialog(app.theme.surface, app.theme.accent));
}

// The first match wins, and the state of the others is left as it is. If help is open when a save
// prompt comes up, the prompt is shown, and help appears again once pending_close is cleared.
std::optional<DialogLayer> shown_dialog_layer(const EditorApp& app) {
  // Only the focused document counts; a changed document in another pane gets its dialog when the
  // focus moves there.
  if (focused_changed_on_disk(app)) return DialogLayer::ChangedOnDisk;
  if (app.pending_close) return DialogLayer::SavePrompt;
  if (app.settings_open) return DialogLayer::Settings;
  if (app.repository_picker) return DialogLayer::RepositoryPicker;
  if (app.reference_picker) return DialogLayer::ReferencePicker;
  if (app.help_open) return DialogLayer::KeyboardHelp;
  // Values above 1 name no page and show nothing.
  if (app.legal_dialog && *app.legal_dialog <= 1) return DialogLayer::Legal;
  return std::nullopt;
}

// The container fills the window and centres the box in it, so the box keeps the width it was
// given while the scrim covers everything around it.
Element modal_backdrop(const EditorApp& app, Element box) {
  auto scrim = toolkit::container(std::move(box))
                   .width(toolkit::Length::fill())
                   .height(toolkit::Length::fill())
                   .center()
                   .style(view_styles::backdrop(app.theme.scrim));
  // An area that claims the pointer hides it from every layer beneath.
  return toolkit::mouse_area<EditorMessage>(std::move(scrim))
      .interaction(toolkit::Interaction::Idle);
}

std::optional<Element> dialog_layer_view(const EditorApp& app) {
  const auto layer = shown_dialog_layer(app);
  if (!layer) return std::nullopt;
  switch (*layer) {
    case DialogLayer::ChangedOnDisk:
      return modal_backdrop(app, changed_on_disk_dialog(app));
    case DialogLayer::SavePrompt:
      return modal_backdrop(app, save_prompt(app));
    case DialogLayer::KeyboardHelp:
      return editor_help::help_overlay_view(app);
    case DialogLayer::RepositoryPicker:
      // The dereference relies on the picker's view returning an element whenever its state is
      // set, the same condition that selected this layer. The reference picker below works alike.
      return modal_backdrop(app, *baseline::repository_picker(app));
    case DialogLayer::ReferencePicker:
      return modal_backdrop(app, *baseline::reference_picker(app));
    case DialogLayer::Settings:
      return settings_page_view(app);
    case DialogLayer::Legal:
      // The second argument is true for the licences page; the other accepted value opens the view
      // with false.
      return legal_dialog_view(app, *app.legal_dialog == editor_app::kLegalLicences);
  }
  // Each enumerator returns above, so this is reached only by a value outside the enumeration.
  return std::nullopt;
}

}  // namespace editor_render
