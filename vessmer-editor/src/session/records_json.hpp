// The session records as JSON values, for the readers and writers of the files that hold them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vessmer-editor/src/session/records.hpp"

namespace session {

// Parses JSON text strictly: a key given twice in one object, or nesting deeper than 128
// levels, fails the reading.
std::expected<nlohmann::ordered_json, std::string> parse_strict(std::string_view text);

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
