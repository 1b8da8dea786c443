// The position of a type among the alternatives of a variant, or the variant's size when it
// is none of them: how the large message classes place an alternative they are handed in the
// one source that holds their tables (message_tables.hpp).
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>

namespace toolkit {

template <class T, class Variant>
inline constexpr std::size_t alternative_position = 0;
template <class T, class... Types>
inline constexpr std::size_t alternative_position<T, std::variant<Types...>> = [] {
  std::size_t at = 0;
  static_cast<void>(((std::is_same_v<T, Types> ? false : (++at, true)) && ...));
  return at;
}();

}  // namespace toolkit
