// The Amiga NDK's autodoc files turned into Docs documents: one Markdown page per file, one
// second-level section per function entry, so that the Docs search finds a function by name.
// Nothing of the NDK is kept: the folder is listed and every file read on each call.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/catalog/doc_entry.hpp"

namespace autodocs {

inline constexpr std::string_view kErrorsTitle = "NDK Autodoc read errors";

struct AutodocPage {
  std::string title;
  std::string body;                        // Markdown
  std::vector<docs::DocSection> sections;  // one per function entry, in file order
  friend bool operator==(const AutodocPage&, const AutodocPage&) = default;
};

// The pages of a folder sorted by title, and one message per folder or file that could not be
// read ("<path>: <the system's text>").
struct NdkAutodocs {
  std::vector<AutodocPage> pages;
  std::vector<std::string> errors;
};

// The token of an entry header: a line of exactly two equal words (split at any Unicode white
// space, form feeds included) that contain a "/", such as "exec.library/AbortIO" twice.
[[nodiscard]] std::optional<std::string> entry_header(std::string_view line);

// The library part of the first header's token ("exec.library"); without a header, the file
// name without its last extension, or "NDK Autodoc" for a path without a file name.
[[nodiscard]] std::string document_title(std::string_view token, const std::filesystem::path& path);

// One file's bytes, UTF-8 or else ISO-8859-1, as its page; `path` names it for the title.
[[nodiscard]] AutodocPage convert_file(std::string_view bytes, const std::filesystem::path& path);

// Every regular "*.doc" file of the folder (extension in any case), in path order.
[[nodiscard]] NdkAutodocs read_folder(const std::filesystem::path& folder);

// A page as a catalogue document of the "NDK Autodocs" group, keeping its own sections.
[[nodiscard]] docs::DocEntry page_document(AutodocPage page);

// The document that lists what could not be read.
[[nodiscard]] docs::DocEntry errors_document(const std::vector<std::string>& errors);

}  // namespace autodocs
