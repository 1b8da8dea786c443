// The message's special members, out of line (see message.hpp). They copy and move through a
// table of one small function per alternative: the variant's own copy and move constructors
// build each alternative through a chain of nested union constructors as deep as its position,
// which for this many alternatives takes minutes of compile time and a hundred megabytes of
// object code, where the table takes seconds.
#include "vessmer-editor/src/app/message.hpp"

#include <array>
#include <utility>

#include "platform/src/invariant.hpp"

namespace editor_app {
namespace {

using Variant = EditorMessageVariant;
using CopyOne = void (*)(Variant&, const Variant&);
using MoveOne = void (*)(Variant&, Variant&);

template <std::size_t J>
void copy_one(Variant& to, const Variant& from) {
  to.emplace<J>(*std::get_if<J>(&from));
}

template <std::size_t J>
void move_one(Variant& to, Variant& from) {
  to.emplace<J>(std::move(*std::get_if<J>(&from)));
}

template <std::size_t... J>
constexpr std::array<CopyOne, sizeof...(J)> copy_table(std::index_sequence<J...>) {
  return {&copy_one<J>...};
}

template <std::size_t... J>
constexpr std::array<MoveOne, sizeof...(J)> move_table(std::index_sequence<J...>) {
  return {&move_one<J>...};
}

constexpr auto kAlternatives = std::make_index_sequence<std::variant_size_v<Variant>>{};
constexpr auto kCopy = copy_table(kAlternatives);
constexpr auto kMove = move_table(kAlternatives);

std::size_t held(const Variant& message) {
  ZQM_INVARIANT(!message.valueless_by_exception(), "a message that holds a value");
  return message.index();
}

}  // namespace

EditorMessage::EditorMessage() = default;
EditorMessage::~EditorMessage() = default;

EditorMessage::EditorMessage(const EditorMessage& other) : Variant() {
  kCopy[held(other)](*this, other);
}

EditorMessage::EditorMessage(EditorMessage&& other) noexcept : Variant() {
  kMove[held(other)](*this, other);
}

EditorMessage& EditorMessage::operator=(const EditorMessage& other) {
  if (this != &other) kCopy[held(other)](*this, other);
  return *this;
}

EditorMessage& EditorMessage::operator=(EditorMessage&& other) noexcept {
  if (this != &other) kMove[held(other)](*this, other);
  return *this;
}

}  // namespace editor_app
