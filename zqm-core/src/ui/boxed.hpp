// A deep-copying box, light enough for every message header that carries a message of its own
// type inside one of its payloads.
#pragma once

#include <memory>
#include <utility>

namespace context_menu {

// A copyable box for a message that carries another of its own type (the pick message
// carries the action it stands for).
template <class T>
class Boxed {
 public:
  explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  // The carried value, taken out; the box is empty afterwards.
  T take() && { return std::move(*p_); }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace context_menu
