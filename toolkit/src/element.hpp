// Element<M>: a typed handle over one untyped widget. Views are written with these; the
// layer works with the widgets inside.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "toolkit/src/message.hpp"
#include "toolkit/src/widget.hpp"

namespace toolkit {

template <class M>
class Element;

// A builder or element that can become an Element<M>: its message type is M, or it
// publishes nothing.
template <class B, class M>
concept ElementOf = requires(B&& b) {
  typename std::decay_t<B>::message;
  { std::move(b).into_widget() } -> std::same_as<std::unique_ptr<Widget>>;
}
&&(std::is_same_v<typename std::decay_t<B>::message, M> ||
   std::is_same_v<typename std::decay_t<B>::message, Never>);

std::unique_ptr<Widget> make_map_widget(std::unique_ptr<Widget> child, MessageMapper mapper);

template <class M>
class Element {
 public:
  using message = M;

  explicit Element(std::unique_ptr<Widget> w) : widget_(std::move(w)) {}
  template <class B>
  requires(ElementOf<B, M> && !std::is_same_v<std::decay_t<B>, Element>) Element(B&& b)
      : widget_(std::forward<B>(b).into_widget()) {}  // NOLINT: builders convert

  Element(Element&&) noexcept = default;
  Element& operator=(Element&&) noexcept = default;

  // Turns every message of this element into the parent's, through one converting node.
  template <class F>
  auto map(F f) && {
    using N = std::invoke_result_t<F, M>;
    MessageMapper mapper = [f = std::move(f)](AnyMessage&& m) {
      return AnyMessage(f(std::move(m).template take<M>()));
    };
    return Element<N>(make_map_widget(std::move(widget_), std::move(mapper)));
  }

  std::unique_ptr<Widget> into_widget() && { return std::move(widget_); }
  Widget& widget() { return *widget_; }

 private:
  std::unique_ptr<Widget> widget_;
};

// The message type shared by a list of children: the first that publishes any.
template <class... C>
struct common_message {
  using type = Never;
};
template <class C, class... Rest>
struct common_message<C, Rest...> {
  using first = typename std::decay_t<C>::message;
  using type = std::conditional_t<std::is_same_v<first, Never>,
                                  typename common_message<Rest...>::type, first>;
};
template <class... C>
using common_message_t = typename common_message<C...>::type;

}  // namespace toolkit
