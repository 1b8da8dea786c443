// Construction, copy and move of a large message variant through tables of one small function
// per alternative, each moving a value the caller already made into place. Included only by
// the one source file that defines a message class's special members, so that the variant's
// machinery for all its alternatives is instantiated there alone, once.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/src/invariant.hpp"

namespace toolkit::message_tables {

template <class Variant>
class Tables {
  template <std::size_t J>
  using Alternative = std::variant_alternative_t<J, Variant>;

  template <class... Types>
  static constexpr bool all_nothrow_movable(const std::variant<Types...>*) {
    return (std::is_nothrow_move_constructible_v<Types> && ...);
  }
  // Moving in is all the tables do, so that emplace never takes its path through a temporary
  // variant and the variant's move assignment.
  static_assert(all_nothrow_movable(static_cast<const Variant*>(nullptr)),
                "every message alternative moves without throwing");

  template <std::size_t J>
  static void place_one(Variant& to, void* value) {
    to.template emplace<J>(std::move(*static_cast<Alternative<J>*>(value)));
  }
  // A copy of the alternative `from` holds, made before anything is placed.
  template <std::size_t J>
  static void copy_one(Variant& to, const Variant& from) {
    Alternative<J> value(*std::get_if<J>(&from));
    place_one<J>(to, &value);
  }
  template <std::size_t J>
  static void move_one(Variant& to, Variant& from) {
    place_one<J>(to, std::get_if<J>(&from));
  }

  using Place = void (*)(Variant&, void*);
  using Copy = void (*)(Variant&, const Variant&);
  using Move = void (*)(Variant&, Variant&);
  template <std::size_t... J>
  static constexpr std::array<Place, sizeof...(J)> place_table(std::index_sequence<J...>) {
    return {&place_one<J>...};
  }
  template <std::size_t... J>
  static constexpr std::array<Copy, sizeof...(J)> copy_table(std::index_sequence<J...>) {
    return {&copy_one<J>...};
  }
  template <std::size_t... J>
  static constexpr std::array<Move, sizeof...(J)> move_table(std::index_sequence<J...>) {
    return {&move_one<J>...};
  }
  static constexpr auto kIndices = std::make_index_sequence<std::variant_size_v<Variant>>{};

  static std::size_t held(const Variant& message) {
    ZQM_INVARIANT(!message.valueless_by_exception(), "a message that holds a value");
    return message.index();
  }

 public:
  static void place(Variant& to, std::size_t position, void* value) noexcept {
    static constexpr auto table = place_table(kIndices);
    table[position](to, value);
  }
  static void copy(Variant& to, const Variant& from) {
    static constexpr auto table = copy_table(kIndices);
    table[held(from)](to, from);
  }
  static void move(Variant& to, Variant& from) noexcept {
    static constexpr auto table = move_table(kIndices);
    table[held(from)](to, from);
  }
};

}  // namespace toolkit::message_tables
