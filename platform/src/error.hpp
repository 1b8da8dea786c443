// Error values shared by every library: a fallible operation returns
// std::expected<T, Error<Kind>>, where Kind is the operation's own enumeration and the
// message is one line a user can read. Nothing throws across a library boundary.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace platform {

template <class Kind>
struct Error {
  Kind kind;
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T, class Kind>
using Result = std::expected<T, Error<Kind>>;

// `return fail(FileErrorKind::NotFound, "…");` from a function returning Result<T, Kind>.
template <class Kind>
[[nodiscard]] std::unexpected<Error<Kind>> fail(Kind kind, std::string message) {
  return std::unexpected(Error<Kind>{kind, std::move(message)});
}

}  // namespace platform
