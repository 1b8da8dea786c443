// The message's construction, copy and move (see message.hpp) go through the tables of
// message_tables.hpp, instantiated here alone, once.
#include "tollix/src/app/message.hpp"

#include "toolkit/src/message_tables.hpp"

namespace tollix_app {
namespace {

using Tables = toolkit::message_tables::Tables<WorkbenchMessageVariant>;

}  // namespace

// A default message holds the variant's first alternative, message::OpenFileManager, not Noop.
WorkbenchMessage::WorkbenchMessage() = default;
WorkbenchMessage::~WorkbenchMessage() = default;

// The void pointer carries no type, so position must match what it points to: 40 for a
// message::Tick.
void WorkbenchMessage::place(std::size_t position, void* value) noexcept {
  Tables::place(*this, position, value);
}

// The base starts as a default variant, so the table copy writes over a live value.
WorkbenchMessage::WorkbenchMessage(const WorkbenchMessage& other) : WorkbenchMessageVariant() {
  Tables::copy(*this, other);
}

WorkbenchMessage::WorkbenchMessage(WorkbenchMessage&& other) noexcept : WorkbenchMessageVariant() {
  Tables::move(*this, other);
}

WorkbenchMessage& WorkbenchMessage::operator=(const WorkbenchMessage& other) {
  if (this != &other) Tables::copy(*this, other);
  return *this;
}

WorkbenchMessage& WorkbenchMessage::operator=(WorkbenchMessage&& other) noexcept {
  // Moving a message onto itself leaves it untouched.
  if (this != &other) Tables::move(*this, other);
  return *this;
}

// Consumes the editor's task; each message it yields arrives wrapped in message::Editor, ready for
// the workbench's update.
Task lift(toolkit::Task<editor_app::EditorMessage> task) {
  return std::move(task).map(
      [](editor_app::EditorMessage m) { return WorkbenchMessage{message::Editor{std::move(m)}}; });
}

}  // namespace tollix_app
