/*
 * Turns the settings record into JSON text and back, and runs changes to the settings file as
 * read-modify-writes. A read takes the raw bytes through a UTF-8 check and the parser to a
 * dispatcher that fills the record by field index. A change reads in the same way, lets a callback
 * edit the record, renders it and replaces the file; a file that cannot be read stops the change
 * before anything is written. A memo shared by both paths under `memo_lock` spares parsing
 * unchanged bytes and rendering unchanged projects. Public reads and changes flush the session
 * writer first, while the writer's own callback goes straight to the unqueued change.
 */
#include "tollix/src/settings/tollix_config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/bookmarks/store_json.hpp"
#include "vessmer-editor/src/session/records_json.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace tollix_config {
namespace {

using zqm::json::into;
using zqm::json::into_list;
using zqm::json::into_optional;
using zqm::json::Node;
using zqm::json::Reader;
using zqm::json::Value;
using Field = Reader::Field;
using Kind = Node::Kind;
template <class T>
using Result = zqm::json::Result<T>;

constexpr const char* kAppName = "tollix";
// Also the refusal when a project's finished text is not UTF-8, whichever of its fields held the
// bad bytes.
constexpr const char* kBadPath = "path contains invalid UTF-8 characters";

// Positions in these four lists are the numbers kept in the record: a `bottom_tab` of 1 is written
// as "source-control". Reordering a list changes what existing records in memory mean, and
// `kFocusNames` must also follow the numeric order of `FocusArea`, because reading and writing
// cast between the two.
constexpr std::array<std::string_view, 2> kFocusNames = {"editor", "terminal"};
constexpr std::array<std::string_view, 3> kSidebarNames = {"explorer", "docs", "outline"};
constexpr std::array<std::string_view, 3> kBottomNames = {"build", "source-control", "search"};
constexpr std::array<std::string_view, 5> kPageNames = {"general", "editor", "machine", "project",
                                                        "target"};

// The position of an entry is the case number in `config_field`: "tools" is 11 and "projects_dir"
// is 19. The last entry, 21, is taken by the default branch, so a field appended without a case of
// its own would be read into `offer_betas`.
constexpr std::array<Field, 22> kConfigFields = {{{"window_width", false},
                                                  {"window_height", false},
                                                  {"focus", false},
                                                  {"last_project", false},
                                                  {"projects", false},
                                                  {"sidebar_visible", false},
                                                  {"terminal_visible", false},
                                                  {"terminal_manager_visible", false},
                                                  {"output_visible", false},
                                                  {"bottom_tab", false},
                                                  {"sidebar_panel", false},
                                                  {"tools", false},
                                                  {"recent_projects", false},
                                                  {"theme", false},
                                                  {"sidebar_width", false},
                                                  {"tool_rows", false},
                                                  {"tool_rows_before_maximize", false},
                                                  {"output_body_height", false},
                                                  {"settings_page", false},
                                                  {"projects_dir", false},
                                                  {"check_for_updates", false},
                                                  {"offer_betas", false}}};

// ---- reading ---------------------------------------------------------------------------------

float to_float(double value) {
  // The limits are tested before the cast because converting a double beyond float's range is
  // undefined. 1e39 is above roughly 3.4e38 and becomes infinity, -1e39 becomes negative infinity,
  // and 0.1 is rounded to a float.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

Result<float> number(const Reader& r, const Node& v) {
  auto n = r.number(v);
  if (!n) return std::unexpected(n.error());
  return to_float(*n);
}

template <std::size_t N>
Result<std::uint8_t> variant(const Reader& r, const Node& v,
                             const std::array<std::string_view, N>& names) {
  auto index = r.unit_variant(v, names, "variant identifier");
  if (!index) return std::unexpected(index.error());
  // The index fits in eight bits because the longest list of names here has five entries.
  return static_cast<std::uint8_t>(*index);
}

// The editor's own record readers take the JSON library's values, which keep a repeated key
// twice; the first repeat inside such a value is refused here, where its position is known.
std::optional<zqm::json::Error> repeated_key(const Reader& r, const Node& v) {
  // Keys of this object are checked before its members are entered, so an outer repeat wins over
  // an inner one: {"a":{"x":1,"x":2},"a":3} is refused for `a`, not for `x`. The set holds views
  // into the nodes' own key texts, which outlive it.
  if (v.kind == Kind::Object) {
    std::unordered_set<std::string_view> keys;
    for (const Node::Key& key : v.keys)
      if (!keys.insert(key.text).second)
        return r.at_byte(key.end - 1, "duplicate field `" + key.text + "`");
  }
  // `items` holds an object's member values as well as an array's elements, so this one loop
  // reaches objects nested in either.
  for (const Node& item : v.items)
    if (auto repeat = repeated_key(r, item)) return repeat;
  return std::nullopt;
}

// The repeat check has to come before `to_library`, since the record reader reports no position.
// An error from that reader is given the position of the whole session value.
Result<session::EditorSession> editor_session(const Reader& r, const Node& v) {
  if (auto repeat = repeated_key(r, v)) return std::unexpected(std::move(*repeat));
  auto read = session::session_from_json(session::to_library(v));
  if (!read) return std::unexpected(r.at(v, std::move(read.error())));
  return std::move(*read);
}

Result<bookmarks::StoredList> stored_bookmarks(const Reader& r, const Node& v) {
  if (auto repeat = repeated_key(r, v)) return std::unexpected(std::move(*repeat));
  // The caller reads this field without `into_optional`, so a null gets as far as this function
  // and is refused here as a wrong type.
  if (v.kind == Kind::Null) return std::unexpected(r.invalid_type(v, "struct StoredList"));
  auto read = bookmarks::from_json(session::to_library(v));
  if (!read) return std::unexpected(r.at(v, std::move(read.error())));
  return std::move(*read);
}

Result<Place> place(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 2> kFields = {{{"provider", true}, {"path", true}}};
  Place out;
  auto ok =
      r.record(v, "struct Place", kFields, true, [&](std::size_t i, const Node& f) -> Result<void> {
        // Index 0 is the provider and the other index the path, following the order of `kFields`.
        return into(r.string(f), i == 0 ? out.provider : out.path);
      });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<FileManagerSession> file_manager_session(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 4> kFields = {
      {{"left", false}, {"right", false}, {"active_right", true}, {"bookmarks", true}}};
  FileManagerSession out;
  auto ok = r.record(v, "struct FileManagerSession", kFields, true,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       auto one_place = [&](const Node& n) { return place(r, n); };
                       // Cases follow the order of `kFields`, with the default branch taking its
                       // last entry, the bookmarks.
                       switch (i) {
                         case 0:
                           return into_optional(f, out.left, one_place);
                         case 1:
                           return into_optional(f, out.right, one_place);
                         case 2:
                           return into(r.boolean(f), out.active_right);
                         default:
                           return into_list(r, f, out.bookmarks,
                                            [&](const Node& item) { return place(r, item); });
                       }
                     });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<ProjectConfig> project_config(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 5> kFields = {{{"active_target", false},
                                                    {"editor_session", false},
                                                    {"file_manager_session", false},
                                                    {"bookmarks", false},
                                                    {"compare_repository", false}}};
  ProjectConfig out;
  auto ok = r.record(
      v, "struct ProjectConfig", kFields, true, [&](std::size_t i, const Node& f) -> Result<void> {
        switch (i) {
          case 0:
            return into_optional(f, out.active_target, [&](const Node& n) { return r.string(n); });
          case 1:
            return into_optional(f, out.editor_session,
                                 [&](const Node& n) { return editor_session(r, n); });
          case 2:
            return into_optional(f, out.file_manager_session,
                                 [&](const Node& n) { return file_manager_session(r, n); });
          case 3:
            // Stored directly and not through `into_optional`, because `bookmarks` is a plain list
            // in the record: null does not stand for an unset value here as it can for the other
            // four fields.
            return into(stored_bookmarks(r, f), out.bookmarks);
          default:
            return into_optional(f, out.compare_repository,
                                 [&](const Node& n) -> Result<std::filesystem::path> {
                                   auto text = r.string(n);
                                   if (!text) return std::unexpected(text.error());
                                   return std::filesystem::path(std::move(*text));
                                 });
        }
      });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

// An object read member by member; of two equal keys the later one's value stands.
template <class T, class Read>
Result<void> map(const Reader& r, const Node& v, std::map<std::string, T>& out, Read read) {
  if (v.kind != Kind::Object) return std::unexpected(r.invalid_type(v, "a map"));
  // Clearing first means the result holds just this object's members, not a merge with what `out`
  // had. After a failure it holds the members read so far, and `parse_config` then drops the whole
  // record.
  out.clear();
  for (std::size_t i = 0; i < v.items.size(); ++i) {
    auto one = read(v.items[i]);
    if (!one) return std::unexpected(one.error());
    // `keys[i]` names `items[i]`. A member is read before it is stored, so an invalid value fails
    // the map even when a later equal key would have replaced it.
    out.insert_or_assign(v.keys[i].text, std::move(*one));
  }
  return {};
}

// Reads one top-level field into `c`. `i` is the position in `kConfigFields`, so both have to
// change together. The small readers above the switch are shared by fields of the same type.
Result<void> config_field(const Reader& r, TollixConfig& c, std::size_t i, const Node& f) {
  auto text = [&](const Node& n) { return r.string(n); };
  auto flag = [&](const Node& n) { return r.boolean(n); };
  auto real = [&](const Node& n) { return number(r, n); };
  auto rows = [&](const Node& n) { return r.u64(n); };
  switch (i) {
    case 0:
      return into_optional(f, c.window_width, real);
    case 1:
      return into_optional(f, c.window_height, real);
    case 2:
      return into_optional(f, c.focus, [&](const Node& n) -> Result<FocusArea> {
        auto index = variant(r, n, kFocusNames);
        if (!index) return std::unexpected(index.error());
        // Relies on `kFocusNames` listing its names in the numeric order of `FocusArea`; `render`
        // makes the reverse cast.
        return static_cast<FocusArea>(*index);
      });
    case 3:
      return into_optional(f, c.last_project, text);
    case 4:
      return map(r, f, c.projects, [&](const Node& n) { return project_config(r, n); });
    case 5:
      return into_optional(f, c.sidebar_visible, flag);
    case 6:
      return into_optional(f, c.terminal_visible, flag);
    case 7:
      return into_optional(f, c.terminal_manager_visible, flag);
    case 8:
      return into_optional(f, c.output_visible, flag);
    case 9:
      return into_optional(f, c.bottom_tab,
                           [&](const Node& n) { return variant(r, n, kBottomNames); });
    case 10:
      return into_optional(f, c.sidebar_panel,
                           [&](const Node& n) { return variant(r, n, kSidebarNames); });
    case 11:
      // Tool settings are kept as general values with no check of their shape, so an entry need
      // not be an object. `remove_migrated_tools` tests for that before touching the members.
      return map(r, f, c.tools, [](const Node& n) -> Result<Value> { return Reader::general(n); });
    case 12:
      return into_list(r, f, c.recent_projects, text);
    case 13:
      return into_optional(f, c.theme, text);
    case 14:
      return into_optional(f, c.sidebar_width, real);
    case 15:
      return into_optional(f, c.tool_rows, rows);
    case 16:
      return into_optional(f, c.tool_rows_before_maximize, rows);
    case 17:
      return into_optional(f, c.output_body_height, real);
    case 18:
      return into_optional(f, c.settings_page,
                           [&](const Node& n) { return variant(r, n, kPageNames); });
    case 19:
      return into_optional(f, c.projects_dir, text);
    case 20:
      return into_optional(f, c.check_for_updates, flag);
    default:
      return into_optional(f, c.offer_betas, flag);
  }
}

// ---- writing ---------------------------------------------------------------------------------

std::string os_error(int error) {
  return std::generic_category().message(error);
}

template <class T>
Value or_null(const std::optional<T>& v) {
  if (!v) return nullptr;
  return Value(*v);
}

// The value stays marked as a float. Widened to double, 0.1f would reach the writer as about
// 0.10000000149, which is not the number that was set.
Value real(const std::optional<float>& v) {
  if (!v) return nullptr;
  return zqm::json::Float32{*v};
}

template <std::size_t N>
Value name(const std::optional<std::uint8_t>& v, const std::array<std::string_view, N>& names) {
  // An index past the list is written as null instead of reading beyond the array: with the three
  // bottom names, 2 gives "search" and 3 gives null.
  if (!v || *v >= N) return nullptr;
  return std::string(names[*v]);
}

Value place_value(const Place& p) {
  return zqm::json::Object{{"provider", p.provider}, {"path", p.path}};
}

Value file_manager_value(const FileManagerSession& s) {
  zqm::json::Array bookmarks;
  for (const Place& p : s.bookmarks) bookmarks.push_back(place_value(p));
  // Both sides keep their keys when unset, so the object has the same four members each time.
  return zqm::json::Object{{"left", s.left ? place_value(*s.left) : Value()},
                           {"right", s.right ? place_value(*s.right) : Value()},
                           {"active_right", s.active_right},
                           {"bookmarks", std::move(bookmarks)}};
}

// The text with every line after the first indented by `spaces` more: a value written at the
// top level placed `spaces / 2` levels down. JSON strings hold no raw line feed.
std::string indented(const std::string& text, std::size_t spaces) {
  std::string out;
  // An eighth more is a guess at the room the padding takes; a text with many short lines simply
  // grows the string further.
  out.reserve(text.size() + text.size() / 8);
  const std::string pad(spaces, ' ');
  for (const char c : text) {
    out.push_back(c);
    // The pad follows the line feed, so the first line stays as it is, ready to go after a key.
    // With 4 spaces, a closing brace alone on its line moves from column 0 to column 4.
    if (c == '\n') out += pad;
  }
  return out;
}

// One project's record as it stands inside `projects`, or the refusal of a path that JSON
// cannot hold.
std::expected<std::string, std::string> project_text(const ProjectConfig& p) {
  Value compare = nullptr;
  if (p.compare_repository) {
    // The path is checked before it becomes a JSON value, as a file system path can hold any bytes
    // while the settings file must be UTF-8 to be read again.
    std::string path = p.compare_repository->string();
    if (!platform::utf8::valid(path)) return std::unexpected(std::string(kBadPath));
    compare = std::move(path);
  }
  Value session =
      p.editor_session ? session::to_value(session::session_to_json(*p.editor_session)) : Value();
  Value value = zqm::json::Object{
      {"active_target", or_null(p.active_target)},
      {"editor_session", std::move(session)},
      {"file_manager_session",
       p.file_manager_session ? file_manager_value(*p.file_manager_session) : Value()},
      {"bookmarks", session::to_value(bookmarks::to_json(p.bookmarks))},
      {"compare_repository", std::move(compare)}};
  std::string text = zqm::json::write_pretty(value);
  // A file name from the editor's session or a label that is not UTF-8 would make the whole
  // file unreadable.
  if (!platform::utf8::valid(text)) return std::unexpected(std::string(kBadPath));
  // Four spaces because a project's record sits two levels down, inside the root object and
  // `projects`. The memo stores the text already indented, so it can be appended as it is.
  return indented(text, 4);
}

// What the last read or write of this process saw, so that a file holding exactly those bytes
// is not parsed again, and each project's text, written again only when its record changed.
struct Memo {
  // The file that `bytes`, `config` and `projects` belong to; the project texts are dropped when
  // another path takes its place.
  std::filesystem::path path;
  bool known = false;  // `bytes` holds what the file held at the last read or write
  std::string bytes;
  TollixConfig config;
  // By project key: the record as it was when rendered, and its indented text. The text is reused
  // only while the stored record equals the current one, so no separate mark for changes is
  // needed.
  std::map<std::string, std::pair<ProjectConfig, std::string>> projects;
  // Kept between changes so that a large file is read and written without fresh allocations.
  std::string read_buffer;
  // Filled by `render` and swapped into `bytes` once the save succeeds, which makes the remembered
  // bytes exactly those written.
  std::string write_buffer;
};

// Guards the one `Memo`. It is held through the whole read, change and save, file access included,
// so two changes in this process cannot both start from the same old record and lose one edit.
std::mutex memo_lock;
Memo& memo() {
  static Memo m;
  return m;
}

// The record as the file's text into `out`; the refusal of a path JSON cannot hold.
std::optional<std::string> render(const TollixConfig& c, Memo* cache, std::string& out) {
  // With a null `cache` each project is rendered afresh. On refusal `out` is left partly filled,
  // and both callers then discard it.
  zqm::json::Array recent;
  for (const std::string& entry : c.recent_projects) recent.emplace_back(entry);
  zqm::json::Object tools;
  for (const auto& [key, value] : c.tools) tools.emplace_back(key, zqm::json::sorted(value));
  // The fields are split around `projects` because that object is put together by hand from cached
  // texts. The keys still come out in the order of `kConfigFields`.
  const std::pair<std::string_view, Value> before[] = {
      {"window_width", real(c.window_width)},
      {"window_height", real(c.window_height)},
      {"focus",
       c.focus ? Value(std::string(kFocusNames[static_cast<std::size_t>(*c.focus)])) : Value()},
      {"last_project", or_null(c.last_project)}};
  std::vector<std::pair<std::string_view, Value>> after = {
      {"sidebar_visible", or_null(c.sidebar_visible)},
      {"terminal_visible", or_null(c.terminal_visible)},
      {"terminal_manager_visible", or_null(c.terminal_manager_visible)},
      {"output_visible", or_null(c.output_visible)},
      {"bottom_tab", name(c.bottom_tab, kBottomNames)},
      {"sidebar_panel", name(c.sidebar_panel, kSidebarNames)}};
  // An empty tools map leaves its key out altogether, while unset optional fields are written as
  // null and an empty recent list is still written.
  if (!tools.empty()) after.emplace_back("tools", std::move(tools));
  after.emplace_back("recent_projects", std::move(recent));
  after.emplace_back("theme", or_null(c.theme));
  after.emplace_back("sidebar_width", real(c.sidebar_width));
  after.emplace_back("tool_rows", or_null(c.tool_rows));
  after.emplace_back("tool_rows_before_maximize", or_null(c.tool_rows_before_maximize));
  after.emplace_back("output_body_height", real(c.output_body_height));
  after.emplace_back("settings_page", name(c.settings_page, kPageNames));
  after.emplace_back("projects_dir", or_null(c.projects_dir));
  after.emplace_back("check_for_updates", or_null(c.check_for_updates));
  after.emplace_back("offer_betas", or_null(c.offer_betas));

  out.clear();
  out += "{";
  auto key_of = [&](std::string_view key) {
    // A length of 1 means that just the opening brace is there, so the first key gets no comma
    // before it. This holds only because `out` is cleared above.
    out += out.size() == 1 ? "\n  " : ",\n  ";
    zqm::json::append_string(out, key);
    out += ": ";
  };
  for (const auto& [key, value] : before) {
    key_of(key);
    out += indented(zqm::json::write_pretty(value), 2);
  }

  key_of("projects");
  if (c.projects.empty()) {
    out += "{}";
  } else {
    out += "{";
    bool first = true;
    for (const auto& [key, record] : c.projects) {
      const std::string* text = nullptr;
      // Declared outside the branch that fills it, because `text` may point into it until the
      // append below.
      std::string fresh;
      if (cache) {
        auto found = cache->projects.find(key);
        // The whole record is compared, not the key alone, so an edited project misses here and is
        // rendered again.
        if (found != cache->projects.end() && found->second.first == record)
          text = &found->second.second;
      }
      if (!text) {
        auto made = project_text(record);
        if (!made) return std::move(made.error());
        if (cache) {
          auto& slot = cache->projects[key];
          slot = {record, std::move(*made)};
          // Pointing into the map is sound because std::map does not move its elements when others
          // are inserted.
          text = &slot.second;
        } else {
          fresh = std::move(*made);
          text = &fresh;
        }
      }
      out += first ? "\n    " : ",\n    ";
      first = false;
      zqm::json::append_string(out, key);
      out += ": ";
      out += *text;
    }
    out += "\n  }";
  }

  for (const auto& [key, value] : after) {
    key_of(key);
    out += indented(zqm::json::write_pretty(value), 2);
  }
  out += "\n}";
  return std::nullopt;
}

// ---- the file --------------------------------------------------------------------------------

struct FileRead {
  // False both for a missing file and for one that could not be opened, so `error` has to be
  // looked at first; false with no error means there is no file.
  bool exists = false;
  std::optional<std::string> error;
};

// Far above any settings file: 1,000 projects with a 20-tab session each take 8.5 MB.
constexpr std::size_t kLargestFile = std::size_t{64} << 20;
constexpr const char* kTooLarge = "it is larger than 64 MiB";

// Why the file could not be opened, without its path (the unreadable text names it): the
// system's own description, or that it is no regular file.
std::string open_failure(const platform::OsError& error, const std::string& path) {
  // Strips the path by matching the platform layer's wording: "cannot open /a/b: Permission
  // denied" becomes "Permission denied". A message in any other form is passed on whole, so a
  // change of wording there costs a repeated path, not the reason.
  if (error.message == "Not a regular file: " + path) return "not a regular file";
  const std::string named = "cannot open " + path + ": ";
  if (error.message.starts_with(named)) return error.message.substr(named.size());
  return error.message;
}

// The whole file into `bytes`, whose room is reused. A FIFO, a device or a folder in its place
// is refused without waiting on it, and so is more than kLargestFile bytes.
FileRead read_bytes(const std::filesystem::path& path, std::string& bytes) {
  bytes.clear();
  auto opened = platform::files::open_regular(path.native(), platform::files::Links::Follow);
  if (!opened) {
    // A missing file is not an error: the empty result lets `read_with` start from a default
    // record.
    if (opened.error().kind == platform::OsErrorKind::NotFound) return {};
    return {false, open_failure(opened.error(), path.native())};
  }
  const int fd = opened->get();
  struct stat info {};
  std::size_t want = 65536;
  // The reported size sets how much is asked for first and refuses a large file before any of it
  // is read. A size of 0, or a failed fstat, keeps the 64 KiB step, since some regular files, such
  // as those under /proc, report 0 and still have content.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) return {true, kTooLarge};
    want = static_cast<std::size_t>(info.st_size) + 1;
  }
  // The size can change while the file is read: never more than one byte over the limit.
  const std::size_t cap = kLargestFile + 1;
  std::size_t have = 0;
  while (have < cap) {
    // For a 100-byte file the first pass makes room for 101 bytes and reads 100; the second makes
    // room for 65,536 more and reads 0, which ends the loop. As `have` is below `cap`, there is
    // room for at least one byte, so a 0 from read means the end of the file and not an empty
    // request.
    if (bytes.size() < have + want) bytes.resize(std::min(cap, have + want));
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was read; the same request is made again with nothing
      // lost.
      if (errno == EINTR) continue;
      // Saved before the next call, which may change errno.
      const int error = errno;
      bytes.clear();
      return {true, os_error(error)};
    }
    have += static_cast<std::size_t>(got);
    want = 65536;
  }
  // Reaching the one byte past the limit proves the file too large, even if fstat reported less.
  if (have > kLargestFile) {
    bytes.clear();
    return {true, kTooLarge};
  }
  // Cuts off the room that was not filled. `read_with` compares these bytes with the remembered
  // ones, so the length has to be exact.
  bytes.resize(have);
  return {true, std::nullopt};
}

// The bytes through "{name}.tmp-{pid}" beside the (resolved) file; the system's text.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  auto replaced = platform::files::replace_settings_file(path.string(), bytes);
  if (!replaced) return std::move(replaced.error().message);
  return std::nullopt;
}

// The file's record, from the last one this process saw when the bytes are the same. With
// `take` the memo's record is handed over and forgotten; else it keeps a copy.
std::expected<TollixConfig, std::string> read_with(Memo& m, const std::filesystem::path& path,
                                                   bool take) {
  std::string& bytes = m.read_buffer;
  const FileRead file = read_bytes(path, bytes);
  if (file.error) return std::unexpected(*file.error);
  // The memo is left untouched: if the file comes back with the remembered bytes, its record still
  // fits them.
  if (!file.exists) return TollixConfig{};
  // The full contents are compared, not a size or a time, so an edit made by another program is
  // noticed however small it is.
  if (m.known && m.path == path && m.bytes == bytes) {
    if (!take) return m.config;
    // Forgotten before the record is moved out. Otherwise a change that failed later would leave
    // the memo offering an emptied record for bytes that still match.
    m.known = false;
    return std::move(m.config);
  }
  if (!platform::utf8::valid(bytes))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  auto parsed = parse_config(bytes);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // Reached only after a successful parse; invalid bytes or a parse error return earlier and leave
  // the memo as it was.
  if (m.path != path) m.projects.clear();
  m.path = path;
  // When the record is taken, neither bytes nor record are kept, so the memo must not claim to
  // know them. `change_unqueued` fills in both after its save.
  m.known = !take;
  if (!take) {
    // The memo gets the new bytes, and the old bytes' allocation becomes the next read buffer.
    std::swap(m.bytes, bytes);
    m.config = *parsed;
  }
  return parsed;
}

// As with the other changes here, a returned text is the failure to show, and none means the
// change was saved.
std::optional<std::string> settings_change(const std::function<void(TollixConfig&)>& change) {
  const auto path = settings_path();
  if (!path) return std::string(config::no_home_status());
  return change_file(*path, change);
}

// One read-modify-write, without waiting for the session writer: the writer's own.
std::optional<std::string> change_unqueued(const std::filesystem::path& path,
                                           const std::function<void(TollixConfig&)>& change) {
  std::lock_guard lock(memo_lock);
  Memo& m = memo();
  auto read = read_with(m, path, true);
  // Returning here is what keeps an unreadable file as it is; going on would replace it with a
  // nearly empty record.
  if (!read) return unreadable_text(path, read.error());
  TollixConfig config = std::move(*read);
  // Runs with `memo_lock` held, so the callback must not read or change settings through this
  // module: a std::mutex cannot be locked again by the thread that holds it.
  change(config);
  std::optional<std::string> failed = render(config, &m, m.write_buffer);
  if (!failed) failed = replace_file(path, m.write_buffer);
  // The memo's bytes and record are set after this point only. A record taken from the memo stays
  // forgotten after a failed save, and the next read parses the file again.
  if (failed) return "could not save settings to " + path.string() + ": " + *failed;
  // Needed for the first save to a new path: with no file there, `read_with` returns before it
  // sets the path or drops the other file's project texts.
  if (m.path != path) m.projects.clear();
  m.path = path;
  std::swap(m.bytes, m.write_buffer);
  m.config = std::move(config);
  m.known = true;
  return std::nullopt;
}

// Session writes held back by a test, to show what the workbench does while one is in flight.
struct Hold {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
};

Hold& hold() {
  // Allocated and not deleted, so a write still waiting at exit does not meet a destroyed mutex.
  static Hold* const h = new Hold;
  return *h;
}

// Equal as stored values: integers with integers, fractions with fractions, so 1 and 1.0
// differ.
bool same_value(const Value& a, const Value& b) {
  // The sign is paired with the bits so that signed and unsigned integers can be compared: 5 is
  // equal in either type, while -1 and the largest unsigned value share their bits but differ in
  // the first part.
  auto integer = [](const Value& v) -> std::optional<std::pair<bool, std::uint64_t>> {
    if (const auto* i = std::get_if<std::int64_t>(&v.data)) {
      return std::pair{*i < 0, static_cast<std::uint64_t>(*i)};
    }
    if (const auto* u = std::get_if<std::uint64_t>(&v.data)) return std::pair{false, *u};
    return std::nullopt;
  };
  // Floats are widened to double: 0.5 as a float equals 0.5 as a double, but 0.1 does not, because
  // its float rounding differs.
  auto fraction = [](const Value& v) -> std::optional<double> {
    if (const auto* d = std::get_if<double>(&v.data)) return *d;
    if (const auto* f = std::get_if<zqm::json::Float32>(&v.data)) return f->value;
    return std::nullopt;
  };
  if (auto x = integer(a)) {
    auto y = integer(b);
    return y && *x == *y;
  }
  if (auto x = fraction(a)) {
    auto y = fraction(b);
    return y && *x == *y;
  }
  // Numbers of `a` are settled above; whatever remains must have the same type on both sides,
  // which also makes the std::get calls below valid.
  if (a.data.index() != b.data.index()) return false;
  if (const auto* items = std::get_if<zqm::json::Array>(&a.data)) {
    const auto& other = std::get<zqm::json::Array>(b.data);
    return std::ranges::equal(*items, other, same_value);
  }
  if (const auto* members = std::get_if<zqm::json::Object>(&a.data)) {
    const auto& other = std::get<zqm::json::Object>(b.data);
    // Members are compared in order and in number, so {"a":1,"b":2} differs from {"b":2,"a":1}.
    return std::ranges::equal(*members, other, [](const auto& x, const auto& y) {
      return x.first == y.first && same_value(x.second, y.second);
    });
  }
  return a == b;
}

}  // namespace

// Works in two steps, syntax first and then the fields, so a syntax error is reported before any
// wrong field. The reader gets the same text the nodes were parsed from. Fields that are absent
// keep the defaults of a fresh record.
std::expected<TollixConfig, std::string> parse_config(std::string_view text) {
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(document.error().text());
  const Reader r(text);
  TollixConfig config;
  auto ok = r.record(document->root, "struct TollixConfig", kConfigFields, true,
                     [&](std::size_t i, const Node& f) { return config_field(r, config, i, f); });
  if (!ok) return std::unexpected(ok.error().text());
  return config;
}

// Passes no memo, so it needs no lock and renders each project anew.
std::expected<std::string, std::string> render_config(const TollixConfig& config) {
  std::string text;
  if (auto refused = render(config, nullptr, text)) return std::unexpected(std::move(*refused));
  return text;
}

ConfigRead read_config_file(const std::filesystem::path& path) {
  // What this process asked to store is what it reads back.
  session_writer().flush();
  // Locked after the flush and not before: a queued write takes this lock itself, so flushing
  // while holding it would leave each waiting for the other.
  std::lock_guard lock(memo_lock);
  auto read = read_with(memo(), path, false);
  // The default record comes with the reason, so a caller has to check the error before taking it
  // for an empty settings file.
  if (!read) return {TollixConfig{}, std::move(read.error())};
  return {std::move(*read), std::nullopt};
}

// Drops the reason for a failed read: no settings path, no file and an unreadable file all give
// the default record.
TollixConfig load(std::string_view app_name) {
  const auto path = config::config_file_path(app_name);
  if (!path) return {};
  return read_config_file(*path).config;
}

// Replaces the whole file without reading it first, so nothing stored there is merged in. The memo
// is not updated, but the next read compares bytes and notices the difference.
std::optional<std::string> write_config_file(const std::filesystem::path& path,
                                             const TollixConfig& config) {
  auto text = render_config(config);
  if (!text) return std::move(text.error());
  return replace_file(path, *text);
}

std::optional<std::filesystem::path> settings_path() {
  return config::config_file_path(kAppName);
}

void remove_leftovers(const std::filesystem::path& path) {
  platform::files::remove_settings_leftovers(path.string());
}

std::string unreadable_text(const std::filesystem::path& path, std::string_view reason) {
  return "settings file " + path.string() + " is unreadable (" + std::string(reason) +
         ") \u2014 Tollix will not overwrite it; fix or move it, then relaunch";
}

std::optional<std::string> change_file(const std::filesystem::path& path,
                                       const std::function<void(TollixConfig&)>& change) {
  // Queued session changes land first, so this one is applied on top of them. The writer's own
  // callback must not come through here, as it would wait for itself.
  session_writer().flush();
  return change_unqueued(path, change);
}

SessionWriter& session_writer() {
  // Never destroyed: the workbench waits for it before it ends, and a destructor run at exit
  // could race a write still in flight.
  static SessionWriter* const writer =
      new SessionWriter([](const std::filesystem::path& path, const Change& change) {
        Hold& h = hold();
        std::unique_lock lock(h.mutex);
        // The wait comes before the memo lock is taken, and the predicate is tested again after
        // each wake-up. The hold's mutex is then released, so setting or clearing the hold is not
        // blocked by a write to disk.
        h.released.wait(lock, [&] { return !h.held; });
        lock.unlock();
        return change_unqueued(path, change);
      });
  return *writer;
}

void hold_session_writes_for_tests(bool held) {
  Hold& h = hold();
  {
    const std::scoped_lock lock(h.mutex);
    h.held = held;
  }
  // Called after the inner scope has released the mutex, so a woken writer can take it at once.
  // While writes are held, a caller that flushes pending ones waits too.
  h.released.notify_all();
}

std::optional<std::string> clear_last_project() {
  return settings_change([](TollixConfig& c) { c.last_project.reset(); });
}

std::optional<std::string> save_projects_dir(std::string_view folder) {
  return settings_change([&](TollixConfig& c) { c.projects_dir = std::string(folder); });
}

// All three settings are stored as given: an empty argument clears the earlier choice instead of
// keeping it, so a caller must pass the current value of whatever should stay.
std::optional<std::string> save_general_settings(std::optional<std::string> projects_dir,
                                                 std::optional<bool> check_for_updates,
                                                 std::optional<bool> offer_betas) {
  return settings_change([&](TollixConfig& c) {
    // Moving from the captured parameter is fine because the change runs at most once, before this
    // function returns.
    c.projects_dir = std::move(projects_dir);
    c.check_for_updates = check_for_updates;
    c.offer_betas = offer_betas;
  });
}

std::optional<std::string> remove_migrated_tools(const std::filesystem::path& path,
                                                 const std::vector<MovedSetting>& moved) {
  return change_file(path, [&](TollixConfig& c) {
    for (const MovedSetting& setting : moved) {
      auto tool = c.tools.find(setting.tool);
      if (tool == c.tools.end()) continue;
      zqm::json::Object* members = tool->second.object();
      if (!members) continue;
      std::erase_if(*members, [&](const zqm::json::Member& m) {
        // A setting goes only if it still holds the value that was moved. If 4 was moved and the
        // file now says 8, the 8 stays.
        return m.first == setting.setting && same_value(m.second, setting.value);
      });
    }
    // Removes each tool whose object has no members, including one that was empty before. Values
    // that are not objects stay, and when no tool is left `render` omits the "tools" key.
    std::erase_if(c.tools, [](const auto& entry) {
      const zqm::json::Object* members = entry.second.object();
      return members && members->empty();
    });
  });
}

}  // namespace tollix_config
