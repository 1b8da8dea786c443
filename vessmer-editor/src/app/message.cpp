// The message's construction, copy and move (see message.hpp) go through the tables of
// message_tables.hpp, instantiated here alone, once.
#include "vessmer-editor/src/app/message.hpp"

#include "toolkit/src/message_tables.hpp"

namespace editor_app {
namespace {

using Tables = toolkit::message_tables::Tables<EditorMessageVariant>;

}  // namespace

EditorMessage::EditorMessage() = default;
EditorMessage::~EditorMessage() = default;

void EditorMessage::place(std::size_t position, void* value) noexcept {
  Tables::place(*this, position, value);
}

EditorMessage::EditorMessage(const EditorMessage& other) : EditorMessageVariant() {
  Tables::copy(*this, other);
}

EditorMessage::EditorMessage(EditorMessage&& other) noexcept : EditorMessageVariant() {
  Tables::move(*this, other);
}

EditorMessage& EditorMessage::operator=(const EditorMessage& other) {
  if (this != &other) Tables::copy(*this, other);
  return *this;
}

EditorMessage& EditorMessage::operator=(EditorMessage&& other) noexcept {
  if (this != &other) Tables::move(*this, other);
  return *this;
}

}  // namespace editor_app
