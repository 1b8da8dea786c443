// Waiting for the program that opens a file with its default application.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/process.hpp"

namespace run {

// Waits for the opener while draining its output. None when it exited with 0; otherwise its
// error output (trimmed) when it wrote any, else "{name} answered exit code: {code}" (the code
// in hexadecimal with "0x" when its top bit is set); "{name} did not answer: {text}" when the
// wait itself failed.
[[nodiscard]] std::optional<std::string> open_file_task(platform::process::Child opener,
                                                        std::string_view name);

// The path to keep for an emulator program setting: for the key "program" and a chosen
// application bundle (extension "app", any case), the one program inside its
// "Contents/MacOS"; in every other case the chosen path itself.
[[nodiscard]] std::filesystem::path resolve_emulator_program(std::string_view key,
                                                             const std::filesystem::path& chosen);

}  // namespace run
