// The editor's modal layer: at most one dialog over the whole window, chosen from the state in
// a fixed order. The changed-on-disk dialog and the save prompt are drawn here; the pickers,
// the keyboard help and the About and licences pages are their own views, only selected here.
#pragma once

#include <cstdint>
#include <optional>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// The modal layers, first claim first.
enum class DialogLayer : std::uint8_t {
  ChangedOnDisk = 0,
  SavePrompt = 1,
  Settings = 2,
  RepositoryPicker = 3,
  ReferencePicker = 4,
  KeyboardHelp = 5,
  Legal = 6,
};

// Which layer the state shows; nothing when no dialog is open.
std::optional<DialogLayer> shown_dialog_layer(const editor_app::EditorApp& app);

// The dialogs' box: `content` with inner space `padding`, `width` × the UI scale wide but
// leaving 20 pixels beside it in a window of known width, on `surface` with an `accent` border.
Element dialog_box(const editor_app::EditorApp& app, Element content, float width, float padding);

// A box centred on a window-filling scrim that takes every pointer press, so nothing beneath
// reacts while a dialog is shown.
Element modal_backdrop(const editor_app::EditorApp& app, Element box);

// The layer to draw above the window, if any.
std::optional<Element> dialog_layer_view(const editor_app::EditorApp& app);

}  // namespace editor_render
