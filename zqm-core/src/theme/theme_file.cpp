/*
 * Reads a theme file's TOML text into optional fields, so that a key left out can be told from one
 * that was set, and renders failures with the offending line. parse_theme_file runs toml++ over
 * the text, then lets Reader walk the tables; the first Failure ends the walk and travels back up,
 * with each table level adding its key. Fields are found by index alone, so the key arrays, the
 * field arrays and the switch must agree in order. Positions are byte offsets into the text, and
 * the error keeps a copy of that text for render.
 */
#include "zqm-core/src/theme/theme_file.hpp"

// toml++ is header-only here and included by this file alone, so its configuration stays
// local: no exceptions, and the TOML 1.1 additions it knows.
#define TOML_EXCEPTIONS 0
// Both macros must stand before the include to take effect. With exceptions off, toml::parse
// returns a result that has to be tested before its table is used.
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "platform/src/quoted.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/position.hpp"

namespace theme {
namespace {

// Maps toml++'s (line, character column) positions to byte offsets.
class Positions {
 public:
  // starts_[n - 1] is the byte at which line n begins. Only a view of the text is kept, so the
  // text has to outlive this object.
  explicit Positions(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }

  std::optional<std::size_t> offset(const toml::source_position& p) const {
    if (p.line == 0 || p.column == 0 || p.line > starts_.size()) return std::nullopt;
    std::size_t at = starts_[p.line - 1];
    for (toml::source_index c = 1; c < p.column && at < text_.size() && text_[at] != '\n'; ++c) {
      at += platform::utf8::decode(text_, at).length;
    }
    return at;
  }

  // An end that is unknown or lies before the start collapses to the start, so a range is never
  // reversed; without a start there is no range.
  std::optional<ByteRange> range(const toml::source_region& r) const {
    auto start = offset(r.begin);
    if (!start) return std::nullopt;
    auto end = offset(r.end);
    return ByteRange{*start, std::max(*start, end.value_or(*start))};
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// Built where the error is found, then completed by each_key on the way out: a missing position is
// filled from the key, and key names are put in front of key_path.
struct Failure {
  std::string message;
  std::optional<ByteRange> position;
  std::vector<std::string> key_path;
};

using Status = std::optional<Failure>;  // nothing: the value was read

std::string float_text(double value) {
  char buffer[512];
  // Fixed notation can be long, as the largest double has 309 digits before the point, hence the
  // roomy buffer.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out = ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
  // "inf" and "nan" contain an i or an n and stay as they are; other values get a fraction, so 3
  // becomes "3.0" and cannot be taken for an integer.
  const bool finite = out.find_first_of("in") == std::string::npos;
  if (finite && out.find('.') == std::string::npos) out += ".0";
  return out;
}

// What a value is, as the invalid-type messages name it.
std::string found(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "string " + platform::quoted(node.as_string()->get());
    case toml::node_type::integer:
      return "integer `" + std::to_string(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
      return "floating point `" + float_text(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
      return std::string("boolean `") + (node.as_boolean()->get() ? "true" : "false") + "`";
    case toml::node_type::array:
      return "sequence";
    // Tables, and date-times, which the reader hands over as tables of their own.
    default:
      return "map";
  }
}

// Date-times reach a struct reader as a table holding this single marker key.
constexpr std::string_view datetime_marker = "$datetime";

// text, colour and colours assign out only on success and otherwise return a Failure placed at the
// value. An unset optional therefore still means that the key was absent.
class Reader {
 public:
  explicit Reader(std::string_view text) : positions_(text) {}

  Failure at_value(std::string message, const toml::node& node) const {
    return Failure{std::move(message), positions_.range(node.source()), {}};
  }

  Status text(const toml::node& node, std::optional<std::string>& out) const {
    if (!node.is_string())
      return at_value("invalid type: " + found(node) + ", expected a string", node);
    out = node.as_string()->get();
    return std::nullopt;
  }

  Status colour(const toml::node& node, std::optional<Color>& out) const {
    if (!node.is_string())
      return at_value("invalid type: " + found(node) + ", expected a string", node);
    auto parsed = parse_hex_color(node.as_string()->get());
    if (!parsed) return at_value(parsed.error().message(), node);
    out = *parsed;
    return std::nullopt;
  }

  // An empty array is accepted and yields an engaged, empty list; merge is what rejects it. A bad
  // element is reported at its own position, not at the array's.
  Status colours(const toml::node& node, std::optional<std::vector<Color>>& out) const {
    const toml::array* array = node.as_array();
    if (array == nullptr)
      return at_value("invalid type: " + found(node) + ", expected a sequence", node);
    std::vector<Color> list;
    list.reserve(array->size());
    for (const toml::node& element : *array) {
      std::optional<Color> c;
      if (auto failure = colour(element, c)) return failure;
      list.push_back(*c);
    }
    out = std::move(list);
    return std::nullopt;
  }

  // A sub-record: a table by the table rule, or an array read by position.
  template <std::size_t N>
  Status record(const toml::node& node, std::string_view struct_name,
                const std::array<std::string_view, N>& names,
                const std::array<std::optional<Color>*, N>& fields) const {
    // Elements are read before the length is checked, so a bad colour in a short array is reported
    // ahead of the length. Elements beyond N are not looked at.
    if (const toml::array* array = node.as_array()) {
      const std::size_t count = std::min(array->size(), N);
      for (std::size_t i = 0; i < count; ++i) {
        if (auto failure = colour(*array->get(i), *fields[i])) return failure;
      }
      if (array->size() < N) {
        return at_value("invalid length " + std::to_string(array->size()) + ", expected struct " +
                            std::string(struct_name) + " with " + std::to_string(N) + " elements",
                        node);
      }
      return std::nullopt;
    }
    // Must precede the table check: toml++ does not treat date-times as tables, so they would
    // otherwise be reported as an invalid type instead of an unknown field.
    if (node.is_date() || node.is_time() || node.is_date_time()) {
      return at_value(unknown_field(datetime_marker, names), node);
    }
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      return at_value(
          "invalid type: " + found(node) + ", expected struct " + std::string(struct_name), node);
    }
    return each_key(*table, names, [&](std::size_t index, const toml::node& value) {
      return colour(value, *fields[index]);
    });
  }

  // The table rule: keys in ascending byte order, matched exactly; the first failure ends it.
  template <std::size_t N, class ReadField>
  Status each_key(const toml::table& table, const std::array<std::string_view, N>& names,
                  ReadField read_field) const {
    // Sorting pointers makes the reported failure independent of the order in the file: if both
    // surface and bg are bad, bg is named.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [key, value] : table) entries.emplace_back(&key, &value);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first->str() < b.first->str(); });
    for (const auto& [key, value] : entries) {
      const auto match = std::find(names.begin(), names.end(), key->str());
      if (match == names.end()) {
        // The unknown key is named in the message and not in key_path; an enclosing table still
        // adds its own name.
        return Failure{unknown_field(key->str(), names), positions_.range(key->source()), {}};
      }
      if (auto failure = read_field(static_cast<std::size_t>(match - names.begin()), *value)) {
        if (!failure->position) failure->position = positions_.range(key->source());
        // Inserted in front because the innermost level returns first: a bad red inside ansi gives
        // "red", then "ansi", "red".
        failure->key_path.insert(failure->key_path.begin(), std::string(key->str()));
        return failure;
      }
    }
    return std::nullopt;
  }

  template <std::size_t N>
  static std::string unknown_field(std::string_view key,
                                   const std::array<std::string_view, N>& names) {
    std::string out = "unknown field `" + std::string(key) + "`, expected one of ";
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out += ", ";
      out += "`" + std::string(names[i]) + "`";
    }
    return out;
  }

  const Positions& positions() const { return positions_; }

 private:
  Positions positions_;
};

// The position in this list is the index that the switch in parse_theme_file acts on: 2 to 19 are
// the colour tokens, and a key inserted before the end shifts the cases behind it. The
// unknown-field message lists the keys in this order too.
constexpr std::array<std::string_view, 25> theme_keys{
    "name",        "extends",      "bg",          "surface",      "surface_2",
    "border",      "fg",           "muted",       "scrim",        "accent",
    "accent_2",    "accent_3",     "danger",      "attention",    "ok",
    "cursor",      "selection",    "boundary_ok", "boundary_err", "boundary_neutral",
    "tab_palette", "group_colors", "ansi",        "ansi_bright",  "syntax"};
constexpr std::array<std::string_view, 7> syntax_keys{
    "comment", "string", "number", "mnemonic", "illegal_mnemonic", "directive", "label"};
constexpr std::array<std::string_view, 8> ansi_keys{"black", "red",     "green", "yellow",
                                                    "blue",  "magenta", "cyan",  "white"};

// The order has to match syntax_keys. A wrong count fails to compile, but two swapped entries
// would silently put colours in the wrong fields. The pointers are valid only while s stays in
// place.
std::array<std::optional<Color>*, 7> syntax_fields(SyntaxFile& s) {
  return {&s.comment,          &s.string,    &s.number, &s.mnemonic,
          &s.illegal_mnemonic, &s.directive, &s.label};
}
std::array<std::optional<Color>*, 8> ansi_fields(AnsiFile& a) {
  return {&a.black, &a.red, &a.green, &a.yellow, &a.blue, &a.magenta, &a.cyan, &a.white};
}
// The eighteen colour tokens, keys 3 to 20.
std::array<std::optional<Color>*, 18> token_fields(ThemeFile& f) {
  return {&f.bg,    &f.surface, &f.surface_2, &f.border,      &f.fg,           &f.muted,
          &f.scrim, &f.accent,  &f.accent_2,  &f.accent_3,    &f.danger,       &f.attention,
          &f.ok,    &f.cursor,  &f.selection, &f.boundary_ok, &f.boundary_err, &f.boundary_neutral};
}

}  // namespace

// With a position, the result is a header, the source line and a row of carets; key_path is
// printed only without one.
std::string ThemeFileError::render() const {
  if (!position) {
    std::string out = message + "\n";
    if (!key_path.empty()) {
      std::string path;
      for (const auto& k : key_path) path += (path.empty() ? "" : ".") + k;
      out += "in `" + path + "`\n";
    }
    return out;
  }
  // Clamped so that an offset past the end, such as an error at the end of the input, still points
  // into the text.
  const std::size_t start = std::min(position->start, text.size());
  const zqm::LineOf line = zqm::line_of(text, start);
  const std::size_t line_start = line.start;
  std::size_t line_end = text.find('\n', start);
  if (line_end == std::string::npos) line_end = text.size();
  std::string_view line_text = std::string_view(text).substr(line_start, line_end - line_start);
  if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);

  std::size_t column = 1;
  // Counts characters rather than bytes, so an accented letter before the error moves the column
  // by one.
  for (std::size_t at = line_start; at < start;) {
    at += platform::utf8::decode(text, at).length;
    ++column;
  }
  // A range that runs over several lines is cut at the end of the first one, and an empty range
  // still gets one caret.
  const std::size_t visible_end = std::min(position->end, line_start + line_text.size());
  const std::size_t carets = visible_end > start ? visible_end - start : 1;

  const std::string number = std::to_string(line.number);
  const std::string gutter(number.size() + 1, ' ');
  std::string out =
      "TOML parse error at line " + number + ", column " + std::to_string(column) + "\n";
  out += gutter + "|\n";
  out += number + " | " + std::string(line_text) + "\n";
  out += gutter + "|" + std::string(column, ' ') + std::string(carets, '^') + "\n";
  out += message + "\n";
  return out;
}

std::expected<ThemeFile, ThemeFileError> parse_theme_file(std::string_view text) {
  const auto to_error = [&](Failure f) {
    return std::unexpected(
        ThemeFileError{std::move(f.message), f.position, std::move(f.key_path), std::string(text)});
  };
  Reader reader(text);

  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    // A syntax error is marked by its start alone, as a range of one byte; without a usable start
    // the message is rendered without a source line.
    auto position = reader.positions().offset(e.source().begin);
    std::optional<ByteRange> range;
    if (position) range = ByteRange{*position, *position + 1};
    return to_error(Failure{std::string(e.description()), range, {}});
  }

  ThemeFile file;
  // These pointers lead into file, so file must not be moved or replaced until each_key is done.
  const auto tokens = token_fields(file);
  Status status = reader.each_key(
      parsed.table(), theme_keys, [&](std::size_t index, const toml::node& value) -> Status {
        switch (index) {
          case 0:
            return reader.text(value, file.name);
          case 1:
            return reader.text(value, file.extends);
          case 20:
            return reader.colours(value, file.tab_palette);
          case 21:
            return reader.colours(value, file.group_colors);
          case 22:
          case 23: {
            // Read into a local and assigned only when complete. A table that is present but empty
            // still sets the optional, and each colour inside stays unset.
            AnsiFile ansi;
            if (auto failure = reader.record(value, "AnsiFile", ansi_keys, ansi_fields(ansi)))
              return failure;
            (index == 22 ? file.ansi : file.ansi_bright) = ansi;
            return std::nullopt;
          }
          case 24: {
            SyntaxFile syntax;
            if (auto failure =
                    reader.record(value, "SyntaxFile", syntax_keys, syntax_fields(syntax)))
              return failure;
            file.syntax = syntax;
            return std::nullopt;
          }
          default:
            // Indices 2 to 19 arrive here, and subtracting the two text keys gives the token:
            // accent is key 9, so tokens[7].
            return reader.colour(value, *tokens[index - 2]);
        }
      });
  if (status) return to_error(std::move(*status));
  return file;
}

}  // namespace theme
