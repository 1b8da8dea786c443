/*
 * Defines the window state's special members, all defaulted, outside the class body.
 */
#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

EditorApp::EditorApp() = default;
EditorApp::EditorApp(EditorApp&&) noexcept = default;
EditorApp& EditorApp::operator=(EditorApp&&) noexcept = default;
EditorApp::~EditorApp() = default;

}  // namespace editor_app
