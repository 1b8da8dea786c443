// The one place where every editor message takes effect: the guard that drops document
// messages while the focused target is held, then the arm of the message's variant.
#include <cmath>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/io_events.hpp"
#include "vessmer-editor/src/app/io_types.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "zqm-core/src/keys.hpp"

// The message families that keep their arms in their own files: each header declares
// `Task arms::handle(EditorApp&, message::X&)` for the variants it takes.
// (one include per family, in any order)
#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/messages/dialogs.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/src/app/pointer/find.hpp"
#include "vessmer-editor/src/app/workspace/workspace_messages.hpp"

namespace editor_app::arms {
// Never viable: it only gives the name a declaration for families that take no variant.
void handle();
}  // namespace editor_app::arms

namespace editor_app {
namespace {

namespace m = message;

// Held: a host tab is active, or the focused document is under a host write lease.
bool focused_target_held(const EditorApp& app) {
  if (active_host_tab(app)) return true;
  return external_write::is_document_leased(app, focused_leaf(app).document);
}

bool dropped_while_held(const EditorMessage& message) {
  if (const auto* event = std::get_if<m::Event>(&message)) {
    const auto* input = std::get_if<toolkit::Event>(&event->event);
    if (input == nullptr) return false;
    if (toolkit::event_as<toolkit::mouse::WheelScrolled>(*input)) return true;
    const auto* press = toolkit::event_as<toolkit::mouse::ButtonPressed>(*input);
    return press != nullptr && press->button == toolkit::MouseButton::Left;
  }
  return std::holds_alternative<m::PanePointerMoved>(message) ||
         std::holds_alternative<m::SaveAsPicked>(message) ||
         std::holds_alternative<m::ExternalChangeReload>(message) ||
         std::holds_alternative<m::PageScrolled>(message) ||
         std::holds_alternative<m::PaneScrolled>(message) ||
         std::holds_alternative<m::RevertHunkAt>(message) ||
         std::holds_alternative<m::ToggleFoldAt>(message) ||
         std::holds_alternative<m::FoldCommand>(message) ||
         std::holds_alternative<m::PasteText>(message) ||
         std::holds_alternative<m::FindStep>(message) ||
         std::holds_alternative<m::ReplaceOne>(message) ||
         std::holds_alternative<m::ReplaceAll>(message) ||
         std::holds_alternative<m::ToggleFindOption>(message) ||
         std::holds_alternative<m::CloseFind>(message) ||
         std::holds_alternative<m::SetSyntax>(message) ||
         std::holds_alternative<m::ExternalChangeKeepMine>(message);
}

Task on_input(EditorApp& app, InputEvent event) {
  if (const auto* key = std::get_if<toolkit::KeyPressed>(&event)) return route_key(app, *key);
  if (const auto* input = std::get_if<toolkit::Event>(&event))
    return pointer_window_event(app, *input);
  // Held modifiers turn a press into Ctrl+click (go to definition).
  if (const auto* changed = std::get_if<toolkit::ModifiersChanged>(&event))
    app.modifiers = changed->modifiers;
  return Task::none();
}

struct Arms {
  EditorApp& app;

  Task operator()(m::Event& x) { return on_input(app, std::move(x.event)); }
  Task operator()(m::FileAccessEvent& x) {
    if (!x.completion) return Task::none();
    // The message is usually the payload's only holder: then a read's contents move on
    // instead of being copied. Payloads are made as mutable objects and shared as const, so
    // the last holder may take them.
    if (x.completion.use_count() == 1) {
      auto& only = const_cast<FileAccessPayload&>(*x.completion);
      return apply_io_event(app, std::move(only.value));
    }
    return apply_io_event(app, x.completion->value);
  }
  Task operator()(m::MenuAction& x) {
    app.menu = menu::Closed{};
    Task task = run_menu_command(app, x.command);
    if (!active_host_tab(app)) follow_caret(app);
    return task;
  }

  // Comparisons against git baselines.
  Task operator()(m::StartCompare&) { return compare_workspace(app); }
  Task operator()(m::PickerMove& x) {
    picker_move(app, x.step);
    return Task::none();
  }
  Task operator()(m::PickerQuery& x) {
    picker_query(app, x.text);
    return Task::none();
  }
  Task operator()(m::PickerAccept&) { return compare_in_selected_repository(app); }
  Task operator()(m::PickerClose&) {
    app.repository_picker.reset();
    return Task::none();
  }
  Task operator()(m::CompareInputChar& x) {
    compare_input_char(app, x.character);
    return Task::none();
  }
  Task operator()(m::CompareInputBackspace&) {
    compare_input_backspace(app);
    return Task::none();
  }
  Task operator()(m::CompareInputMove& x) {
    compare_input_move(app, x.step);
    return Task::none();
  }
  Task operator()(m::CompareInputSet& x) {
    compare_input_set(app, x.text);
    return Task::none();
  }
  Task operator()(m::CompareInputToggle&) {
    compare_input_toggle(app);
    return Task::none();
  }
  Task operator()(m::CompareInputSubmit&) { return submit_compare_prompt(app); }
  Task operator()(m::CompareInputClose&) {
    app.reference_picker.reset();
    return Task::none();
  }
  Task operator()(m::ChangesMove& x) {
    changes_move(app, x.step);
    return Task::none();
  }
  Task operator()(m::ChangesSelect& x) {
    changes_select(app, x.path);
    return Task::none();
  }
  Task operator()(m::ChangesOpenSelected&) { return open_changed_file(app); }
  Task operator()(m::RescanComparison&) { return rescan_comparison(app); }
  Task operator()(m::CloseComparison&) {
    close_comparison(app);
    return Task::none();
  }

  // A recent file of the start page: replaces nothing that holds work.
  Task operator()(m::OpenInFocusedPane& x) {
    editor_io::open_in_focused_pane(app, std::move(x.path), false);
    return Task::none();
  }

  // The wheel glide of the focused pane.
  Task operator()(m::PaneScrolled& x) {
    wheel_scroll_input(app, x.pane, x.delta);
    return Task::none();
  }
  Task operator()(m::ScrollAnimationTick&) {
    return wheel_scroll_frame(app, toolkit::Clock::now());
  }

  // Every other variant is taken by its family's `arms::handle`; a variant no family takes
  // changes nothing.
  template <class Other>
  Task operator()(Other& x) {
    if constexpr (requires { arms::handle(app, x); }) {
      return arms::handle(app, x);
    } else {
      return Task::none();
    }
  }
};

}  // namespace

Task dispatch(EditorApp& app, EditorMessage message) {
  if (focused_target_held(app) && dropped_while_held(message)) return Task::none();
  return std::visit(Arms{app}, message);
}

bool focused_document_leased(const EditorApp& app) {
  if (active_host_tab(app)) return false;
  return external_write::is_document_leased(app, focused_leaf(app).document);
}

}  // namespace editor_app
