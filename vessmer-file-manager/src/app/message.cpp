// The message's construction, copy and move (see message.hpp) go through the tables of
// message_tables.hpp, instantiated here alone, once.
#include "vessmer-file-manager/src/app/message.hpp"

#include <utility>

#include "toolkit/src/message_tables.hpp"

namespace app {
namespace {

using Tables = toolkit::message_tables::Tables<FileManagerMessageVariant>;

// With 106 alternatives the tags run from 0 to 105, which is 0x69. Adding, removing or moving an
// alternative across a pinned position stops the build here.
static_assert(std::variant_size_v<FileManagerMessageVariant> == 106);
static_assert(toolkit::alternative_position<message::MutationFinished, FileManagerMessageVariant> ==
              0x69);
static_assert(
    toolkit::alternative_position<message::RemoteMountDisconnected, FileManagerMessageVariant> ==
    0x27);
static_assert(toolkit::alternative_position<message::ModifiersChanged, FileManagerMessageVariant> ==
              0x4a);
static_assert(
    toolkit::alternative_position<message::ReloadedSelecting, FileManagerMessageVariant> == 0x5f);

}  // namespace

// Holds the first alternative, message::Event, with its default values.
FileManagerMessage::FileManagerMessage() = default;
FileManagerMessage::~FileManagerMessage() = default;

// The pointer has lost its type, so position must name the type value really points to; the
// converting constructor takes both from the same A.
void FileManagerMessage::place(std::size_t position, void* value) noexcept {
  Tables::place(*this, position, value);
}

// The base starts as a default Event, so the table copies into a constructed variant, just as in
// assignment.
FileManagerMessage::FileManagerMessage(const FileManagerMessage& other)
    : FileManagerMessageVariant() {
  Tables::copy(*this, other);
}

FileManagerMessage::FileManagerMessage(FileManagerMessage&& other) noexcept
    : FileManagerMessageVariant() {
  Tables::move(*this, other);
}

FileManagerMessage& FileManagerMessage::operator=(const FileManagerMessage& other) {
  // Self-assignment is skipped, so the table never gets one object as both source and target.
  if (this != &other) Tables::copy(*this, other);
  return *this;
}

FileManagerMessage& FileManagerMessage::operator=(FileManagerMessage&& other) noexcept {
  if (this != &other) Tables::move(*this, other);
  return *this;
}

// The action travels boxed because a message cannot hold another of its own type by value. The
// result has the tag of message::Open, 0x09, whatever the action's own tag is.
FileManagerMessage FileManagerMessage::context_pick(FileManagerMessage action) {
  return message::Open{
      context::ChooseItem{context_menu::Boxed<FileManagerMessage>(std::move(action))}};
}

}  // namespace app
