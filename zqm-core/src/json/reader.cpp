/*
 * Parses JSON text into a tree of nodes that keep their byte ranges, then reads typed values out
 * of that tree. Parser makes one recursive pass with a single cursor, at_, and stops at the first
 * error. Reader checks a node's kind and uses its range to place its own errors, so it must be
 * given the same text the nodes were parsed from. general turns a tree into plain values with
 * sorted members, the order that find depends on.
 */
#include "zqm-core/src/json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "platform/src/quoted.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/position.hpp"

namespace zqm::json {

std::string Error::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

Error error_at(std::string_view text, std::size_t offset, std::string message) {
  Error error{std::move(message), 1, 0};
  if (text.empty()) return error;
  offset = std::min(offset, text.size() - 1);
  const LineOf line = line_of(text, offset);
  error.line = line.number;
  error.column = offset - line.start + 1;
  return error;
}

// Finds repeated keys among an object's members in linear time: the set holds indices into
// the keys, which may move while the object grows.
class KeySet {
 public:
  // The hash and equality objects point at the vector itself, not its elements, so growth does no
  // harm, but the vector must outlive the set. keys_ has to be declared before set_, as members
  // are initialised in that order and set_ takes the address through keys_.
  explicit KeySet(const std::vector<Node::Key>& keys)
      : keys_(keys), set_(0, Hash{&keys_}, Equal{&keys_}) {}
  // False when an earlier key equals keys[index].
  bool insert(std::size_t index) {
    // Small objects are compared pairwise and need no hashing. Indices must be passed in order
    // from 0 without gaps, and the caller must stop at the first false: at index 8 the first eight
    // keys are loaded into the set on the assumption that they have been checked.
    if (index < kLinear) {
      for (std::size_t i = 0; i < index; ++i)
        if (keys_[i].text == keys_[index].text) return false;
      return true;
    }
    if (index == kLinear)
      for (std::size_t i = 0; i < kLinear; ++i) set_.insert(i);
    return set_.insert(index).second;
  }

 private:
  static constexpr std::size_t kLinear = 8;
  struct Hash {
    const std::vector<Node::Key>* keys;
    std::size_t operator()(std::size_t i) const {
      return std::hash<std::string>{}((*keys)[i].text);
    }
  };
  struct Equal {
    const std::vector<Node::Key>* keys;
    bool operator()(std::size_t a, std::size_t b) const {
      return (*keys)[a].text == (*keys)[b].text;
    }
  };
  const std::vector<Node::Key>& keys_;
  std::unordered_set<std::size_t, Hash, Equal> set_;
};

class Parser {
 public:
  Parser(std::string_view text, RepeatedKeys repeats) : text_(text), repeats_(repeats) {}

  // The text must hold exactly one value, with nothing but white space around it.
  Result<Node> document() {
    Node root;
    if (auto ok = value(root, 0); !ok) return std::unexpected(ok.error());
    skip_space();
    if (at_ < text_.size()) return fail(at_, "trailing characters");
    return root;
  }

 private:
  std::unexpected<Error> fail(std::size_t offset, std::string message) const {
    return std::unexpected(error_at(text_, offset, std::move(message)));
  }
  std::unexpected<Error> fail_eof(std::string message) const {
    return fail(text_.size(), std::move(message));
  }
  void skip_space() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++at_;
    }
  }

  // Reads one value at the cursor and records its range, begin at its first byte and end one past
  // its last. Leading space is skipped first, so it is not part of the range. The node must be
  // freshly made: null leaves the kind as it is and false leaves the boolean as it is.
  Result<void> value(Node& node, std::size_t depth) {
    skip_space();
    if (at_ >= text_.size()) return fail_eof("EOF while parsing a value");
    node.begin = at_;
    const char c = text_[at_];
    Result<void> done;
    switch (c) {
      case '{':
      case '[':
        // Bounds the recursion, and with it the stack that deeply nested input can use. The root
        // has depth 0 and each container passes depth + 1 to its contents, so scalars are still
        // accepted inside the innermost permitted container.
        if (depth >= kMaxDepth) return fail(at_, "recursion limit exceeded");
        done = c == '{' ? object(node, depth + 1) : array(node, depth + 1);
        break;
      case '"':
        node.kind = Node::Kind::String;
        done = string(node.text);
        break;
      case 't':
        done = literal("true");
        node.kind = Node::Kind::Bool;
        node.boolean = true;
        break;
      case 'f':
        done = literal("false");
        node.kind = Node::Kind::Bool;
        break;
      case 'n':
        done = literal("null");
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          done = number(node);
        } else {
          return fail(at_, "expected value");
        }
    }
    if (!done) return done;
    node.end = at_;
    return {};
  }

  // Checks just the word itself. In "nullx" the word matches and the "x" is refused by the caller,
  // as trailing characters at the top level or as a missing comma inside a list.
  Result<void> literal(std::string_view word) {
    for (const char c : word) {
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (text_[at_] != c) return fail(at_, "expected ident");
      ++at_;
    }
    return {};
  }

  Result<void> object(Node& node, std::size_t depth) {
    node.kind = Node::Kind::Object;
    ++at_;
    skip_space();
    // An empty object is settled here, so a "}" met where a key is due inside the loop can only
    // follow a comma.
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return {};
    }
    KeySet seen(node.keys);
    while (true) {
      skip_space();
      if (at_ >= text_.size()) return fail_eof("EOF while parsing an object");
      if (text_[at_] != '"') {
        if (text_[at_] == '}') return fail(at_, "trailing comma");
        return fail(at_, "key must be a string");
      }
      // keys and items grow in step, the key first and its value after the colon, so on success
      // keys[i] belongs to items[i].
      Node::Key& key = node.keys.emplace_back();
      if (auto ok = string(key.text); !ok) return ok;
      key.end = at_;
      // A repeated key is refused before its value is read, with the error placed on the key's
      // closing quote. When repeats are allowed both entries stay in the node, in written order.
      if (repeats_ == RepeatedKeys::Refuse && !seen.insert(node.keys.size() - 1))
        return fail(at_ - 1, "duplicate field `" + node.keys.back().text + "`");
      skip_space();
      if (at_ >= text_.size()) return fail_eof("EOF while parsing an object");
      if (text_[at_] != ':') return fail(at_, "expected `:`");
      ++at_;
      // The new item is passed by reference while it is filled. That holds because this vector
      // gets its next element only after the call returns.
      if (auto ok = value(node.items.emplace_back(), depth); !ok) return ok;
      skip_space();
      if (at_ >= text_.size()) return fail_eof("EOF while parsing an object");
      if (text_[at_] == '}') {
        ++at_;
        return {};
      }
      if (text_[at_] != ',') return fail(at_, "expected `,` or `}`");
      ++at_;
    }
  }

  Result<void> array(Node& node, std::size_t depth) {
    node.kind = Node::Kind::Array;
    ++at_;
    skip_space();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return {};
    }
    while (true) {
      if (auto ok = value(node.items.emplace_back(), depth); !ok) return ok;
      skip_space();
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a list");
      if (text_[at_] == ']') {
        ++at_;
        return {};
      }
      if (text_[at_] != ',') return fail(at_, "expected `,` or `]`");
      ++at_;
      // Looks past the comma so that "[1,]" is reported as a trailing comma, not as a missing
      // value.
      skip_space();
      if (at_ < text_.size() && text_[at_] == ']') return fail(at_, "trailing comma");
    }
  }

  // Reads exactly four hex digits, so the result is at most 0xFFFF, and leaves the cursor after
  // the last of them.
  Result<unsigned> hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a string");
      const char c = text_[at_];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return fail(at_, "invalid escape");
      }
      code = code * 16 + digit;
      ++at_;
    }
    return code;
  }

  // Decodes a string into `out` with the cursor on the opening quote, and leaves the cursor after
  // the closing one. Plain runs are copied whole; escapes and bytes from 0x80 up leave the fast
  // loop and are handled one at a time.
  Result<void> string(std::string& out) {
    ++at_;  // the opening quote
    while (true) {
      // Plain bytes up to the next quote, backslash or control character, in one step.
      const std::size_t run = at_;
      while (at_ < text_.size()) {
        const auto b = static_cast<unsigned char>(text_[at_]);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        ++at_;
      }
      out.append(text_.substr(run, at_ - run));
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a string");
      const auto b = static_cast<unsigned char>(text_[at_]);
      if (b == '"') {
        ++at_;
        return {};
      }
      if (b < 0x20)
        return fail(at_, "control character (\\u0000-\\u001F) found while parsing a string");
      if (b >= 0x80) {
        // A multi-byte sequence is checked before it is copied, so what reaches the result is
        // valid UTF-8.
        const platform::utf8::Decoded d = platform::utf8::decode(text_, at_);
        if (!d.valid) return fail(at_, "invalid unicode code point");
        out.append(text_.substr(at_, d.length));
        at_ += d.length;
        continue;
      }
      ++at_;  // the backslash
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a string");
      const char e = text_[at_++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          auto code = hex4();
          if (!code) return std::unexpected(code.error());
          char32_t scalar = *code;
          if (*code >= 0xDC00 && *code <= 0xDFFF)
            return fail(at_ - 1, "lone leading surrogate in hex escape");
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u')
              return fail(std::min(at_, text_.size()), "unexpected end of hex escape");
            at_ += 2;
            auto low = hex4();
            if (!low) return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF)
              return fail(at_ - 1, "lone leading surrogate in hex escape");
            scalar = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          platform::utf8::append(out, scalar);
          break;
        }
        default:
          return fail(at_ - 1, "invalid escape");
      }
    }
  }

  // First walks the JSON grammar, then converts the slice it covered, because from_chars alone
  // would accept forms such as "01". Whole numbers become Uint, or Int when negative; a fraction,
  // an exponent or a size beyond 64 bits makes a Float. Thus 18446744073709551615 is a Uint and
  // 18446744073709551616 a Float.
  Result<void> number(Node& node) {
    const std::size_t start = at_;
    const auto digit = [&] { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; };
    const auto need_digit = [&]() -> Result<void> {
      if (at_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (!digit()) return fail(at_, "invalid number");
      return {};
    };
    const bool negative = text_[at_] == '-';
    if (negative) ++at_;
    if (auto ok = need_digit(); !ok) return ok;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" does not.
    if (text_[at_] == '0') {
      ++at_;
      if (digit()) return fail(at_, "invalid number");
    } else {
      while (digit()) ++at_;
    }
    bool integral = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      integral = false;
      ++at_;
      if (auto ok = need_digit(); !ok) return ok;
      while (digit()) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      integral = false;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (auto ok = need_digit(); !ok) return ok;
      while (digit()) ++at_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    if (integral) {
      if (negative) {
        std::int64_t n = 0;
        // "-0" is no negative integer: it reads as the float -0.0, which is also what it is
        // written back as, so the value keeps its kind through a write and a read.
        if (std::from_chars(first, last, n).ec == std::errc{} && n != 0) {
          node.kind = Node::Kind::Int;
          node.integer = n;
          return {};
        }
      } else {
        std::uint64_t n = 0;
        if (std::from_chars(first, last, n).ec == std::errc{}) {
          node.kind = Node::Kind::Uint;
          node.unsigned_integer = n;
          return {};
        }
      }
    }
    node.kind = Node::Kind::Float;
    const auto [end, ec] = std::from_chars(first, last, node.real);
    // from_chars reports the same error for too large and too small and leaves the value unset, so
    // the leading digit's exponent decides. For 1e400 it is 400 and the number is refused; for
    // 1e-400 it is -400 and the value becomes a zero that keeps its sign.
    if (ec == std::errc::result_out_of_range) {
      if (magnitude(start, at_) > 0) return fail(at_ - 1, "number out of range");
      node.real = negative ? -0.0 : 0.0;
    } else if (ec != std::errc{} || end != last) {
      return fail(start, "invalid number");
    }
    return {};
  }

  // The decimal exponent of a number's leading digit, to tell an overflow from an underflow.
  long long magnitude(std::size_t start, std::size_t end) const {
    std::string_view t = text_.substr(start, end - start);
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    long long exponent = 0;
    if (const auto e = t.find_first_of("eE"); e != std::string_view::npos) {
      std::string_view digits = t.substr(e + 1);
      const bool minus = !digits.empty() && digits[0] == '-';
      if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
      // The cap keeps an absurdly long exponent from overflowing the sum while staying far outside
      // the range of a double.
      for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
      if (minus) exponent = -exponent;
      t = t.substr(0, e);
    }
    const auto point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    // Leading zeros do not count: "120e3" gives 3 + 3 - 1 = 5. With no other digit before the
    // point, the zeros after it count down, so "0.001" gives -3.
    const std::size_t lead = whole.find_first_not_of('0');
    if (lead != std::string_view::npos)
      return exponent + static_cast<long long>(whole.size() - lead) - 1;
    if (point == std::string_view::npos) return exponent;
    const std::string_view fraction = t.substr(point + 1);
    const std::size_t nonzero = fraction.find_first_not_of('0');
    return exponent - static_cast<long long>(nonzero == std::string_view::npos ? 0 : nonzero + 1);
  }

  std::string_view text_;
  RepeatedKeys repeats_;
  std::size_t at_ = 0;
};

// Writes the shortest digits that read back as the same double, and adds ".0" to a bare whole
// number so a message shows 1.0 and not the integer 1. Looking for "n" leaves "inf" and "nan"
// without the suffix.
std::string float_text(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc{} ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

Result<Document> parse(std::string_view text, RepeatedKeys repeats) {
  auto root = Parser(text, repeats).document();
  if (!root) return std::unexpected(root.error());
  return Document{text, std::move(*root)};
}

// Points at the node's last byte, since end is one past it. An end of 0 means the node has no
// range, and the error falls at the start of the text.
Error Reader::at(const Node& node, std::string message) const {
  return error_at(text_, node.end == 0 ? 0 : node.end - 1, std::move(message));
}

Error Reader::at_byte(std::size_t offset, std::string message) const {
  return error_at(text_, offset, std::move(message));
}

std::string Reader::describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null:
      return "null";
    case Node::Kind::Bool:
      return node.boolean ? "boolean `true`" : "boolean `false`";
    case Node::Kind::Int:
      return "integer `" + std::to_string(node.integer) + "`";
    case Node::Kind::Uint:
      return "integer `" + std::to_string(node.unsigned_integer) + "`";
    case Node::Kind::Float:
      return "floating point `" + float_text(node.real) + "`";
    case Node::Kind::String:
      return "string " + platform::quoted(node.text);
    case Node::Kind::Array:
      return "sequence";
    case Node::Kind::Object:
      return "map";
  }
  return "value";
}

Error Reader::invalid_type(const Node& node, std::string_view what) const {
  return at(node, "invalid type: " + describe(node) + ", expected " + std::string(what));
}

Result<std::string> Reader::string(const Node& node) const {
  if (node.kind != Node::Kind::String) return std::unexpected(invalid_type(node, "a string"));
  return node.text;
}

// Null is a successful read with no string in it; a kind other than null or string is an error.
Result<std::optional<std::string>> Reader::optional_string(const Node& node) const {
  if (node.kind == Node::Kind::Null) return std::nullopt;
  auto text = string(node);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

Result<bool> Reader::boolean(const Node& node) const {
  if (node.kind != Node::Kind::Bool) return std::unexpected(invalid_type(node, "a boolean"));
  return node.boolean;
}

// The parser makes Int only for negative numbers, so that case is a right type with a wrong value.
// A Float is refused whatever its value, 1.0 included.
Result<std::uint64_t> Reader::u64(const Node& node) const {
  if (node.kind == Node::Kind::Uint) return node.unsigned_integer;
  if (node.kind == Node::Kind::Int)
    return std::unexpected(at(node, "invalid value: " + describe(node) + ", expected u64"));
  return std::unexpected(invalid_type(node, "u64"));
}

Result<std::uint32_t> Reader::u32(const Node& node) const {
  // Too large and negative both count as a wrong value: 4294967295 is accepted, 4294967296 is not.
  if (node.kind == Node::Kind::Uint && node.unsigned_integer <= 0xFFFFFFFFu)
    return static_cast<std::uint32_t>(node.unsigned_integer);
  if (node.kind == Node::Kind::Uint || node.kind == Node::Kind::Int)
    return std::unexpected(at(node, "invalid value: " + describe(node) + ", expected u32"));
  return std::unexpected(invalid_type(node, "u32"));
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
Result<double> Reader::number(const Node& node) const {
  switch (node.kind) {
    case Node::Kind::Int:
      return static_cast<double>(node.integer);
    case Node::Kind::Uint:
      return static_cast<double>(node.unsigned_integer);
    case Node::Kind::Float:
      return node.real;
    default:
      return std::unexpected(invalid_type(node, "a number"));
  }
}

Result<void> Reader::array(const Node& node, std::string_view what,
                           const std::function<Result<void>(const Node&)>& each) const {
  if (node.kind != Node::Kind::Array) return std::unexpected(invalid_type(node, what));
  for (const Node& item : node.items)
    if (auto ok = each(item); !ok) return ok;
  return {};
}

// Gives "`a`" for one name, "`a` or `b`" for two, and "one of `a`, `b`, `c`" for three.
std::string expected_names(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() > 2) out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " or " : ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

// Accepts a name either as a string or as an object with that one key and a null value, and
// returns its index in `names`, whose order the caller therefore relies on. An unknown name in the
// object form is reported at the key, not at the closing brace.
Result<std::size_t> Reader::unit_variant(const Node& node, std::span<const std::string_view> names,
                                         std::string_view what) const {
  const std::string* name = nullptr;
  std::size_t end = node.end;
  if (node.kind == Node::Kind::String) {
    name = &node.text;
  } else if (node.kind == Node::Kind::Object && node.keys.size() == 1 &&
             node.items[0].kind == Node::Kind::Null) {
    name = &node.keys[0].text;
    end = node.keys[0].end;
  } else {
    return std::unexpected(invalid_type(node, what));
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (*name == names[i]) return i;
  return std::unexpected(
      at_byte(end - 1, "unknown variant `" + *name + "`, expected " + expected_names(names)));
}

Result<void> Reader::record(
    const Node& node, std::string_view what, std::span<const Field> fields, Form form,
    const std::function<Result<void>(std::size_t, const Node&)>& take) const {
  // Hands each known value to `take` with its field's index. An object delivers them in the order
  // written; an array, where the form allows one, by position. `take` is not called for an absent
  // optional field, so the caller's initial value stands. It may already have stored some values
  // when a later error ends the read.
  const std::string expected = std::string(what);
  if (node.kind == Node::Kind::Object) {
    std::vector<bool> seen(fields.size(), false);
    KeySet keys(node.keys);
    for (std::size_t m = 0; m < node.keys.size(); ++m) {
      const Node::Key& key = node.keys[m];
      const auto found = std::ranges::find(fields, std::string_view(key.text), &Field::key);
      const bool known = found != fields.end();
      // This comes before unknown keys are skipped, because KeySet needs each index in turn.
      // Unknown keys may thus not repeat either when repeats are refused; a repeated known field
      // is an error in both modes, through `seen`.
      if (form.repeats == Repeats::Refused && !keys.insert(m))
        return std::unexpected(at_byte(key.end - 1, "duplicate field `" + key.text + "`"));
      if (!known) continue;
      const auto index = static_cast<std::size_t>(found - fields.begin());
      if (seen[index])
        return std::unexpected(at_byte(key.end - 1, "duplicate field `" + key.text + "`"));
      seen[index] = true;
      if (auto ok = take(index, node.items[m]); !ok) return ok;
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].required && !seen[i])
        return std::unexpected(at(node, "missing field `" + std::string(fields[i].key) + "`"));
    return {};
  }
  if (form.array != ArrayForm::None && node.kind == Node::Kind::Array) {
    const std::size_t given = node.items.size();
    const std::size_t count = fields.size();
    const auto length = [&](std::string_view expectation) {
      return std::unexpected(at(node, "invalid length " + std::to_string(given) + ", expected " +
                                          std::string(expectation)));
    };
    // This form refuses a surplus before reading anything, unlike the others, which take the
    // leading values first.
    if (given > count && form.array == ArrayForm::Leading) return length("fewer elements in array");
    // The values are read in order before the length is judged, as a streaming reader would.
    const std::size_t read = std::min(given, count);
    for (std::size_t i = 0; i < read; ++i)
      if (auto ok = take(i, node.items[i]); !ok) return ok;
    const std::string elements = std::to_string(count) + (count == 1 ? " element" : " elements");
    // Goes through the fields the array was too short to reach. With three fields and two values,
    // Whole fails on the third whatever it is; the other forms fail only if that field is marked
    // as needed.
    for (std::size_t i = given; i < count; ++i) {
      const bool needed = form.array == ArrayForm::Whole || fields[i].required ||
                          (form.array == ArrayForm::Defaults && fields[i].required_in_array);
      if (needed) return length(expected + " with " + elements);
    }
    if (given > count) {
      if (form.array == ArrayForm::Defaults && form.long_array == LongArray::Length)
        return length(elements + " in sequence");
      // The surplus is reported where the first extra element begins.
      return std::unexpected(at_byte(node.items[count].begin, "trailing characters"));
    }
    return {};
  }
  return std::unexpected(invalid_type(node, expected));
}

Value Reader::general(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null:
      return nullptr;
    case Node::Kind::Bool:
      return node.boolean;
    case Node::Kind::Int:
      return node.integer;
    case Node::Kind::Uint:
      return node.unsigned_integer;
    case Node::Kind::Float:
      return node.real;
    case Node::Kind::String:
      return node.text;
    case Node::Kind::Array: {
      Array items;
      items.reserve(node.items.size());
      for (const Node& item : node.items) items.push_back(general(item));
      return items;
    }
    case Node::Kind::Object: {
      Object members;
      members.reserve(node.items.size());
      for (std::size_t i = 0; i < node.items.size(); ++i)
        members.emplace_back(node.keys[i].text, general(node.items[i]));
      return sorted(Value(std::move(members)));
    }
  }
  return nullptr;
}

// Sorts members by key at every depth and merges equal keys, while arrays keep their order.
// Members b:1, a:2, b:3 become a:2, b:3.
Value sorted(Value value) {
  if (auto* items = std::get_if<Array>(&value.data)) {
    for (Value& item : *items) item = sorted(std::move(item));
    return value;
  }
  Object* members = value.object();
  if (members == nullptr) return value;
  // Stable, so that of equal keys the last written is the last in its run.
  std::ranges::stable_sort(*members, {}, &Member::first);
  Object unique;
  unique.reserve(members->size());
  for (Member& member : *members) {
    member.second = sorted(std::move(member.second));
    // Equal keys are neighbours after the sort, so comparing with the last kept member is enough,
    // and the later value replaces the earlier.
    if (!unique.empty() && unique.back().first == member.first) {
      unique.back().second = std::move(member.second);
    } else {
      unique.push_back(std::move(member));
    }
  }
  *members = std::move(unique);
  return value;
}

// A binary search, so the object must be ordered by key, as sorted leaves it; in an unsorted one a
// key that is present can be missed. The pointer leads into the object and lasts until its members
// are moved or removed.
const Value* find(const Object& object, std::string_view key) {
  const auto found = std::ranges::lower_bound(
      object, key, {}, [](const Member& m) { return std::string_view(m.first); });
  return found != object.end() && found->first == key ? &found->second : nullptr;
}

Value* find(Object& object, std::string_view key) {
  // Dropping const is sound here because the object came in as non-const.
  return const_cast<Value*>(find(std::as_const(object), key));
}

}  // namespace zqm::json
