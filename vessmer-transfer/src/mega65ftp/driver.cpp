#include "vessmer-transfer/src/mega65ftp/driver.hpp"

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

#include <algorithm>
#include <chrono>

namespace mega65_ftp {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

constexpr std::string_view kConfirmationText =
    "mega65_ftp asked for confirmation and could not be answered, so nothing was deleted";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_quote(char c) {
  return c == '\'' || c == '"';
}

// The name in a "could not open" or "not found" line: trimmed, one "!" dropped from the end,
// then every quote stripped from both ends.
std::string clean_name(std::string_view name) {
  name = unicode_text::trim(name);
  if (!name.empty() && name.back() == '!') name.remove_suffix(1);
  while (!name.empty() && is_quote(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_quote(name.back())) name.remove_suffix(1);
  return std::string(name);
}

// The text between the first quote of the line and the next quote of either kind (or the end);
// the whole line when that is empty or the line has no quote.
std::string quoted_or_whole(std::string_view line) {
  const std::size_t open = line.find_first_of("'\"");
  if (open == std::string_view::npos) return std::string(line);
  std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find_first_of("'\"");
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  return rest.empty() ? std::string(line) : std::string(rest);
}

std::optional<Mega65FtpError> judge_line(std::string_view line) {
  if (contains(line, "Do you want to delete") || contains(line, "Are you sure")) {
    return ToolFailed{std::string(kConfirmationText)};
  }
  constexpr std::string_view kNoDirectory = "ERROR: Could not open directory ";
  if (starts_with(line, kNoDirectory)) {
    return NoSuchDirectory{clean_name(line.substr(kNoDirectory.size()))};
  }
  constexpr std::string_view kNotFound = "?  FILE NOT FOUND ERROR FOR ";
  if (starts_with(line, kNotFound)) return NoSuchEntry{clean_name(line.substr(kNotFound.size()))};
  constexpr std::string_view kMissingEnd = " does not exist.";
  for (std::string_view prefix : {std::string_view("File "), std::string_view("ERROR: File ")}) {
    if (!starts_with(line, prefix)) continue;
    const std::string_view rest = line.substr(prefix.size());
    if (rest.size() >= kMissingEnd.size() && rest.ends_with(kMissingEnd)) {
      return NoSuchEntry{clean_name(rest.substr(0, rest.size() - kMissingEnd.size()))};
    }
  }
  if (contains(line, "already exists")) return AlreadyOnCard{quoted_or_whole(line)};
  if (contains(line, "ERROR")) return ToolFailed{std::string(line)};
  return std::nullopt;
}

std::chrono::milliseconds to_milliseconds(const Limit& limit) {
  // Far beyond any real run, and far from overflowing the clock's arithmetic.
  constexpr std::uint64_t kCeiling = std::uint64_t{1} << 40;
  const std::uint64_t seconds = std::min(limit.seconds, kCeiling / 1000);
  const std::uint64_t extra = (std::uint64_t{limit.nanoseconds} + 999'999) / 1'000'000;
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000 + extra));
}

}  // namespace

std::string fmt_error(const Mega65FtpError& error) {
  // The names of the card's answers, a broken listing and a failure carry what the tool
  // printed, which may hold any control character: shown, they stay one line.
  using unicode_text::one_line;
  return std::visit(
      Overloaded{
          [](const NoAssets&) { return std::string("no assets to send"); },
          [](const AssetMissing& e) { return "asset not found: " + platform::utf8::lossy(e.path); },
          [](const Unsendable& e) { return "cannot send " + e.text + ": " + e.reason; },
          [](const StartFailed& e) { return "cannot start " + e.program + ": " + e.error; },
          [](const NoVerdict& e) {
            return "mega65_ftp gave no verdict within " + std::to_string(e.limit.seconds) +
                   "s and was stopped";
          },
          [](const NoSuchDirectory& e) {
            return "the SD card has no directory " + one_line(e.name);
          },
          [](const NoSuchEntry& e) { return "the SD card has no " + one_line(e.name); },
          [](const AlreadyOnCard& e) {
            return one_line(e.name) + " already exists on the SD card";
          },
          [](const ShortCopy& e) {
            return e.name + " stopped after " + std::to_string(e.present) + " of " +
                   std::to_string(e.reported) + " bytes — the copy is incomplete.";
          },
          [](const ListingBroken& e) { return one_line(e.message); },
          [](const ToolFailed& e) { return one_line(e.message); },
      },
      error);
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

std::vector<std::string_view> output_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = unicode_text::trim(text.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> command_line(const Mega65FtpTool& tool,
                                      const std::vector<Command>& commands, bool assume_yes) {
  std::vector<std::string> arguments;
  std::visit(Overloaded{
                 [&](const Network& network) {
                   arguments.push_back("-e");
                   if (network.address) arguments.insert(arguments.end(), {"-i", *network.address});
                 },
                 [&](const CardImage& image) {
                   arguments.insert(arguments.end(), {"-d", image.path, "-n"});
                 },
             },
             tool.target);
  if (assume_yes) arguments.push_back("-y");
  for (const Command& command : commands) arguments.insert(arguments.end(), {"-c", command});
  arguments.insert(arguments.end(), {"-c", "exit"});
  return arguments;
}

// Process arguments are byte strings here, so every command reaches the tool as built: there
// is no need to keep commands to ASCII.
FtpResult<FtpOutput> run(const Mega65FtpTool& tool, const std::vector<Command>& commands,
                         bool assume_yes) {
  namespace process = platform::process;
  process::Command command;
  command.program = tool.program;
  command.arguments = command_line(tool, commands, assume_yes);
  command.input = process::Stream::Null;
  command.output = process::Stream::Pipe;
  command.error = process::Stream::Pipe;
  auto child = process::spawn(command);
  if (!child) return std::unexpected(StartFailed{tool.program, child.error().message});

  process::RunOptions options;
  options.time_limit = to_milliseconds(tool.limit);
  // One loop drains both pipes while it waits for the tool; at the limit, or when waiting
  // fails, the whole group is killed and the tool reaped before the answer, so a grandchild
  // holding the pipes cannot keep the run alive.
  auto ran = process::run_started(std::move(*child), tool.program, options);
  if (!ran) return std::unexpected(StartFailed{tool.program, ran.error().message});
  if (ran->end != process::RunEnd::Finished) return std::unexpected(NoVerdict{tool.limit});
  return FtpOutput{latin1_to_utf8(ran->output), latin1_to_utf8(ran->error),
                   ran->status.succeeded()};
}

FtpResult<void> judge_output(const FtpOutput& output) {
  for (const std::string_view text :
       {std::string_view(output.stdout_text), std::string_view(output.stderr_text)}) {
    for (const std::string_view line : output_lines(text)) {
      if (auto failure = judge_line(line)) return std::unexpected(std::move(*failure));
    }
  }
  if (output.success) return {};
  const std::vector<std::string_view> lines = output_lines(output.stderr_text);
  std::string message;
  if (lines.empty()) {
    message = "mega65_ftp failed without a message";
  } else if (lines.size() == 1) {
    message = lines.back();
  } else {
    message = std::string(lines[lines.size() - 2]) + " — " + std::string(lines.back());
  }
  return std::unexpected(ToolFailed{std::move(message)});
}

}  // namespace mega65_ftp
