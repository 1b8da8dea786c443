// The `tools` member: the user's fields and the locations a product recorded for a tool it
// installed itself, and the one location a tool is used from.
#include <sys/stat.h>

#include "platform/src/invariant.hpp"
#include "vessmer-run/src/setup/members.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup_store {
namespace {

using zqm::json::Object;
using zqm::json::Value;

// Reads and edits the `tools` object inside the document's JSON and settles which path a tool is
// started from. The getters walk down from the top object and answer either trimmed text or
// nothing. Both setters only build a key path for set_tool_value, which edits the JSON in memory
// and then refreshes the document; writing the file is left to the caller. adopt_tool_field
// combines the user getter and setter, while resolve_tool_path works on texts already read and is
// the one place here that asks the file system.
constexpr std::string_view kManaged = "managed";

// A null object gives null back, so lookups can be nested without a check between them: when
// `tools` is absent, the lookup of the tool and of `managed` below it give null too.
const Object* object_at(const Object* object, std::string_view key) {
  if (object == nullptr) return nullptr;
  const Value* value = zqm::json::find(*object, key);
  return value ? value->object() : nullptr;
}

std::optional<std::string> trimmed_text_at(const Object* object, std::string_view key) {
  if (object == nullptr) return std::nullopt;
  const Value* value = zqm::json::find(*object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = zqm::unicode::trim(*value->string());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Removes the field at the end of the path, then every object on the way it left empty.
void remove_value(Object& object, const std::vector<std::string_view>& path, std::size_t at) {
  // The path must hold at least one key, since the last one names the field and the ones before it
  // name objects.
  if (at + 1 == path.size()) {
    members::erase(object, path[at]);
    return;
  }
  Value* next = zqm::json::find(object, path[at]);
  if (next == nullptr || !next->is_object()) return;
  remove_value(*next->object(), path, at + 1);
  // Runs as the recursion unwinds, deepest object first. Removing x, managed, path from {x:
  // {managed: {path}}} erases `path`, then `managed`, then `x`; if `x` holds another field, it
  // stays.
  if (next->object()->empty()) members::erase(object, path[at]);
}

}  // namespace

std::optional<std::string> tool_setting(const SetupDocument& document, std::string_view tool,
                                        std::string_view field) {
  return trimmed_text_at(object_at(object_at(document.whole.object(), "tools"), tool), field);
}

std::optional<std::string> managed_tool_setting(const SetupDocument& document,
                                                std::string_view tool, std::string_view field) {
  const Object* entry = object_at(object_at(document.whole.object(), "tools"), tool);
  return trimmed_text_at(object_at(entry, kManaged), field);
}

void set_tool_value(SetupDocument& document, const std::vector<std::string_view>& path,
                    std::optional<std::string_view> value) {
  // A top value that is not an object is replaced by an empty one, even when a field is only being
  // removed, because the reference below needs an object.
  if (!document.whole.is_object()) document.whole = Object{};
  Object& top = *document.whole.object();
  Object& tools = members::object_member(top, "tools");
  if (const auto text = members::trimmed(value)) {
    Object* object = &tools;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      object = &members::object_member(*object, path[i]);
    }
    members::put(*object, path.back(), std::string(*text));
  } else {
    remove_value(tools, path, 0);
  }
  // `tools` was obtained by reference above even for a removal, so it can be empty here and is not
  // left behind.
  if (tools.empty()) members::erase(top, "tools");
  refresh(document);
}

void set_tool_field(SetupDocument& document, std::string_view tool, std::string_view field,
                    std::optional<std::string_view> value) {
  // With this key the path would end at the object holding the recorded fields, and setting or
  // removing the field would destroy them all.
  ZQM_INVARIANT(field != kManaged, "`managed` is a reserved tool key");
  set_tool_value(document, {tool, field}, value);
}

void set_managed_field(SetupDocument& document, std::string_view tool, std::string_view field,
                       std::optional<std::string_view> value) {
  set_tool_value(document, {tool, kManaged, field}, value);
}

ToolAdoption adopt_tool_field(SetupDocument& document, std::string_view tool,
                              std::string_view field, std::string_view value) {
  const std::string_view offered = zqm::unicode::trim(value);
  // A blank offer leaves the document untouched. Passed on to the setter, it would mean removal.
  if (offered.empty()) return AlreadySame{};
  if (auto current = tool_setting(document, tool, field)) {
    // Both sides are trimmed, so surrounding blanks alone never count as a difference.
    if (*current == offered) return AlreadySame{};
    return Differs{std::move(*current)};
  }
  set_tool_field(document, tool, field, offered);
  return Adopted{};
}

std::expected<std::optional<std::string>, std::string> resolve_tool_path(
    std::string_view tool, const std::optional<std::string>& user_setting,
    const std::optional<std::string>& managed_setting, std::string_view page) {
  // A user's path wins without being looked up on disk; only the managed one is checked for
  // existence.
  if (user_setting && !zqm::unicode::trim(*user_setting).empty()) return *user_setting;
  if (!managed_setting || zqm::unicode::trim(*managed_setting).empty()) return std::nullopt;
  struct stat info {};
  // stat follows links, so a managed link whose target is gone is reported as an error too.
  if (::stat(managed_setting->c_str(), &info) != 0) {
    return std::unexpected(std::string(tool) + ": Tollix installed it at " + *managed_setting +
                           ", which no longer exists \u2014 reinstall it in Tollix or set its "
                           "path in Settings \u25B8 " +
                           std::string(page));
  }
  return *managed_setting;
}

}  // namespace setup_store
