// The small type-erased box that carries messages through the untyped widget tree. Views
// and updates see their own message types; only the layer itself handles the box.
#pragma once

#include <any>
#include <functional>
#include <utility>

namespace toolkit {

class AnyMessage {
 public:
  AnyMessage() = default;
  template <class M>
  requires(!std::is_same_v<std::decay_t<M>, AnyMessage>) explicit AnyMessage(M&& m)
      : value_(std::forward<M>(m)) {}

  bool empty() const { return !value_.has_value(); }
  template <class M>
  bool holds() const {
    return value_.type() == typeid(M);
  }
  // Stops the program when the box holds another type: a message of the wrong type reaching
  // an update is a wiring fault, never a runtime condition.
  template <class M>
  M take() && {
    return std::any_cast<M>(std::move(value_));
  }
  template <class M>
  const M& get() const {
    return *std::any_cast<M>(&value_);
  }

 private:
  std::any value_;
};

// Turns a child's boxed message into the parent's; what `map` inserts into the tree.
using MessageMapper = std::function<AnyMessage(AnyMessage&&)>;

// The message type of elements that publish nothing (text, space, rule). An element of it
// converts to an element of any message type.
struct Never {
  Never() = delete;
};

}  // namespace toolkit
