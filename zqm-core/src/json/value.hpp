// A general JSON value, as the writers build it and as the readers hand out the parts of a
// file they keep whole. Objects keep their members in a vector: a record's writer decides the
// order, and `sorted` puts a general value's keys in byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zqm::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

// A 32-bit float, written in the float's own shortest form (a float widened to a double
// would print its binary tail).
struct Float32 {
  float value = 0;
  friend bool operator==(const Float32&, const Float32&) = default;
};

struct Value {
  using Data = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, Float32,
                            std::string, Array, Object>;
  Data data = nullptr;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data(b) {}
  Value(std::int64_t n) : data(n) {}
  Value(std::uint64_t n) : data(n) {}
  Value(std::uint32_t n) : data(std::uint64_t{n}) {}
  Value(double d) : data(d) {}
  Value(Float32 f) : data(f) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(Array a) : data(std::move(a)) {}
  Value(Object o) : data(std::move(o)) {}

  [[nodiscard]] bool is_object() const { return std::holds_alternative<Object>(data); }
  [[nodiscard]] bool is_string() const { return std::holds_alternative<std::string>(data); }
  [[nodiscard]] const Object* object() const { return std::get_if<Object>(&data); }
  [[nodiscard]] Object* object() { return std::get_if<Object>(&data); }
  [[nodiscard]] const std::string* string() const { return std::get_if<std::string>(&data); }

  friend bool operator==(const Value&, const Value&) = default;
};

// The value with every object's keys in ascending byte order; of two equal keys in one object
// the later one's value is kept.
[[nodiscard]] Value sorted(Value value);

// The member of that name in a sorted object, or null.
[[nodiscard]] const Value* find(const Object& sorted_object, std::string_view key);
[[nodiscard]] Value* find(Object& sorted_object, std::string_view key);

}  // namespace zqm::json
