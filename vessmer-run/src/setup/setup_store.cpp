/*
 * Reads the setup file, validates it and turns it into typed records, and supplies the text form
 * that a rewrite uses. `load` passes the bytes to `parse_document`, which checks the encoding,
 * parses, runs `check` and then lets `refresh` fill the typed members. `whole` is the source of
 * truth: the typed members are derived from it, and `render` looks at nothing else. A change
 * therefore has to edit `whole` and then call `refresh`; an edit to `tools`, `machines` or
 * `defaults` alone is never written out.
 */
#include "vessmer-run/src/setup/setup_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <unordered_set>

#include "platform/src/environment.hpp"
#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup_store {
namespace {

using zqm::json::Array;
using zqm::json::Object;
using zqm::json::Value;

// The whole file, nothing when it does not exist, or the system's text of the failure. Only
// a missing file counts as absent: a folder in the way of the path is a failure to report.
std::expected<std::optional<std::string>, std::string> read_bytes(
    const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused below.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // `errno` is read straight after the failed open, before another call can overwrite it.
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(platform::system_text(errno));
  }
  // The checks use the open descriptor rather than the path, so they describe the very file that
  // is read below, even if the path is replaced meanwhile. A folder can be opened for reading,
  // which is why it needs its own refusal here.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(platform::system_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(platform::system_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  // The extra byte lets the end of the file show without growing the buffer: for 10 bytes the
  // buffer has 11, the first read fills 10 and the next asks for 1 and gets 0. It also keeps the
  // buffer from having size zero, where doubling would not grow it and a read of no bytes would
  // look like the end.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    // Reached only when the file turns out longer than `fstat` reported; the size is a starting
    // guess and not a limit.
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so the same read is simply
      // repeated.
      if (errno == EINTR) continue;
      return std::unexpected(platform::system_text(errno));
    }
    have += static_cast<std::size_t>(got);
  }
  // Cuts off the unused zero bytes, which would otherwise reach the parser as part of the text.
  bytes.resize(have);
  return bytes;
}

const Value* member(const Object& object, std::string_view key) {
  return zqm::json::find(object, key);
}

bool is_blank(std::string_view text) {
  return zqm::unicode::trim(text).empty();
}

// The text of a member when it is one and not blank, trimmed.
std::optional<std::string> trimmed_text(const Object& object, std::string_view key) {
  const Value* value = member(object, key);
  // The type test must come before the dereference, since `string()` is only followed here for a
  // value known to be text. A blank text counts as missing, so an address of three spaces reads as
  // no address.
  if (value == nullptr || !value->is_string() || is_blank(*value->string())) return std::nullopt;
  return std::string(zqm::unicode::trim(*value->string()));
}

// What two names equal under the name comparison have in common.
std::string name_key(std::string_view name) {
  // Gives " Lab" and "LAB" the same key, "lab". Both `names_equal` and the duplicate check in
  // `check` use it, so the two agree on what counts as the same name.
  return zqm::unicode::lower_case(zqm::unicode::trim(name));
}

// A text from the file as a reason quotes it, on one line: control characters (C0, DEL, C1) and
// the line and paragraph separators as JSON escapes (\n, \t, \u001b, \u2028), every other
// character as written. The file's text is valid UTF-8 here.
std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Bytes past the end read as 0, which matches none of the multi-byte tests below, so a text
    // ending here needs no separate bounds check.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0u;
    switch (b) {
      case '\b':
        out += "\\b";
        // Inside the switch, `continue` moves on to the next byte of the loop, skipping the tests
        // below, which would otherwise escape the same byte a second time in its long form.
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (b < 0x20 || b == 0x7f) {
      escape(b);
    } else if (b == 0xc2 && next >= 0x80 && next <= 0x9f) {
      escape(next);
      ++i;
    } else if (b == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {
      // The low six bits of the third byte complete the code point: e2 80 a8 gives 0x2000 | 0x28,
      // which is U+2028, and a9 gives U+2029. Other characters beginning with e2 80, such as curly
      // quotes, fall through and are copied byte by byte.
      escape(0x2000u | (third & 0x3fu));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string in_backticks(std::string_view key) {
  return "`" + shown(key) + "`";
}

// The checks of a parsed file, in the order their failures are reported.
std::optional<std::string> check(const Value& root) {
  // Stops at the first failure and returns its reason; an empty result means the file passed.
  // Missing `tools`, `machines` and `defaults` are all accepted, and so are members with unknown
  // names.
  const Object* top = root.object();
  if (top == nullptr) return "the top level is not a JSON object";
  if (const Value* tools = member(*top, "tools")) {
    const Object* entries = tools->object();
    if (entries == nullptr) return "`tools` is not an object";
    for (const auto& [key, tool] : *entries) {
      if (!tool.is_object()) return in_backticks("tools." + key) + " is not an object";
      const Value* managed = member(*tool.object(), "managed");
      if (managed != nullptr && !managed->is_object()) {
        return in_backticks("tools." + key + ".managed") + " is not an object";
      }
    }
  }
  if (const Value* machines = member(*top, "machines")) {
    const auto* list = std::get_if<Array>(&machines->data);
    if (list == nullptr) return "`machines` is not a list";
    // The views point into strings owned by `root`, which outlives this function's use of them.
    // The name keys are freshly built texts, so that set has to own its strings.
    std::unordered_set<std::string_view> ids;
    std::set<std::string> names;
    std::size_t n = 0;
    for (const Value& element : *list) {
      // Counts from 1, so the first list element is reported as "machine 1".
      const std::string machine = "machine " + std::to_string(++n);
      const Object* record = element.object();
      if (record == nullptr) return machine + " is not an object";
      const Value* fields[3] = {};
      const std::string_view required[3] = {"id", "name", "kind"};
      for (std::size_t i = 0; i < 3; ++i) {
        fields[i] = member(*record, required[i]);
        // Only the presence and text type of the three members are required. A kind this code does
        // not know passes, and `parse_machine` later leaves that record out of the typed list
        // while `whole` keeps it.
        if (fields[i] == nullptr || !fields[i]->is_string()) {
          return machine + " has no " + in_backticks(required[i]);
        }
      }
      const std::string& id = *fields[0]->string();
      const std::string& name = *fields[1]->string();
      // Ids are compared byte for byte, unlike names: "A1" and "a1" are two ids, but "Lab" and
      // "lab " are one name. Records of unknown kinds take part in both comparisons.
      if (!ids.insert(id).second) return "two machines share the id " + shown(id);
      if (!names.insert(name_key(name)).second) {
        return "two machines are named \u201C" + shown(name) + "\u201D";
      }
    }
  }
  if (const Value* defaults = member(*top, "defaults"); defaults && !defaults->is_object()) {
    return "`defaults` is not an object";
  }
  return std::nullopt;
}

}  // namespace

std::optional<SetupMachine> parse_machine(const Value& element) {
  const Object* record = element.object();
  if (record == nullptr) return std::nullopt;
  const Value* id = member(*record, "id");
  const Value* name = member(*record, "name");
  const Value* kind = member(*record, "kind");
  if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() ||
      kind == nullptr || !kind->is_string()) {
    return std::nullopt;
  }
  const std::string& kind_key = *kind->string();
  // Returns nothing for an unknown kind, so each record that gets through has a `kind` that
  // `kind_from_key` accepts.
  if (!setup_store::kind_from_key(kind_key)) return std::nullopt;
  SetupMachine machine{*id->string(), *name->string(), kind_key};
  machine.address = trimmed_text(*record, "address");
  machine.drawer = trimmed_text(*record, "drawer");
  const Value* has_password = member(*record, "has_password");
  // Only a value equal to JSON `true` sets the flag; a missing member or one of another type reads
  // as no password instead of failing the record.
  machine.has_password = has_password != nullptr && *has_password == Value(true);
  if (const Value* trusts = member(*record, "password_trusts")) {
    if (const auto* list = std::get_if<Array>(&trusts->data)) {
      for (const Value& trust : *list) {
        // Entries that are not text are dropped one by one and the rest keep their order.
        if (trust.is_string()) machine.password_trusts.push_back(*trust.string());
      }
    }
  }
  return machine;
}

// The typed members again. A change may have left a member of another type than a checked
// file holds (a caller's own change); such a member reads as absent.
void refresh(SetupDocument& document) {
  // Everything derived is emptied first, so entries deleted from `whole` do not linger and a
  // repeated call does not append the machines twice. `whole` itself is only read.
  document.tools.clear();
  document.machines.clear();
  document.defaults.clear();
  const Object* top = document.whole.object();
  if (top == nullptr) return;
  const Value* tools = member(*top, "tools");
  if (const Object* entries = tools ? tools->object() : nullptr) {
    for (const auto& [key, value] : *entries) {
      if (!value.is_object()) continue;
      // Indexing creates the entry at once, so a tool whose object is empty still appears, with no
      // fields.
      SetupTool& tool = document.tools[key];
      for (const auto& [field, field_value] : *value.object()) {
        // `managed` is the one member kept out of `fields`; its text values go into their own map,
        // and a non-text location is left out.
        if (field != "managed") {
          tool.fields.emplace(field, field_value);
          continue;
        }
        if (!field_value.is_object()) continue;
        for (const auto& [managed, location] : *field_value.object()) {
          if (location.is_string()) tool.managed.emplace(managed, *location.string());
        }
      }
    }
  }
  if (const Value* list = member(*top, "machines")) {
    if (const auto* elements = std::get_if<Array>(&list->data)) {
      for (const Value& element : *elements) {
        if (auto machine = parse_machine(element)) {
          document.machines.push_back(std::move(*machine));
        }
      }
    }
  }
  const Value* defaults = member(*top, "defaults");
  if (const Object* entries = defaults ? defaults->object() : nullptr) {
    for (const auto& [kind, id] : *entries) {
      // The id is taken as it stands, without checking that a machine with that id exists; code
      // that uses a default must be ready for a lookup that finds nothing.
      if (id.is_string()) document.defaults.emplace(kind, *id.string());
    }
  }
}

std::string render(const SetupDocument& document) {
  // Sorting the members makes the output independent of the order in which they were added, so the
  // same content gives the same text.
  return zqm::json::write_pretty(zqm::json::sorted(document.whole)) + "\n";
}

namespace {

struct KindNames {
  std::string_view key;
  std::string_view display;
};
// By the enumeration's numbers.
constexpr KindNames kKinds[] = {
    {"c64u", "C64 Ultimate"}, {"mega65", "MEGA65"}, {"apollo", "Apollo"}};

}  // namespace

std::string_view kind_key(MachineKind kind) {
  // The enumeration value is the index into `kKinds`, so a new kind must be added at the same
  // position in both. The cast has no range check and relies on a valid `MachineKind`.
  return kKinds[static_cast<std::size_t>(kind)].key;
}

std::string_view kind_display_name(MachineKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].display;
}

bool needs_address(MachineKind kind) {
  // Written as an exclusion, so a kind added later needs an address unless it is named here.
  return kind != MachineKind::mega65;
}

std::optional<MachineKind> kind_from_key(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    // The reverse of `kind_key`, by position: "apollo" is found at index 2 and becomes
    // `MachineKind::apollo`. The match is exact, so "Apollo" yields nothing.
    if (kKinds[i].key == key) return static_cast<MachineKind>(i);
  }
  return std::nullopt;
}

std::string fmt_setup_error(const SetupErrorKind& kind) {
  // One overload for each alternative of the variant. `std::visit` requires all of them, so an
  // alternative added without a text here does not compile.
  struct Text {
    std::string operator()(const Unreadable& e) const {
      return "the setup file " + e.path + " cannot be read (" + e.reason +
             "); it is left untouched \u2014 fix or move it";
    }
    std::string operator()(const WriteFailed& e) const {
      return "could not write the setup file " + e.path + ": " + e.reason;
    }
    std::string operator()(const LockedByAnother& e) const {
      return "the shared setup " + e.path + " is locked by another program; nothing was saved";
    }
    std::string operator()(const DuplicateName& e) const {
      return "a machine named \u201C" + e.name + "\u201D already exists";
    }
    std::string operator()(const MissingName&) const { return "a machine needs a name"; }
    std::string operator()(const UnknownMachine& e) const {
      return "the setup file has no machine with id " + e.id;
    }
    std::string operator()(const MissingAddress& e) const {
      return "a " + std::string(kind_display_name(e.kind)) + " needs an address";
    }
  };
  return std::visit(Text{}, kind);
}

std::filesystem::path default_path() {
  return default_path(platform::Environment::current());
}

std::filesystem::path default_path(const platform::Environment& environment) {
  // With no home folder known, the path is built from ".", and thus depends on the directory the
  // program runs in.
  return config::config_file_path_in(
      config::home_dir(environment).value_or(std::filesystem::path(".")), "vessmer-labs");
}

std::expected<SetupDocument, std::string> parse_document(std::string_view bytes) {
  // Has to come first: `shown` steps through multi-byte characters on the assumption that the text
  // is valid UTF-8.
  if (!platform::utf8::valid(bytes)) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  auto parsed = zqm::json::parse(bytes);
  if (!parsed) return std::unexpected(parsed.error().text());
  SetupDocument document;
  document.whole = zqm::json::Reader::general(parsed->root);
  // `refresh` runs only after the checks pass. It silently skips members of the wrong type, so
  // running it alone would hide the faults that `check` reports.
  if (auto failed = check(document.whole)) return std::unexpected(std::move(*failed));
  refresh(document);
  return document;
}

std::expected<SetupDocument, SetupError> load(const std::filesystem::path& path) {
  const auto unreadable = [&path](std::string reason) {
    return std::unexpected(SetupError(Unreadable{path.string(), std::move(reason)}));
  };
  auto bytes = read_bytes(path);
  if (!bytes) return unreadable(std::move(bytes.error()));
  // Tests whether the file was there, not whether it had content. A missing file gives an empty
  // document; an existing file of zero bytes goes on to the parser like any other.
  if (!*bytes) return SetupDocument{};
  auto document = parse_document(**bytes);
  if (!document) return unreadable(std::move(document.error()));
  return std::move(*document);
}

bool names_equal(std::string_view a, std::string_view b) {
  return name_key(a) == name_key(b);
}

const std::vector<SetupMachine>& machines(const SetupDocument& document) {
  return document.machines;
}

}  // namespace setup_store
