#include "tollix/src/app/message.hpp"

namespace tollix_app {

WorkbenchMessage::WorkbenchMessage() = default;
WorkbenchMessage::WorkbenchMessage(message::Editor m) : WorkbenchMessageVariant(std::move(m)) {}
WorkbenchMessage::WorkbenchMessage(message::Noop m) : WorkbenchMessageVariant(m) {}
WorkbenchMessage::WorkbenchMessage(message::Tick m) : WorkbenchMessageVariant(m) {}
WorkbenchMessage::WorkbenchMessage(message::Quit m) : WorkbenchMessageVariant(m) {}
WorkbenchMessage::WorkbenchMessage(const WorkbenchMessage&) = default;
WorkbenchMessage::WorkbenchMessage(WorkbenchMessage&&) noexcept = default;
WorkbenchMessage& WorkbenchMessage::operator=(const WorkbenchMessage&) = default;
WorkbenchMessage& WorkbenchMessage::operator=(WorkbenchMessage&&) noexcept = default;
WorkbenchMessage::~WorkbenchMessage() = default;

Task lift(toolkit::Task<editor_app::EditorMessage> task) {
  return std::move(task).map(
      [](editor_app::EditorMessage m) { return WorkbenchMessage{message::Editor{std::move(m)}}; });
}

}  // namespace tollix_app
