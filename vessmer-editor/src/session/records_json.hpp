// The session records as JSON values, for the readers and writers of the files that hold them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vessmer-editor/src/session/records.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/value.hpp"

namespace session {

// Parses JSON text strictly: a key given twice in one object, or nesting deeper than 128
// levels, fails the reading.
std::expected<nlohmann::ordered_json, std::string> parse_strict(std::string_view text);

// A value of the strict reader as the JSON library's, for the record readers of a file that
// holds these records inside its own (the caller has refused repeated keys).
nlohmann::ordered_json to_library(const zqm::json::Node& node);
// A library value as the shared writer's. The records hold no number wider than a 32-bit
// float, so a fraction is written in the float's shortest form.
zqm::json::Value to_value(const nlohmann::ordered_json& value);

// A JSON number as a 32-bit float. Past the float's range it reads as the infinity of its
// sign, which the readers' users treat as any other value that is not finite; a plain
// conversion would be undefined there.
float to_float(double value);

// The readers' refusal of a stored path that holds a NUL; nothing for any other path.
std::optional<std::string> nul_path_refusal(std::string_view path);

// The name of a unit variant, written as "Name" or as {"Name": null}; nothing for any other
// shape.
std::optional<std::string> unit_variant_name(const nlohmann::ordered_json& value);

std::expected<EditorSession, std::string> session_from_json(const nlohmann::ordered_json& value);
nlohmann::ordered_json session_to_json(const EditorSession& session);

}  // namespace session
