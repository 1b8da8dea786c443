// The message's construction, copy and move (see message.hpp) go through tables of one small
// function per alternative, each moving a value the caller already made into place, so that
// the variant's machinery for all its alternatives is instantiated here alone, once.
#include "vessmer-editor/src/app/message.hpp"

#include <array>
#include <utility>

#include "platform/src/invariant.hpp"

namespace editor_app {
namespace {

using Variant = EditorMessageVariant;
using Place = void (*)(Variant&, void*);
template <std::size_t J>
using Alternative = std::variant_alternative_t<J, Variant>;

// Moving in is all the tables do, so that emplace never takes its path through a temporary
// variant and the variant's move assignment.
template <class... Types>
constexpr bool all_nothrow_movable(const std::variant<Types...>*) {
  return (std::is_nothrow_move_constructible_v<Types> && ...);
}
static_assert(all_nothrow_movable(static_cast<const Variant*>(nullptr)),
              "every message alternative moves without throwing");

template <std::size_t J>
void place_one(Variant& to, void* value) {
  to.emplace<J>(std::move(*static_cast<Alternative<J>*>(value)));
}

template <std::size_t... J>
constexpr std::array<Place, sizeof...(J)> place_table(std::index_sequence<J...>) {
  return {&place_one<J>...};
}

constexpr auto kPlace = place_table(std::make_index_sequence<std::variant_size_v<Variant>>{});

// A copy of the alternative `from` holds, made before anything is placed.
template <std::size_t J>
void copy_one(Variant& to, const Variant& from) {
  Alternative<J> value(*std::get_if<J>(&from));
  place_one<J>(to, &value);
}

using Copy = void (*)(Variant&, const Variant&);
template <std::size_t... J>
constexpr std::array<Copy, sizeof...(J)> copy_table(std::index_sequence<J...>) {
  return {&copy_one<J>...};
}

constexpr auto kCopy = copy_table(std::make_index_sequence<std::variant_size_v<Variant>>{});

template <std::size_t J>
void move_one(Variant& to, Variant& from) {
  place_one<J>(to, std::get_if<J>(&from));
}

using Move = void (*)(Variant&, Variant&);
template <std::size_t... J>
constexpr std::array<Move, sizeof...(J)> move_table(std::index_sequence<J...>) {
  return {&move_one<J>...};
}

constexpr auto kMove = move_table(std::make_index_sequence<std::variant_size_v<Variant>>{});

std::size_t held(const Variant& message) {
  ZQM_INVARIANT(!message.valueless_by_exception(), "a message that holds a value");
  return message.index();
}

}  // namespace

EditorMessage::EditorMessage() = default;
EditorMessage::~EditorMessage() = default;

void EditorMessage::place(std::size_t position, void* value) noexcept {
  kPlace[position](*this, value);
}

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
