// The workbench's messages: every key, pointer and window event, menu choice, timer tick and
// job answer becomes one of these and goes through the workbench's update.
#pragma once

#include <variant>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/message.hpp"

namespace tollix_app {

namespace message {
// One of the embedded editor's own messages.
struct Editor {
  editor_app::EditorMessage message;
};
struct Noop {};
// The periodic tick: the answers of the background jobs are collected on it.
struct Tick {};
struct Quit {};
}  // namespace message

using WorkbenchMessageVariant =
    std::variant<message::Editor, message::Noop, message::Tick, message::Quit>;

// Made, copied and destroyed in message.cpp, so that files that pass messages around do not
// each instantiate every alternative's constructors.
class WorkbenchMessage : public WorkbenchMessageVariant {
 public:
  WorkbenchMessage();
  WorkbenchMessage(message::Editor m);  // NOLINT(google-explicit-constructor)
  WorkbenchMessage(message::Noop m);    // NOLINT(google-explicit-constructor)
  WorkbenchMessage(message::Tick m);    // NOLINT(google-explicit-constructor)
  WorkbenchMessage(message::Quit m);    // NOLINT(google-explicit-constructor)
  WorkbenchMessage(const WorkbenchMessage&);
  WorkbenchMessage(WorkbenchMessage&&) noexcept;
  WorkbenchMessage& operator=(const WorkbenchMessage&);
  WorkbenchMessage& operator=(WorkbenchMessage&&) noexcept;
  ~WorkbenchMessage();
};

using Task = toolkit::Task<WorkbenchMessage>;

// The editor's task with its messages coming back as the workbench's.
[[nodiscard]] Task lift(toolkit::Task<editor_app::EditorMessage> task);

}  // namespace tollix_app
