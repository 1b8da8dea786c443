// One object on the heap, always there: a member whose type a widely included header only
// declares, so the files that never touch it do not parse its definition.
#pragma once

#include <memory>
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

}  // namespace tollix_app
