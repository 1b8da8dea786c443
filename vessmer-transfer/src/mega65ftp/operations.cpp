/*
 * Turns file operations on the card into command scripts for mega65_ftp, runs them and reads the
 * outcome from what the tool prints. Values pass through quote_name or quote_local_path, then
 * join_command adds them to a verb, and a cd command goes first to set the folder. Only a fully
 * built script reaches run_judged, so a refused argument ends the operation before the tool
 * starts. The first error met is handed up unchanged. No state is kept between calls.
 */
#include "vessmer-transfer/src/mega65ftp/operations.hpp"

#include "platform/src/decimal.hpp"
#include "platform/src/utf8.hpp"

#include <sys/stat.h>

#include <charconv>

namespace mega65_ftp {

namespace {

// Counts the whole line: verb, spaces and quotes as well as the values. Exactly 1000 bytes still
// passes.
constexpr std::size_t kCommandCap = 1000;
// Counted in card bytes, after the conversion to one byte per character. cd_command quotes through
// quote_name too, so the limit also holds for a whole directory path.
constexpr std::size_t kNameCap = 255;

constexpr std::string_view kControlReason = "a control character cannot survive the command line";

std::unexpected<Mega65FtpError> unsendable(std::string text, std::string_view reason) {
  return std::unexpected(Mega65FtpError(Unsendable{std::move(text), std::string(reason)}));
}

// Characters that would not show on a line, or would hide or reorder what follows: controls,
// the invisible format characters, line and paragraph separators, private use and the
// noncharacters at the end of a plane.
bool shows(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF) {
    return false;
  }
  // The second test takes in planes 15 and 16 whole, which are private use apart from their
  // noncharacters.
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
  // The mask looks at the low 16 bits without the last one, so both U+1FFFE and U+1FFFF give
  // 0xFFFE, and likewise in the other planes.
  if ((c & 0xFFFE) == 0xFFFE) return false;
  return true;
}

// The first `count` characters of valid UTF-8 text.
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Steps by decoded characters, so the cut cannot fall inside a multi-byte sequence: for "éa" and
  // a count of 1, `at` ends at 2. Text with fewer characters comes back whole.
  for (std::size_t n = 0; n < count && at < text.size(); ++n)
    at += platform::utf8::decode(text, at).length;
  return std::string(text.substr(0, at));
}

bool has_control(std::string_view text) {
  for (const char c : text) {
    // Where plain char is signed, a byte such as 0xC3 is negative and would count as a control
    // without the cast.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

FtpResult<FtpOutput> run_judged(const Mega65FtpTool& tool, const std::vector<Command>& commands,
                                bool assume_yes) {
  auto output = run(tool, commands, assume_yes);
  if (!output) return output;
  // A run that completed can still have failed by what the tool printed, so callers get the output
  // only after judge_output has accepted it.
  if (auto verdict = judge_output(*output); !verdict) return std::unexpected(verdict.error());
  return output;
}

// An existing file that is not a folder, links followed.
bool is_file(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined, for example because it does not exist, counts as no file.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A cd command and one verb line with its arguments.
FtpResult<std::vector<Command>> script(std::string_view directory, std::string_view verb,
                                       const std::vector<FtpResult<QuotedArgument>>& quoted) {
  // The caller has already quoted the arguments, but their errors are looked at after the
  // directory's, so a bad directory is reported first. For "/games", "mkdir" and a quoted "new"
  // the result is cd "/games" followed by mkdir "new".
  auto cd = cd_command(directory);
  if (!cd) return std::unexpected(cd.error());
  std::vector<QuotedArgument> arguments;
  for (const auto& argument : quoted) {
    if (!argument) return std::unexpected(argument.error());
    arguments.push_back(*argument);
  }
  auto line = join_command(verb, arguments);
  if (!line) return std::unexpected(line.error());
  return std::vector<Command>{std::move(*cd), std::move(*line)};
}

}  // namespace

std::string escape_text(std::string_view raw) {
  // Invalid bytes are replaced before decoding, so the loop below meets valid UTF-8.
  const std::string text = platform::utf8::lossy(raw);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length, valid] = platform::utf8::decode(text, at);
    at += length;
    switch (c) {
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\'':
        out += "\\'";
        break;
      case U'"':
        out += "\\\"";
        break;
      default:
        if (shows(c)) {
          platform::utf8::append(out, c);
        } else {
          char digits[8];
          const auto end =
              std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16).ptr;
          out += "\\u{" + std::string(digits, end) + "}";
        }
    }
  }
  return out;
}

FtpResult<QuotedArgument> quote_name(std::string_view raw) {
  if (raw.empty()) return unsendable("", "an empty name is not a name");
  const std::string name = platform::utf8::lossy(raw);
  if (name.find('"') != std::string::npos) {
    return unsendable(name, "mega65_ftp cannot carry a double quote in a name");
  }
  if (name.find('*') != std::string::npos) {
    return unsendable(name,
                      "mega65_ftp reads * as a wildcard and would act on more than this entry");
  }
  std::string bytes;
  for (std::size_t at = 0; at < name.size();) {
    const auto [c, length, valid] = platform::utf8::decode(name, at);
    at += length;
    // Tested ahead of the byte range, and the name is escaped so that the message itself does not
    // carry the control character.
    if (c < 0x20) return unsendable(escape_text(name), kControlReason);
    // The card's bytes are the code points up to 0xFF, so "é" (two bytes in UTF-8) becomes the
    // single byte 0xE9, while "€" (U+20AC) has no byte and is refused.
    if (c > 0xFF) {
      return unsendable(name,
                        "the MEGA65 tool stores one byte per character, so this name cannot be "
                        "written to the card as typed");
    }
    bytes += static_cast<char>(c);
  }
  // Measured on the converted bytes: 200 times "é" is 400 bytes of UTF-8 but 200 here, and passes.
  // The message quotes the first 40 characters to stay short.
  if (bytes.size() > kNameCap) {
    return unsendable(first_chars(name, 40), "mega65_ftp refuses names over 255 bytes");
  }
  return '"' + bytes + '"';
}

// Local paths are POSIX byte strings: absolute means beginning with "/". A control character is
// refused here as in names, because a line feed would end the command inside the tool's
// one-line syntax; it is checked before the other rules so that no refusal text carries one.
FtpResult<QuotedArgument> quote_local_path(std::string_view path) {
  // Comes first so that the refusals further down can copy the path into their text as it is.
  if (!platform::utf8::valid(path)) {
    return unsendable(platform::utf8::lossy(path), "this path is not valid Unicode");
  }
  if (has_control(path)) return unsendable(escape_text(path), kControlReason);
  if (path.empty() || path.front() != '/') {
    return unsendable(std::string(path),
                      "a local path must be absolute — mega65_ftp resolves it against its own cwd");
  }
  if (path.find('"') != std::string_view::npos) {
    return unsendable(std::string(path), "mega65_ftp cannot carry a double quote in a path");
  }
  if (path.find('*') != std::string_view::npos) {
    return unsendable(std::string(path),
                      "mega65_ftp reads * as a wildcard and would act on more than this file");
  }
  // Unlike a card name, the path keeps its UTF-8 bytes, because it has to name the same file on
  // this computer.
  return '"' + std::string(path) + '"';
}

FtpResult<Command> cd_command(std::string_view directory) {
  if (directory.empty() || directory.front() != '/') {
    return unsendable(platform::utf8::lossy(directory),
                      "a card directory must be an absolute path");
  }
  // Compares whole pieces between slashes: "/a/../b" gives "", "a" and then "..", which is
  // refused, while a folder called "..a" passes. Empty pieces are let through, which is what
  // allows "/" itself.
  for (std::string_view rest = directory;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (piece == "." || piece == "..") {
      return unsendable(platform::utf8::lossy(directory),
                        "a card directory must already be resolved — no . or .. segments");
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The directory is quoted as one name, slashes included, so the rules on quotes, wildcards,
  // control characters and length cover the full path.
  auto quoted = quote_name(directory);
  if (!quoted) return std::unexpected(quoted.error());
  return join_command("cd", {*quoted});
}

FtpResult<Command> join_command(std::string_view verb,
                                const std::vector<QuotedArgument>& arguments) {
  Command command(verb);
  // Arguments are appended as they come; the caller must have quoted them.
  for (const QuotedArgument& argument : arguments) command += ' ' + argument;
  if (command.size() > kCommandCap) {
    // Card names are held as one byte per character here, so the excerpt is converted before it
    // goes into a message.
    return unsendable(latin1_to_utf8(std::string_view(command).substr(0, 60)),
                      "the path pushes the command over mega65_ftp's 1000-character cap");
  }
  return command;
}

std::optional<std::uint64_t> downloaded_size(std::string_view text) {
  constexpr std::string_view kPrefix = "Downloaded ";
  const std::vector<std::string_view> lines = output_lines(text);
  // Read from the end, so the latest report wins. A line that starts right but does not fit the
  // pattern is passed over and the search goes on upwards.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->starts_with(kPrefix)) continue;
    const std::string_view rest = line->substr(kPrefix.size());
    const std::size_t bytes = rest.find(" bytes");
    // " bytes" is six characters long. In "Downloaded 174848 bytes in 3" the count ends at 6 and "
    // in " is expected at 12. The match guarantees that the offset lies within the text, so substr
    // does not throw.
    if (bytes == std::string_view::npos || rest.substr(bytes + 6, 4) != " in ") continue;
    if (auto count = platform::parse_decimal(rest.substr(0, bytes))) return count;
  }
  return std::nullopt;
}

FtpResult<void> mkdir(const Mega65FtpTool& tool, std::string_view directory,
                      std::string_view name) {
  auto commands = script(directory, "mkdir", {quote_name(name)});
  if (!commands) return std::unexpected(commands.error());
  auto output = run_judged(tool, *commands, false);
  if (!output) return std::unexpected(output.error());
  return {};
}

FtpResult<std::uint64_t> get(const Mega65FtpTool& tool, std::string_view directory,
                             std::string_view name, std::string_view local_path) {
  auto commands = script(directory, "get", {quote_name(name), quote_local_path(local_path)});
  if (!commands) return std::unexpected(commands.error());
  auto output = run_judged(tool, *commands, false);
  if (!output) return std::unexpected(output.error());
  const auto reported = downloaded_size(output->stdout_text);
  // Without a reported size there is nothing to compare the local file with, so the copy counts as
  // failed even though the output was accepted.
  if (!reported) {
    return std::unexpected(ToolFailed{"mega65_ftp copied " + std::string(name) +
                                      " without reporting a size, so the copy cannot be trusted"});
  }
  struct stat st {};
  // A local file that cannot be examined counts as 0 bytes: if the tool reported 100, the caller
  // gets a ShortCopy with 0 present of 100. A file larger than reported fails the same test.
  const std::uint64_t present = ::stat(std::string(local_path).c_str(), &st) == 0
                                    ? static_cast<std::uint64_t>(st.st_size)
                                    : 0;
  if (present != *reported)
    return std::unexpected(ShortCopy{std::string(name), present, *reported});
  return *reported;
}

FtpResult<void> put(const Mega65FtpTool& tool, std::string_view directory,
                    std::string_view local_path, std::string_view name) {
  // Looked at before the path is quoted, so a path that leads to no file is reported as missing,
  // whatever else is wrong with it.
  if (!is_file(std::string(local_path))) {
    return std::unexpected(AssetMissing{std::string(local_path)});
  }
  auto commands = script(directory, "put", {quote_local_path(local_path), quote_name(name)});
  if (!commands) return std::unexpected(commands.error());
  // Success rests on the judged output alone; no size is compared here, unlike in get.
  auto output = run_judged(tool, *commands, false);
  if (!output) return std::unexpected(output.error());
  return {};
}

FtpResult<void> delete_entry(const Mega65FtpTool& tool, std::string_view directory,
                             std::string_view name, bool confirmed) {
  auto commands = script(directory, "del", {quote_name(name)});
  if (!commands) return std::unexpected(commands.error());
  // The agreement goes to the tool as its assume-yes setting; every other operation here passes
  // false.
  auto output = run_judged(tool, *commands, confirmed);
  if (!output) return std::unexpected(output.error());
  return {};
}

FtpResult<void> rename(const Mega65FtpTool& tool, std::string_view directory,
                       std::string_view old_name, std::string_view new_name) {
  // The order matters to the tool: the present name first, then the new one.
  auto commands = script(directory, "rename", {quote_name(old_name), quote_name(new_name)});
  if (!commands) return std::unexpected(commands.error());
  auto output = run_judged(tool, *commands, false);
  if (!output) return std::unexpected(output.error());
  return {};
}

FtpResult<std::string> send_assets(const std::string& program,
                                   const std::optional<std::string>& address,
                                   const std::vector<CardAsset>& assets, Limit limit) {
  if (assets.empty()) return std::unexpected(NoAssets{});
  auto cd = cd_command("/");
  if (!cd) return std::unexpected(cd.error());
  std::vector<Command> commands{std::move(*cd)};
  // Builds all the commands before any file is looked at, so an unsendable name anywhere in the
  // list is reported ahead of a missing file.
  for (const CardAsset& asset : assets) {
    // quote_name lets a slash through because cd_command needs it, so the root-only rule has to be
    // kept here.
    if (asset.card_name.find('/') != std::string::npos) {
      return unsendable(platform::utf8::lossy(asset.card_name),
                        "SD names are plain file names — subdirectories are not supported");
    }
    auto local = quote_local_path(asset.local_path);
    if (!local) return std::unexpected(local.error());
    auto name = quote_name(asset.card_name);
    if (!name) return std::unexpected(name.error());
    auto line = join_command("put", {*local, *name});
    if (!line) return std::unexpected(line.error());
    commands.push_back(std::move(*line));
  }
  // One missing file stops the whole batch before the run, so the card is not left with part of
  // it.
  for (const CardAsset& asset : assets) {
    if (!is_file(asset.local_path)) return std::unexpected(AssetMissing{asset.local_path});
  }
  const Mega65FtpTool tool{program, Network{address}, limit};
  auto output = run_judged(tool, commands, false);
  if (!output) return std::unexpected(output.error());
  if (assets.size() == 1) return assets.front().card_name + " is on the SD card";
  return std::to_string(assets.size()) + " assets are on the SD card";
}

}  // namespace mega65_ftp
