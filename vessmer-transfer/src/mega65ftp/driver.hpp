// The driver of mega65_ftp, the outside tool that reaches a MEGA65's SD card over Ethernet or
// in an SD-card image file. One call is one run of the tool with its whole script on the
// command line; the run blocks its caller (a worker thread) until the tool ends or is stopped
// at its time limit, and the printed output is then judged into success or an error.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mega65_ftp {

// The MEGA65 on the local network; the address goes to the tool unchanged.
struct Network {
  std::optional<std::string> address;
};
// An SD-card image file on this computer.
struct CardImage {
  std::string path;
};
using Mega65Target = std::variant<Network, CardImage>;

// The time limit of one run.
struct Limit {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

struct Mega65FtpTool {
  // Started exactly as given: the caller found the program, the driver does not look for it.
  std::string program;
  Mega65Target target;
  Limit limit;
};

// What a run that ended by itself printed. Both texts are the raw bytes read as ISO 8859-1
// (every byte the character of the same code) and held as UTF-8, so nothing the tool prints is
// ever rejected or replaced.
struct FtpOutput {
  std::string stdout_text;
  std::string stderr_text;
  bool success = false;
};

// The errors of the driver and of every card operation, in their display order. Callers sort
// failures by the alternative, not by the text.
struct NoAssets {};
struct AssetMissing {
  std::string path;  // a local path, bytes as given
};
struct Unsendable {
  std::string text;
  std::string reason;  // one of the fixed reasons of the checks
};
struct StartFailed {
  std::string program;
  std::string error;
};
struct NoVerdict {
  Limit limit;
};
struct NoSuchDirectory {
  std::string name;
};
struct NoSuchEntry {
  std::string name;
};
struct AlreadyOnCard {
  std::string name;
};
struct ShortCopy {
  std::string name;
  std::uint64_t present = 0;
  std::uint64_t reported = 0;
};
struct ListingBroken {
  std::string message;
};
struct ToolFailed {
  std::string message;
};
using Mega65FtpError =
    std::variant<NoAssets, AssetMissing, Unsendable, StartFailed, NoVerdict, NoSuchDirectory,
                 NoSuchEntry, AlreadyOnCard, ShortCopy, ListingBroken, ToolFailed>;

template <class T>
using FtpResult = std::expected<T, Mega65FtpError>;

// The one-line text a user reads.
[[nodiscard]] std::string fmt_error(const Mega65FtpError& error);

// A command is one line of the tool's command language held as bytes: names on the card are
// written one byte per character, so a command may hold bytes 0x80 to 0xFF.
using Command = std::string;

// The argument vector of one run, after the program.
[[nodiscard]] std::vector<std::string> command_line(const Mega65FtpTool& tool,
                                                    const std::vector<Command>& commands,
                                                    bool assume_yes);

// Runs the tool once (StartFailed or NoVerdict on failure); the output is not judged here.
[[nodiscard]] FtpResult<FtpOutput> run(const Mega65FtpTool& tool,
                                       const std::vector<Command>& commands, bool assume_yes);

// Success, or the first recognised failure line of stdout then stderr (NoSuchDirectory,
// NoSuchEntry, AlreadyOnCard, ToolFailed); a failed exit without such a line gives the tail of
// stderr.
[[nodiscard]] FtpResult<void> judge_output(const FtpOutput& output);

// ISO 8859-1 bytes as UTF-8 text.
[[nodiscard]] std::string latin1_to_utf8(std::string_view bytes);

// The output split into lines at every line feed and carriage return, each trimmed of white
// space, empty ones dropped.
[[nodiscard]] std::vector<std::string_view> output_lines(std::string_view text);

}  // namespace mega65_ftp
