// The editor's stored files read through the shared strict reader (a key given twice in any
// object refused), handed on as the JSON library's values, and the checks those readers share.
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/session/records_json.hpp"
#include "zqm-core/src/json/reader.hpp"

namespace session {
namespace {

using Json = nlohmann::ordered_json;

// Consumes the node: strings are moved out at every level, so the tree must not be used
// afterwards. Recursion follows the nesting of the tree.
Json to_library(zqm::json::Node&& node) {
  using Kind = zqm::json::Node::Kind;
  switch (node.kind) {
    case Kind::Null:
      return nullptr;
    case Kind::Bool:
      return node.boolean;
    case Kind::Int:
      return node.integer;
    case Kind::Uint:
      return node.unsigned_integer;
    case Kind::Float:
      return node.real;
    case Kind::String:
      return std::move(node.text);
    case Kind::Array: {
      Json value = Json::array();
      // Works on the underlying vector so that its space can be reserved once.
      auto& items = value.get_ref<Json::array_t&>();
      items.reserve(node.items.size());
      for (zqm::json::Node& item : node.items) items.push_back(to_library(std::move(item)));
      return value;
    }
    case Kind::Object: {
      // Built in one step: ordered_json's own insertion compares each key with every earlier
      // one, which makes a large object quadratic. The reader has refused repeated keys.
      std::vector<std::pair<const std::string, Json>> members;
      members.reserve(node.items.size());
      // keys and items run in parallel: keys[i] names items[i].
      for (std::size_t i = 0; i < node.items.size(); ++i)
        members.emplace_back(std::move(node.keys[i].text), to_library(std::move(node.items[i])));
      Json value = Json::object();
      value.get_ref<Json::object_t&>() = Json::object_t(std::make_move_iterator(members.begin()),
                                                        std::make_move_iterator(members.end()));
      return value;
    }
  }
  // Reached only for a kind that no case names; it gives a JSON null.
  return nullptr;
}

// The reader's text and position; faults of the text itself are marked as parse errors and
// the depth limit names its number, as the editor's files have always said.
std::string editor_text(zqm::json::Error error) {
  // Matched by the reader's exact wording. If that changed, the fault would fall to the last
  // branch and be reported as a parse error. The 128 is spelled out here, not taken from the
  // reader.
  if (error.message == "recursion limit exceeded") {
    error.message = "nested more than 128 levels deep";
  } else if (!error.message.starts_with("duplicate field")) {
    error.message = "parse error: " + error.message;
  }
  return error.text();
}

}  // namespace

// Leaves the caller's tree intact by copying. Arrays and objects are walked here, so only the
// simple kinds are copied as nodes in the default branch.
Json to_library(const zqm::json::Node& node) {
  using Kind = zqm::json::Node::Kind;
  switch (node.kind) {
    case Kind::Array: {
      Json value = Json::array();
      auto& items = value.get_ref<Json::array_t&>();
      items.reserve(node.items.size());
      for (const zqm::json::Node& item : node.items) items.push_back(to_library(item));
      return value;
    }
    case Kind::Object: {
      std::vector<std::pair<const std::string, Json>> members;
      members.reserve(node.items.size());
      for (std::size_t i = 0; i < node.items.size(); ++i)
        members.emplace_back(node.keys[i].text, to_library(node.items[i]));
      Json value = Json::object();
      value.get_ref<Json::object_t&>() = Json::object_t(std::make_move_iterator(members.begin()),
                                                        std::make_move_iterator(members.end()));
      return value;
    }
    default:
      // The temporary copy selects the overload that consumes its argument. Passing `node` itself
      // would choose this function again and never end.
      return to_library(zqm::json::Node(node));
  }
}

zqm::json::Value to_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      // Undoes the widening to double: 0.10000000149011612 narrows to 0.1f and can then be written
      // as 0.1.
      return zqm::json::Float32{to_float(value.get<double>())};
    case Json::value_t::string:
      return value.get_ref<const std::string&>();
    case Json::value_t::array: {
      zqm::json::Array items;
      items.reserve(value.size());
      for (const Json& item : value) items.push_back(to_value(item));
      return items;
    }
    case Json::value_t::object: {
      zqm::json::Object members;
      members.reserve(value.size());
      for (const auto& [key, item] : value.items()) members.emplace_back(key, to_value(item));
      return members;
    }
    // Takes null, along with the library's kinds that have no JSON text form.
    default:
      return nullptr;
  }
}

std::expected<nlohmann::ordered_json, std::string> parse_strict(std::string_view text) {
  auto document = zqm::json::parse(text, zqm::json::RepeatedKeys::Refuse);
  if (!document) return std::unexpected(editor_text(std::move(document.error())));
  // The document is local, so its root can be given up to the consuming overload, which spares a
  // copy of the text values.
  return to_library(std::move(document->root));
}

float to_float(double value) {
  // Exactly the largest float, about 3.4e38, still converts; 1e39 gives infinity and -1e39 its
  // negative. A NaN fails both comparisons and stays NaN through the cast.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// A returned string means refusal and an empty result means the path is accepted. read_leaf puts
// the field in front, so the reason starts with "EditorLeaf.path: invalid value: ".
std::optional<std::string> nul_path_refusal(std::string_view path) {
  if (!wire_path::holds_nul(path)) return std::nullopt;
  return std::string("invalid value: ") + wire_path::kNulInPath;
}

}  // namespace session
