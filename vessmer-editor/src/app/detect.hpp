// Which language a document is treated as while its syntax choice is Auto: decided from the
// path, the first lines, the user's assembly extensions and the language the project
// prefers. Pure; the registry order breaks ties.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace editor_app {

// Callers hand at most this many first lines.
inline constexpr std::size_t kDetectionLines = 200;

const vessmer_text::Language* detect_language(const std::optional<std::filesystem::path>& path,
                                              std::span<const std::string> first_lines,
                                              std::span<const std::string> asm_extensions,
                                              const vessmer_text::Language* preferred);
// The same for a text's first lines (none where there is no text), read only as far as the
// name and the first line leave the language open.
const vessmer_text::Language* detect_language(const std::optional<std::filesystem::path>& path,
                                              const vessmer_text::TextDocument* text,
                                              std::span<const std::string> asm_extensions,
                                              const vessmer_text::Language* preferred);

// The assembly extensions and preferred language a new editor starts with.
std::pair<std::vector<std::string>, const vessmer_text::Language*> initial_detection_settings();

// The first `kDetectionLines` lines of a text, without their line breaks.
std::vector<std::string> detection_lines(const vessmer_text::TextDocument& text);

}  // namespace editor_app
