// The strict JSON reader every stored file of the workbench and the editor goes through. It
// keeps what the generic libraries lose: the byte position of every value for the error
// texts, integers apart from floats (an unsigned 64-bit value to its last digit), and every
// member of an object in the order written, repeats included, so that the record readers
// decide what a repeated key means. Errors read "{message} at line {n} column {m}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zqm-core/src/json/value.hpp"

namespace zqm::json {

// Deeper nesting of arrays and objects is refused.
inline constexpr std::size_t kMaxDepth = 128;

struct Error {
  std::string message;
  // 1-based; the column counts bytes, 0 only for the end of an empty line.
  std::size_t line = 1;
  std::size_t column = 0;

  // The message and " at line {n} column {m}".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// One parsed value with the bytes it spans in the text ([begin, end)).
struct Node {
  enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };
  struct Key {
    std::string text;
    std::size_t end = 0;  // one past its closing quote
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double real = 0;
  std::string text;         // a string's value
  std::vector<Node> items;  // an array's values, or an object's values in member order
  std::vector<Key> keys;    // an object's keys, one per item
  std::size_t begin = 0;
  std::size_t end = 0;
};

enum class RepeatedKeys : std::uint8_t {
  Keep,    // every member stays; the record readers refuse or resolve repeats
  Refuse,  // a key met twice in any one object fails the reading at once
};

// The parsed text. Only JSON white space may follow the top-level value; a byte-order mark is
// not skipped.
struct Document {
  std::string_view text;
  Node root;
};
[[nodiscard]] Result<Document> parse(std::string_view text,
                                     RepeatedKeys repeats = RepeatedKeys::Keep);

// Positions and wording of the errors a record reader raises against a parsed text.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // An error at the value's last byte.
  [[nodiscard]] Error at(const Node& node, std::string message) const;
  // An error at one byte of the text.
  [[nodiscard]] Error at_byte(std::size_t offset, std::string message) const;

  // "invalid type: {found}, expected {what}".
  [[nodiscard]] Error invalid_type(const Node& node, std::string_view what) const;

  [[nodiscard]] Result<std::string> string(const Node& node) const;
  // `null` as none, else a string.
  [[nodiscard]] Result<std::optional<std::string>> optional_string(const Node& node) const;
  [[nodiscard]] Result<bool> boolean(const Node& node) const;
  [[nodiscard]] Result<std::uint64_t> u64(const Node& node) const;
  [[nodiscard]] Result<std::uint32_t> u32(const Node& node) const;
  // Any JSON number, as a double.
  [[nodiscard]] Result<double> number(const Node& node) const;
  // An array whose elements `each` reads in order.
  [[nodiscard]] Result<void> array(const Node& node, std::string_view what,
                                   const std::function<Result<void>(const Node&)>& each) const;

  // A variant without data: its bare name, or an object of that one key holding null. The
  // names are listed in the "unknown variant" text.
  [[nodiscard]] Result<std::size_t> unit_variant(const Node& node,
                                                 std::span<const std::string_view> names,
                                                 std::string_view what) const;

  struct Field {
    std::string_view key;
    bool required = false;
    // Optional as a member, yet needed in the array form when it is written positionally: a
    // short array may leave off only fields after the last such one.
    bool required_in_array = false;
  };
  // Whether a record may also be written as an array of its values in declaration order.
  enum class ArrayForm : std::uint8_t {
    None,
    // The leading fields: the values left off the end must not be required ones, and a longer
    // array fails with "invalid length {n}, expected fewer elements in array".
    Leading,
    // Every field, optional ones too ("invalid length {n}, expected {what} with {count}
    // elements" for a short array), and nothing after them ("trailing characters" at the first
    // extra value).
    Whole,
    // The leading fields: the values left off the end must have defaults (neither required nor
    // required_in_array; "invalid length {n}, expected {what} with {count} elements", "element"
    // for one), and a value beyond the last field fails with "trailing characters", or with
    // "invalid length {n}, expected {count} elements in sequence" under LongArray::Length.
    Defaults,
  };
  // What a record's repeated key means.
  enum class Repeats : std::uint8_t {
    Refused,    // any key given twice
    KnownOnly,  // a field's key given twice; an unknown key may repeat, skipped each time
  };
  // How ArrayForm::Defaults answers an array longer than the record.
  enum class LongArray : std::uint8_t { Trailing, Length };
  struct Form {
    ArrayForm array = ArrayForm::None;
    Repeats repeats = Repeats::Refused;
    LongArray long_array = LongArray::Trailing;
  };
  // A record, as an object (keys matched exactly, unknown ones skipped with their values, any
  // key given twice refused, the first missing required field in declaration order named) or
  // as an array of its values (see ArrayForm). `take(index, value)` reads one field. `what`
  // names the record in the texts ("struct Target").
  [[nodiscard]] Result<void> record(
      const Node& node, std::string_view what, std::span<const Field> fields, Form form,
      const std::function<Result<void>(std::size_t, const Node&)>& take) const;
  [[nodiscard]] Result<void> record(
      const Node& node, std::string_view what, std::span<const Field> fields, ArrayForm form,
      const std::function<Result<void>(std::size_t, const Node&)>& take) const {
    return record(node, what, fields, Form{.array = form}, take);
  }
  // `array_form`: ArrayForm::Leading, else ArrayForm::None.
  [[nodiscard]] Result<void> record(
      const Node& node, std::string_view what, std::span<const Field> fields, bool array_form,
      const std::function<Result<void>(std::size_t, const Node&)>& take) const {
    return record(node, what, fields, array_form ? ArrayForm::Leading : ArrayForm::None, take);
  }

  // The value whole, objects sorted by key with the last of equal keys winning.
  [[nodiscard]] static Value general(const Node& node);

  // How an error names a value: "string \"1\"", "integer `-1`", "floating point `1.5`",
  // "boolean `true`", "null", "sequence", "map".
  [[nodiscard]] static std::string describe(const Node& node);

 private:
  std::string_view text_;
};

// Assigns a value a record reader read to its slot, or passes the reading's error on.
template <class T, class Slot>
[[nodiscard]] Result<void> into(Result<T> read, Slot& slot) {
  if (!read) return std::unexpected(std::move(read.error()));
  slot = std::move(*read);
  return {};
}

// `null` empties an optional slot; any other value goes through `read` into it.
template <class T, class Read>
[[nodiscard]] Result<void> into_optional(const Node& node, std::optional<T>& slot, Read read) {
  if (node.kind == Node::Kind::Null) {
    slot.reset();
    return {};
  }
  return into(read(node), slot);
}

// A sequence whose elements `read` reads in order, put in place of what `list` held.
template <class T, class Read>
[[nodiscard]] Result<void> into_list(const Reader& r, const Node& node, std::vector<T>& list,
                                     Read read) {
  list.clear();
  return r.array(node, "a sequence", [&](const Node& item) -> Result<void> {
    auto one = read(item);
    if (!one) return std::unexpected(std::move(one.error()));
    list.push_back(std::move(*one));
    return {};
  });
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string expected_names(std::span<const std::string_view> names);

}  // namespace zqm::json
