// The command an Amiga runs for a built executable: its file name, and the run arguments after
// one space. The Amiga shell splits a command at white space and reads quotes, `*` and `;`
// itself, so a name holding one of them cannot be run as typed and is refused here.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace deploy {

// The command without its line end, or one line for the user; it always passes `deploy_line`.
[[nodiscard]] std::expected<std::string, std::string> amiga_file_name(
    const std::filesystem::path& artifact, std::string_view run_arguments);

}  // namespace deploy
