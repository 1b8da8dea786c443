/*
 * Turns the JSON settings text into an EditorConfig and back, and loads, saves and tidies up the
 * file that holds it. Reading finds a key's index in one table and hands the value to a single
 * switch, so the object form and the positional array form share the same checks; the first bad
 * value fails the whole read. Writing builds the text by hand from a fixed list of fields and
 * leaves out the window, tab and group fields, which are still read. Saving and cleaning up
 * resolve the path and form the temporary name the same way, so the one finds what the other left.
 */
#include "vessmer-editor/src/session/config_file.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/src/files.hpp"
#include "vessmer-editor/src/session/records_json.hpp"
#include "zqm-core/src/config.hpp"

namespace session {
namespace {

using Json = nlohmann::ordered_json;
template <class T>
using Result = std::expected<T, std::string>;

// Far beyond any settings file; a bigger one is refused rather than read into memory.
constexpr std::size_t kMaxConfigBytes = 16u << 20;

// The order matters twice: an index here is the case number in `take` and the position of the
// value in the array form. A new key goes at the end with its own case, and the count in the
// length error of `parse_config` is spelled out there by hand.
constexpr std::array<std::string_view, 16> kKeys = {
    "font_size",      "keymap_profile", "theme",          "windows",
    "focused_window", "tabs",           "active_tab",     "groups",
    "indent_width",   "wrap",           "asm_extensions", "basic_auto_line_numbers",
    "show_menu_bar",  "recent_files",   "settings_page",  "help_page"};

// For a `theme` of 5 this gives "`theme`: invalid type: number, expected a string".
std::string wrong(std::string_view key, std::string_view expected, const Json& v) {
  return "`" + std::string(key) + "`: invalid type: " + std::string(v.type_name()) + ", expected " +
         std::string(expected);
}

// Tells a number of the wrong kind from a value that is no number: -1 and 2.5 are reported as
// invalid values, "2" and null as invalid types. A field that may be null has to be checked for it
// before the call.
Result<std::uint64_t> read_u64(std::string_view key, const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number()) {
    return std::unexpected("`" + std::string(key) + "`: invalid value: " + v.dump() +
                           ", expected u64");
  }
  return std::unexpected(wrong(key, "u64", v));
}

// One element that is not a string refuses the whole list. Null is refused too, so callers that
// allow it test for it first.
Result<std::vector<std::string>> read_strings(std::string_view key, const Json& v) {
  if (!v.is_array()) return std::unexpected(wrong(key, "a sequence of strings", v));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    if (!e.is_string()) return std::unexpected(wrong(key, "a string", e));
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Null is a successful read of "not set", kept apart from the error of a wrong type; assigning the
// result therefore clears the field.
Result<std::optional<std::string>> read_text(std::string_view key, const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) return std::unexpected(wrong(key, "a string", v));
  return v.get<std::string>();
}

Result<std::optional<bool>> read_flag(std::string_view key, const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_boolean()) return std::unexpected(wrong(key, "a boolean", v));
  return v.get<bool>();
}

// Null is not accepted as a choice here; `take` handles it before calling.
Result<KeymapProfile> read_profile(const Json& v) {
  const auto named = session::unit_variant_name(v);
  if (!named) return std::unexpected(wrong("keymap_profile", "`standard` or `vim`", v));
  const std::string& name = *named;
  if (name == "standard") return KeymapProfile::Standard;
  if (name == "vim") return KeymapProfile::Vim;
  return std::unexpected("`keymap_profile`: unknown variant `" + name +
                         "`, expected `standard` or `vim`");
}

// The session readers take whole sessions; a bare list of tabs or groups is read as the one
// field of a session.
Result<EditorSession> read_as_session(std::string_view key, const Json& v) {
  // Checked before wrapping, so that the error speaks of the key's own value and not of the
  // session built around it.
  if (!v.is_array()) return std::unexpected(wrong(key, "a sequence", v));
  Json wrapper = Json::object();
  wrapper[std::string(key)] = v;
  return session_from_json(wrapper);
}

// Stores one value in the field its index stands for. An error can leave `c` partly changed, as
// when the third of three windows is bad and two are already in the list, so the caller must drop
// `c` on failure.
Result<void> take(EditorConfig& c, std::size_t index, const Json& v) {
  const std::string_view key = kKeys[index];
  // Assigns only after a successful read. Both parameters are generic, so the same helper fills
  // plain fields and optional ones.
  auto set = [](auto& field, auto read) -> Result<void> {
    if (!read) return std::unexpected(read.error());
    field = std::move(*read);
    return {};
  };
  switch (index) {
    case 0:
      // Null leaves the field at its default, as if the key were absent.
      if (v.is_null()) return {};
      if (!v.is_number()) return std::unexpected(wrong(key, "f32", v));
      // A size past the float's range reads as infinity and is clamped when applied.
      c.font_size = to_float(v.get<double>());
      return {};
    case 1:
      if (v.is_null()) return {};
      return set(c.keymap_profile, read_profile(v));
    case 2:
      return set(c.theme, read_text(key, v));
    case 3: {
      if (!v.is_array()) return std::unexpected(wrong(key, "a sequence", v));
      c.windows.clear();
      for (const Json& window : v) {
        auto s = session_from_json(window);
        if (!s) return std::unexpected("`windows`: " + s.error());
        c.windows.push_back(std::move(*s));
      }
      return {};
    }
    // Unlike the optional fields, this one has no null test, so null here is an error and fails
    // the read.
    case 4:
      return set(c.focused_window, read_u64(key, v));
    case 5: {
      auto s = read_as_session(key, v);
      if (!s) return std::unexpected(s.error());
      c.tabs = std::move(s->tabs);
      return {};
    }
    case 6:
      return set(c.active_tab, read_u64(key, v));
    case 7: {
      auto s = read_as_session(key, v);
      if (!s) return std::unexpected(s.error());
      c.groups = std::move(s->groups);
      return {};
    }
    case 8:
      if (v.is_null()) return {};
      return set(c.indent_width, read_u64(key, v));
    case 9:
      return set(c.wrap, read_flag(key, v));
    case 10:
      if (v.is_null()) return {};
      return set(c.asm_extensions, read_strings(key, v));
    case 11:
      return set(c.basic_auto_line_numbers, read_flag(key, v));
    case 12:
      return set(c.show_menu_bar, read_flag(key, v));
    case 13: {
      auto files = read_strings(key, v);
      if (!files) return std::unexpected(files.error());
      // All paths are checked before the field is assigned, and a single refused path fails the
      // read.
      for (const std::string& file : *files) {
        if (auto refused = nul_path_refusal(file)) {
          return std::unexpected("`" + std::string(key) + "`: " + *refused);
        }
      }
      c.recent_files = std::move(*files);
      return {};
    }
    case 14:
      return set(c.settings_page, read_text(key, v));
    // Takes index 15, the last key. A key added to the table without a case of its own would also
    // land here and be stored as the help page.
    default:
      return set(c.help_page, read_text(key, v));
  }
}

// The shortest text that reads back to the same 32-bit value, always with a fraction part.
std::string float_text(float value) {
  // Fixed notation needs the most room at the extremes: 39 digits for the largest float, and just
  // under 50 characters for the tiniest ones, so 64 is enough.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc{}) return "null";
  std::string out(buffer, end);
  // 14 comes out of the conversion as "14" and is written as "14.0"; 13.5 already has its point
  // and stays as it is.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

// Strings through the JSON library, which refuses text that is not UTF-8.
std::string string_text(const std::string& text) {
  // The refusal is an exception, so callers have to run inside the try block of `write_config`.
  return Json(text).dump();
}

// An unset text becomes null, which `read_text` reads back as unset; an empty text is written as
// "" and stays distinct from it.
std::string optional_text(const std::optional<std::string>& text) {
  return text ? string_text(*text) : "null";
}

std::string flag_text(const std::optional<bool>& flag) {
  return flag ? (*flag ? "true" : "false") : "null";
}

// Items are indented by four spaces and the closing bracket by two, to fit the one level of
// nesting that `write_config` produces.
std::string list_text(const std::vector<std::string>& items) {
  if (items.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += string_text(items[i]);
  }
  return out + "\n  ]";
}

// The file a link names is the one replaced, so its folder is where the new bytes go.
std::filesystem::path resolved(const std::filesystem::path& path) {
  // Resolving fails when the file does not exist yet, as on a first save; the path is then used as
  // given.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

// The settings file's temporary siblings: ".config.json.tmp-" and random hexadecimal digits.
std::string temp_prefix(const std::filesystem::path& target) {
  // For a target named config.json this is "config.json.tmp". `save_config` and
  // `remove_config_leftovers` both take it from here; with differing prefixes the cleanup would
  // miss the files.
  return target.filename().string() + ".tmp";
}

}  // namespace

std::expected<EditorConfig, std::string> parse_config(std::string_view text) {
  // The JSON library would skip a byte-order mark; the file format has none.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected("expected value at line 1 column 1 (byte-order mark)");
  }
  auto value = parse_strict(text);
  if (!value) return std::unexpected(value.error());
  EditorConfig config;
  if (value->is_object()) {
    for (const auto& [key, v] : value->items()) {
      // A key that is not in the table matches nothing and is passed over without an error.
      for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (key != kKeys[i]) continue;
        if (auto r = take(config, i, v); !r) return std::unexpected(r.error());
        break;
      }
    }
  } else if (value->is_array()) {
    // This bound also keeps the index given to `take` inside the table. A shorter array is fine:
    // [14.0, "vim"] sets the font size and the keymap profile and leaves the rest at their
    // defaults.
    if (value->size() > kKeys.size()) {
      return std::unexpected("invalid length " + std::to_string(value->size()) +
                             ", expected struct EditorConfig with 16 elements");
    }
    for (std::size_t i = 0; i < value->size(); ++i) {
      if (auto r = take(config, i, (*value)[i]); !r) return std::unexpected(r.error());
    }
  } else {
    return std::unexpected("invalid type: " + std::string(value->type_name()) +
                           ", expected struct EditorConfig");
  }
  return config;
}

std::expected<std::string, std::string> write_config(const EditorConfig& c) {
  try {
    std::string profile = "null";
    if (c.keymap_profile) {
      profile = *c.keymap_profile == KeymapProfile::Vim ? "\"vim\"" : "\"standard\"";
    }
    // JSON has no infinity or NaN, so such a size is written as null and reads back as unset.
    const std::string font =
        c.font_size && std::isfinite(*c.font_size) ? float_text(*c.font_size) : "null";
    // The names must match the key table letter for letter, since a misspelt one would be ignored
    // on the next load. `recent_files` is written as [] when empty, because its reader refuses
    // null.
    const std::pair<std::string_view, std::string> lines[] = {
        {"font_size", font},
        {"keymap_profile", profile},
        {"theme", optional_text(c.theme)},
        {"indent_width", c.indent_width ? std::to_string(*c.indent_width) : "null"},
        {"wrap", flag_text(c.wrap)},
        {"asm_extensions", c.asm_extensions ? list_text(*c.asm_extensions) : "null"},
        {"basic_auto_line_numbers", flag_text(c.basic_auto_line_numbers)},
        {"show_menu_bar", flag_text(c.show_menu_bar)},
        {"recent_files", list_text(c.recent_files)},
        {"settings_page", optional_text(c.settings_page)},
        {"help_page", optional_text(c.help_page)},
    };
    std::string out = "{";
    for (const auto& [key, value] : lines) {
      // A length of 1 means only the opening brace is there, so the first entry gets no comma
      // before it.
      out += out.size() == 1 ? "\n  \"" : ",\n  \"";
      out.append(key);
      out += "\": ";
      out += value;
    }
    return out + "\n}";
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// Gives a usable config in every case: defaults plus a message when the path, the read or the
// parse fails, and the parsed values without a message otherwise.
ConfigLoad load_config(std::string_view app_id) {
  const auto path = config::config_file_path(app_id);
  if (!path) return ConfigLoad{{}, std::string(config::no_home_status())};
  auto bytes = platform::files::read_file(path->string(), kMaxConfigBytes);
  if (!bytes) {
    // A missing file is the normal first start, so it gives defaults and no message.
    if (bytes.error().kind == platform::OsErrorKind::NotFound) return {};
    return ConfigLoad{{}, bytes.error().message};
  }
  auto parsed = parse_config(*bytes);
  if (!parsed) return ConfigLoad{{}, parsed.error()};
  return ConfigLoad{std::move(*parsed), std::nullopt};
}

EditorConfig read_config_file(std::string_view app_id) {
  // Drops the message, so a caller cannot tell a broken file from a missing one; `load_config`
  // keeps that difference.
  return std::move(load_config(app_id).config);
}

// The whole text is built before the disk is touched, so a config that cannot be written as JSON
// leaves the existing file as it was.
platform::OsResult<void> save_config(std::string_view app_id, const EditorConfig& config) {
  using platform::OsErrorKind;
  const auto path = config::config_file_path(app_id);
  if (!path) return platform::fail(OsErrorKind::NotFound, std::string(config::no_home_status()));
  auto text = write_config(config);
  if (!text) return platform::fail(OsErrorKind::InvalidInput, text.error());

  const std::filesystem::path target = resolved(*path);
  std::error_code ec;
  std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, which cannot be created as a folder; the current folder
  // stands in for it.
  if (folder.empty()) folder = ".";
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return platform::os_fail(ec.value(), "cannot create " + folder.string());
  }
  // A path ending in a slash has no file name, which leaves nothing to replace or to build the
  // temporary name from.
  if (target.filename().empty()) {
    return platform::fail(OsErrorKind::InvalidInput, "config path has no file name");
  }
  return platform::files::replace_file(target.string(), *text, 0644, temp_prefix(target));
}

// Resolves links as `save_config` does, so it looks beside the real file, where the temporary ones
// were made. It reports nothing, and without a settings path it does nothing.
void remove_config_leftovers(std::string_view app_id) {
  const auto path = config::config_file_path(app_id);
  if (!path) return;
  const std::filesystem::path target = resolved(*path);
  if (!target.filename().empty()) {
    platform::files::remove_replace_leftovers(target.string(), temp_prefix(target));
  }
}

}  // namespace session
