#include "vessmer-transfer/src/mega65ftp/listing.hpp"

#include "vessmer-transfer/src/mega65ftp/operations.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

#include <charconv>

namespace mega65_ftp {

namespace {

constexpr std::string_view kTypePrefix = "type: $";
constexpr std::string_view kSeparator = " | ";

std::unexpected<Mega65FtpError> broken(std::string message) {
  return std::unexpected(Mega65FtpError(ListingBroken{std::move(message)}));
}

// Digits in `base` with an optional leading "+" (the year's pieces never hold a minus: the
// date is split at them).
template <class T>
std::optional<T> number(std::string_view text, int base) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The pieces of `text` split at `separator`, all of them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::optional<std::uint32_t> in_range(std::string_view text, std::uint32_t low,
                                      std::uint32_t high) {
  const auto value = number<std::uint32_t>(text, 10);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

bool is_type_line(std::string_view line) {
  return line.starts_with(kTypePrefix);
}

// A listing's own lines are not judged: an entry named ERRORS.TXT, or one whose long name
// holds "already exists", must not fail the listing of its folder. The tool's messages never
// have the shape of an entry line or a type line, so its failures are still caught.
FtpOutput without_listing_lines(const FtpOutput& output) {
  FtpOutput judged{{}, output.stderr_text, output.success};
  for (const std::string_view line : output_lines(output.stdout_text)) {
    if (is_type_line(line) || parse_entry_line(line)) continue;
    judged.stdout_text.append(line);
    judged.stdout_text += '\n';
  }
  return judged;
}

}  // namespace

std::optional<CardTime> parse_card_time(std::string_view field) {
  const std::size_t space = field.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> date = split(field.substr(0, space), '-');
  const std::vector<std::string_view> time = split(field.substr(space + 1), ':');
  if (date.size() < 3 || time.size() < 3) return std::nullopt;
  const auto year = number<std::int32_t>(date[0], 10);
  const auto month = in_range(date[1], 1, 12);
  const auto day = in_range(date[2], 1, 31);
  const auto hour = in_range(time[0], 0, 23);
  const auto minute = in_range(time[1], 0, 59);
  const auto second = in_range(time[2], 0, 59);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return CardTime{*year, *month, *day, *hour, *minute, *second};
}

std::optional<CardEntry> parse_entry_line(std::string_view line) {
  std::vector<std::string_view> fields;
  while (fields.size() < 3) {
    const std::size_t at = line.find(kSeparator);
    if (at == std::string_view::npos) break;
    fields.push_back(line.substr(0, at));
    line.remove_prefix(at + kSeparator.size());
  }
  fields.push_back(line);  // the last field takes the rest, " | " and all
  if (fields.size() < 3) return std::nullopt;
  // An empty long name leaves the line ending in " | ", which trimming the line cut down to
  // " |": that is the separator, not part of the short name (FAT names hold no "|").
  if (fields.size() == 3 && fields[2].ends_with(" |")) {
    fields[2].remove_suffix(2);
    fields.push_back({});
  }
  for (std::string_view& field : fields) field = unicode_text::trim(field);
  if (fields[0].empty() || fields[2].empty()) return std::nullopt;
  CardEntry entry;
  if (fields[0] != "<DIR>") {
    const auto size = number<std::uint64_t>(fields[0], 10);
    if (!size) return std::nullopt;
    entry.size = *size;
  }
  entry.short_name = fields[2];
  entry.name = fields.size() == 4 && !fields[3].empty() ? fields[3] : fields[2];
  entry.modified = parse_card_time(fields[1]);
  return entry;
}

FtpResult<std::vector<CardEntry>> parse_listing(std::string_view stdout_text) {
  std::vector<CardEntry> entries;
  std::optional<CardEntry> pending;
  bool summary_seen = false;
  for (const std::string_view line : output_lines(stdout_text)) {
    if (line.find("Dir(s),") != std::string_view::npos &&
        line.find("File(s)") != std::string_view::npos) {
      summary_seen = true;
      continue;
    }
    if (is_type_line(line)) {
      if (!pending) continue;
      std::string_view value = line.substr(kTypePrefix.size());
      value = unicode_text::trim(value.substr(0, value.find(',')));
      const auto type = number<std::uint32_t>(value, 16);
      if (!type || *type > 0xFF) {
        return broken(
            "mega65_ftp reported a directory entry type this build does not understand: " +
            std::string(line));
      }
      CardEntry entry = std::move(*pending);
      pending.reset();
      if (*type != 1 && *type != 2) continue;
      entry.is_dir = *type == 2;
      if (entry.name == "." || entry.name == "..") continue;
      entries.push_back(std::move(entry));
      continue;
    }
    auto entry = parse_entry_line(line);
    if (!entry) continue;
    if (pending) {
      return broken(
          "mega65_ftp listed a directory entry without its type — this build does not support "
          "dirent_raw");
    }
    pending = std::move(entry);
  }
  if (pending) {
    return broken("mega65_ftp listed " + pending->name +
                  " without its type — this build does not support dirent_raw");
  }
  if (!summary_seen) return broken("mega65_ftp stopped before the end of the directory listing");
  return entries;
}

FtpResult<std::vector<CardEntry>> list_directory(const Mega65FtpTool& tool,
                                                 std::string_view directory) {
  auto cd = cd_command(directory);
  if (!cd) return std::unexpected(cd.error());
  auto output = run(tool, {std::move(*cd), "dirent_raw 1", "dir"}, false);
  if (!output) return std::unexpected(output.error());
  if (auto verdict = judge_output(without_listing_lines(*output)); !verdict) {
    return std::unexpected(verdict.error());
  }
  return parse_listing(output->stdout_text);
}

}  // namespace mega65_ftp
