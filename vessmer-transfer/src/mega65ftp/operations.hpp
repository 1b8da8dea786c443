// The file operations on a MEGA65's SD card, each one run of mega65_ftp: make a folder, copy
// in both directions, delete, rename, and send a target's assets to the card's root.
//
// The tool reads every command as one line of its own syntax, so whatever goes into a command
// is checked and quoted first: a double quote, a wildcard, a control character or a character
// the card cannot store would change what the tool does, and such values are refused before
// anything is started.
#pragma once

#include "vessmer-transfer/src/mega65ftp/driver.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mega65_ftp {

// One file for send_assets: the file on this computer and its name in the card's root.
struct CardAsset {
  std::string local_path;
  std::string card_name;
};

// A quoted argument: a double quote, the value's bytes, a double quote.
using QuotedArgument = std::string;

// A card name (UTF-8 text) written one byte per character.
[[nodiscard]] FtpResult<QuotedArgument> quote_name(std::string_view name);
// A local path (bytes), which must be UTF-8, absolute and free of quotes, "*" and control
// characters.
[[nodiscard]] FtpResult<QuotedArgument> quote_local_path(std::string_view path);
// The command that makes an absolute, resolved card directory the tool's current one.
[[nodiscard]] FtpResult<Command> cd_command(std::string_view directory);
// The verb and the arguments joined by single spaces, at most 1000 bytes.
[[nodiscard]] FtpResult<Command> join_command(std::string_view verb,
                                              const std::vector<QuotedArgument>& arguments);
// The byte count of the last "Downloaded <n> bytes in …" line, if any.
[[nodiscard]] std::optional<std::uint64_t> downloaded_size(std::string_view text);

// The name written with escapes: \t, \r, \n, \0, \\, \', \" and \u{…} for the other characters
// that would not show.
[[nodiscard]] std::string escape_text(std::string_view text);

[[nodiscard]] FtpResult<void> mkdir(const Mega65FtpTool& tool, std::string_view directory,
                                    std::string_view name);
// The number of bytes copied, checked against the size of the local file.
[[nodiscard]] FtpResult<std::uint64_t> get(const Mega65FtpTool& tool, std::string_view directory,
                                           std::string_view name, std::string_view local_path);
[[nodiscard]] FtpResult<void> put(const Mega65FtpTool& tool, std::string_view directory,
                                  std::string_view local_path, std::string_view name);
// `confirmed` only when the user has already agreed: the tool is then told not to ask.
// (Named for what it does: `delete` is taken by the language.)
[[nodiscard]] FtpResult<void> delete_entry(const Mega65FtpTool& tool, std::string_view directory,
                                           std::string_view name, bool confirmed);
[[nodiscard]] FtpResult<void> rename(const Mega65FtpTool& tool, std::string_view directory,
                                     std::string_view old_name, std::string_view new_name);
// Every asset into the card's root in one run on the MEGA65 at `address`; a text for the user.
[[nodiscard]] FtpResult<std::string> send_assets(const std::string& program,
                                                 const std::optional<std::string>& address,
                                                 const std::vector<CardAsset>& assets, Limit limit);

}  // namespace mega65_ftp
