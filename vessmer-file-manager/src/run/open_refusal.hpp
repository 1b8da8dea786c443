// The File Manager never executes a file, and never hands one to a program that would: the
// test that keeps a file from its default application, and the job that opens one there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/open.hpp"

namespace run {

// Why the file must not be opened with its default application, or nothing when it may.
// The name decides first (a firmware image, a program or installer of some system); otherwise
// one metadata query, links followed: a file that cannot be inspected is refused, and so is a
// regular file with any execute bit, as Linux would run it. A folder passes.
[[nodiscard]] std::optional<std::string_view> open_refusal(const std::filesystem::path& path);

// The same without the execute-bit rule, for the editor's decision: an executable text script
// opens in the editor, which runs nothing.
[[nodiscard]] std::optional<std::string_view> open_refusal_for_editor(
    const std::filesystem::path& path);

// Opens the file with the desktop's opener and waits for it, at most the options' time limit
// (an opener still running then has started a viewer in the foreground: opened). Nothing when
// it worked, else one line: the first line of the opener's own error output (with "…" when
// more followed), or "xdg-open answered exit code: 1",
// "xdg-open did not answer: …", or why it could not start. Blocks: run it off the update thread.
[[nodiscard]] std::optional<std::string> open_file_task(
    const std::filesystem::path& path, const platform::desktop::OpenOptions& options = {});

}  // namespace run
