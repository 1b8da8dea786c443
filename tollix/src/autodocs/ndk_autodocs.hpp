// The Amiga NDK's autodoc files turned into Docs documents: one Markdown page per file, one
// second-level section per function entry, so that the Docs search finds a function by name.
// Nothing of the NDK is kept: the folder is listed and every file read on each call, off the
// UI thread (the workbench reads it as a job).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A folder is read up to these bounds, far above a real NDK's (some hundred files of a few
// hundred kilobytes): a file larger than kNdkFileBytes, and the files past kNdkFiles or past
// kNdkBytes in all (in path order), are left out and counted.
inline constexpr std::size_t kNdkFileBytes = std::size_t{16} << 20;
inline constexpr std::size_t kNdkBytes = std::size_t{64} << 20;
inline constexpr std::size_t kNdkFiles = 1024;

// The pages of a folder sorted by title, and one message per folder or file that could not be
// read ("<path>: <the system's text>"), then one for the files left out, if any.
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

// Every regular "*.doc" file of the folder (extension in any case), in path order, within the
// bounds above. `wanted`, when given, is asked before each file: false stops the reading (the
// answer is no longer awaited).
[[nodiscard]] NdkAutodocs read_folder(const std::filesystem::path& folder,
                                      const std::function<bool()>& wanted = nullptr);

// The line that says what of a folder was left out: `files` files of `bytes` bytes in all.
[[nodiscard]] std::string left_out_text(const std::filesystem::path& folder, std::size_t files,
                                        std::uintmax_t bytes);

// A page as a catalogue document of the "NDK Autodocs" group, keeping its own sections.
[[nodiscard]] docs::DocEntry page_document(AutodocPage page);

// The document that lists what could not be read.
[[nodiscard]] docs::DocEntry errors_document(const std::vector<std::string>& errors);

}  // namespace autodocs
