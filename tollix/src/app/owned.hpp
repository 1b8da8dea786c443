// Members on the heap whose type a widely included header only declares, so the files that
// never touch them do not parse its definition: one object always there (Owned), or one that
// may be absent (Held, an optional).
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tollix_app {

// Unlike a unique_ptr it has no empty state, not even after a move, so `*` and `->` need no
// check. Moving one moves the object it holds; the members that need the object's whole type
// are instantiated only where they are used, in a source file that includes it.
template <class T>
class Owned {
 public:
  explicit Owned(T value) : object_(std::make_unique<T>(std::move(value))) {}
  Owned(Owned&& other) : object_(std::make_unique<T>(std::move(*other.object_))) {}
  Owned& operator=(Owned&& other) {
    *object_ = std::move(*other.object_);
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() = default;

  T& operator*() { return *object_; }
  const T& operator*() const { return *object_; }
  T* operator->() { return object_.get(); }
  const T* operator->() const { return object_.get(); }

 private:
  std::unique_ptr<T> object_;
};

// The parts of std::optional's interface the state's optional members use, over a pointer:
// empty or one object. Moving one hands its object over and leaves it empty. The object is
// deleted by a function made where it was made, so even the state's destructor needs no more
// than its declaration; the members that make one are instantiated only where they are used.
template <class T>
class Held {
 public:
  Held() = default;
  Held(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  Held(Held&& other) noexcept = default;
  Held& operator=(Held&& other) noexcept = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() = default;

  Held& operator=(std::nullopt_t) {
    object_.reset();
    return *this;
  }
  // Takes a value, or an optional's value (an empty optional empties it).
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Held>) Held& operator=(U&& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>) {
      if (!value) {
        object_.reset();
      } else {
        assign(std::forward<U>(value).value());
      }
    } else {
      assign(std::forward<U>(value));
    }
    return *this;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    object_.reset();
    object_ = make(std::forward<Args>(args)...);
    return *object_;
  }
  void reset() { object_.reset(); }

  [[nodiscard]] bool has_value() const { return object_ != nullptr; }
  explicit operator bool() const { return object_ != nullptr; }
  T& operator*() { return *object_; }
  const T& operator*() const { return *object_; }
  T* operator->() { return object_.get(); }
  const T* operator->() const { return object_.get(); }

 private:
  using Pointer = std::unique_ptr<T, void (*)(T*)>;

  template <class... Args>
  static Pointer make(Args&&... args) {
    return Pointer(new T(std::forward<Args>(args)...), [](T* object) { delete object; });
  }
  template <class U>
  void assign(U&& value) {
    if (object_) {
      *object_ = std::forward<U>(value);
    } else {
      object_ = make(std::forward<U>(value));
    }
  }

  Pointer object_{nullptr, nullptr};
};

}  // namespace tollix_app
