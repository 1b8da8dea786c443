/*
 * Reads a folder of autodoc files and rewrites each as a Markdown page with an index of its
 * function entries. A file's bytes are decoded to UTF-8 and cut into lines, and each line is then
 * sorted into entry header, label or plain text, the plain text going into fenced code blocks.
 * While the body grows, its line feeds are counted, so that each section knows the line its
 * heading stands on. Files that fail or exceed the bounds become messages beside the pages, and
 * the last two functions wrap pages and messages as catalogue documents.
 */
#include "tollix/src/autodocs/ndk_autodocs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace autodocs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGroup = "NDK Autodocs";
constexpr std::string_view kNotice =
    "_Local AmigaOS NDK Autodoc \u2014 loaded from your configured NDK; not bundled with Tollix._";

// Gives mebibytes with one decimal: 1572864 bytes read "1.5 MiB".
std::string size_text(std::uintmax_t bytes) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return out;
}

// Falls back to ISO-8859-1 for the whole text as soon as one sequence is not valid UTF-8. Every
// ISO-8859-1 byte equals its code point, so byte 0xE9 becomes U+00E9, two bytes in UTF-8.
std::string decoded(std::string_view bytes) {
  if (platform::utf8::valid(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  // The cast matters where char is signed: without it, bytes from 0x80 up would turn into negative
  // values and not into code points 128 to 255.
  for (const char byte : bytes) platform::utf8::append(text, static_cast<unsigned char>(byte));
  return text;
}

// The words of a line split at runs of white space, at most `limit` + 1 of them.
std::vector<std::string_view> words(std::string_view line, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  std::size_t start = std::string_view::npos;
  // One word beyond the limit is kept on purpose: with a limit of 2, a line of five words yields
  // three, which tells the caller that there are more than two without splitting the rest.
  while (at < line.size() && out.size() <= limit) {
    const platform::utf8::Decoded c = platform::utf8::decode(line, at);
    const bool white = c.valid && zqm::unicode::is_white_space(c.code);
    if (white && start != std::string_view::npos) {
      out.push_back(line.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = at;
    }
    at += c.length;
  }
  // The last word has no white space after it to end it, so it is added here, unless the limit was
  // already passed.
  if (start != std::string_view::npos && out.size() <= limit) out.push_back(line.substr(start));
  return out;
}

// An indented or padded run of capitals, spaces and "/": NAME, SYNOPSIS, SEE ALSO.
std::optional<std::string_view> label(std::string_view line) {
  const std::string_view trimmed = zqm::unicode::trim(line);
  // A trimmed text as long as the line means there was no white space at either end, so "NAME"
  // flush left is ordinary text while "   NAME" is a label.
  if (trimmed.empty() || trimmed.size() > 40 || trimmed.size() >= line.size()) return std::nullopt;
  const bool capitals = std::ranges::all_of(
      trimmed, [](char c) { return (c >= 'A' && c <= 'Z') || c == ' ' || c == '/'; });
  if (!capitals) return std::nullopt;
  return trimmed;
}

// Joins the lines from `from` up to but not including `to`, in lower case, as the search text of
// one section.
std::string joined_lower(const std::vector<std::string_view>& lines, std::size_t from,
                         std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text.push_back('\n');
    text.append(lines[i]);
  }
  return zqm::unicode::lower_case(text);
}

bool has_doc_extension(const fs::path& path) {
  return platform::equal_ignoring_ascii_case(path.extension().native(), ".doc");
}

// The system's text of a failed read, after the path that the platform's message names.
std::string read_error(const fs::path& path, const std::string& message) {
  // The last occurrence of "<path>: " is sought, so whatever the message says before the path is
  // dropped; a message that does not name the path is kept whole behind it.
  const std::string named = path.string() + ": ";
  const std::size_t at = message.rfind(named);
  return named + (at == std::string::npos ? message : message.substr(at + named.size()));
}

}  // namespace

std::optional<std::string> entry_header(std::string_view line) {
  const std::vector<std::string_view> found = words(line, 2);
  if (found.size() != 2 || found[0] != found[1]) return std::nullopt;
  // Both words are equal by now, so looking for the "/" in one is enough.
  if (found[0].find('/') == std::string_view::npos) return std::nullopt;
  return std::string(found[0]);
}

std::string document_title(std::string_view token, const fs::path& path) {
  // A token without "/" is returned whole, because substr accepts npos as a length.
  if (!token.empty()) return std::string(token.substr(0, token.find('/')));
  if (!path.has_filename()) return "NDK Autodoc";
  return path.stem().string();
}

// Two passes over the lines: the first settles where the page starts and how long the fences must
// be, the second writes the body. `lines` and the views taken from it point into `text`, which
// therefore has to live until the page is done.
AutodocPage convert_file(std::string_view bytes, const fs::path& path) {
  const std::string text = decoded(bytes);
  const std::vector<std::string_view> lines = docs::body_lines(text);
  std::size_t start = 0;
  std::optional<std::string> first;
  for (; start < lines.size(); ++start)
    if ((first = entry_header(lines[start]))) break;
  // Lines before the first header are dropped; a file without a header is converted from its first
  // line and gets no sections.
  if (!first) start = 0;

  // A code block closes only at a fence at least as long as its opening one, so a body line
  // that begins with backticks gets fences one backtick longer than its run: the line stays
  // text. Pages without such lines keep the fences of three.
  std::size_t fence = 3;
  for (std::size_t i = start; i < lines.size(); ++i) {
    const std::string_view t = zqm::unicode::trim_start(lines[i]);
    // A line of nothing but backticks makes the search return npos, which the minimum turns into
    // the line's length. A run of 4 asks for a fence of 5, while a run of 1 or 2 leaves it at 3.
    const std::size_t run = std::min(t.find_first_not_of('`'), t.size());
    if (run > 0) fence = std::max(fence, run + 1);
  }
  const std::string open_fence = std::string(fence, '`') + "text\n";
  const std::string close_fence = std::string(fence, '`') + "\n\n";

  AutodocPage page;
  page.title = document_title(first.value_or(""), path);
  std::string& body = page.body;
  body.reserve(text.size() + text.size() / 8);
  body.append("# ").append(page.title).append("\n\n").append(kNotice).append("\n\n");
  std::size_t line_feeds = 4;
  bool in_code = false;
  const auto close_code = [&] {
    if (!in_code) return;
    body.append(close_fence);
    line_feeds += 2;
    in_code = false;
  };
  // The entry being read: `from` is the index of its header in `lines`, while `line` is the line
  // of its heading in the finished body, counted from 1.
  struct Open {
    std::string name;
    std::size_t from;
    std::size_t line;
  };
  std::optional<Open> open;
  const auto close_section = [&](std::size_t to) {
    if (!open) return;
    page.sections.push_back(
        {std::move(open->name), joined_lower(lines, open->from, to), open->line});
    open.reset();
  };

  for (std::size_t i = start; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (auto token = entry_header(line)) {
      // The previous entry ends just before this header. Its code block must be closed before the
      // heading is written, otherwise the heading would show as code.
      close_section(i);
      close_code();
      std::string name = token->substr(token->find('/') + 1);
      body.append("## ").append(name).append("\n\n");
      // The heading stands on the line after the feeds written so far: directly after the title
      // and notice that is 4 + 1 = 5. The count therefore grows only after this, and `name` is
      // moved only after the body has taken its copy.
      open = Open{std::move(name), i, line_feeds + 1};
      line_feeds += 2;
    } else if (auto heading = label(line)) {
      close_code();
      body.append("### ").append(*heading).append("\n\n");
      line_feeds += 2;
    } else {
      if (!in_code) {
        body.append(open_fence);
        ++line_feeds;
        in_code = true;
      }
      body.append(line).append("\n");
      ++line_feeds;
    }
  }
  // No header follows the last entry, so it is closed here, at the end of the lines.
  close_section(lines.size());
  close_code();
  return page;
}

NdkAutodocs read_folder(const fs::path& folder, const std::function<bool()>& wanted) {
  NdkAutodocs out;
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    out.errors.push_back(folder.string() + ": " + error.message());
    return out;
  }
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code kind_error;
    // Links are followed: a link to an autodoc file is one.
    if (it->is_regular_file(kind_error) && has_doc_extension(it->path()))
      files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the choice of files that fit the bounds the same
  // on each run.
  std::ranges::sort(files);

  std::size_t read = 0;
  std::size_t total = 0;
  std::size_t left_files = 0;
  std::uintmax_t left_bytes = 0;
  for (const fs::path& file : files) {
    // Stopping early still returns the pages read so far, sorted, along with the messages
    // gathered.
    if (wanted && !wanted()) break;
    std::error_code size_error;
    // A file that does not fit is skipped without ending the loop: with 60 MiB read, one of 10 MiB
    // is left out, yet a later one of 3 MiB is still taken.
    const std::uintmax_t size = fs::file_size(file, size_error);
    // A size that cannot be found is the read's to report.
    if (!size_error && (read >= kNdkFiles || size > kNdkFileBytes || size > kNdkBytes - total)) {
      ++left_files;
      left_bytes += size;
      continue;
    }
    // The remaining allowance is passed to the read as well, since a file may have changed since
    // its size was taken.
    auto bytes =
        platform::files::read_file(file.string(), std::min(kNdkFileBytes, kNdkBytes - total));
    if (!bytes) {
      out.errors.push_back(read_error(file, bytes.error().message));
      continue;
    }
    // Only files that were read count toward the bounds; a failed read uses up none of them.
    ++read;
    total += bytes->size();
    out.pages.push_back(convert_file(*bytes, file));
  }
  if (left_files > 0) out.errors.push_back(left_out_text(folder, left_files, left_bytes));
  // Files with equal titles keep their path order, which a plain sort would not promise.
  std::ranges::stable_sort(out.pages, {}, &AutodocPage::title);
  return out;
}

std::string left_out_text(const fs::path& folder, std::size_t files, std::uintmax_t bytes) {
  return folder.string() + ": " + std::to_string(files) + (files == 1 ? " file" : " files") + " (" +
         size_text(bytes) + ") left out: NDK autodocs are read up to " + size_text(kNdkFileBytes) +
         " a file and " + std::to_string(kNdkFiles) + " files or " + size_text(kNdkBytes) +
         " in all";
}

docs::DocEntry page_document(AutodocPage page) {
  docs::DocEntry entry;
  entry.group = std::string(kGroup);
  std::string joined;
  joined.reserve(kGroup.size() + page.title.size() + page.body.size() + 2);
  // The search text needs title and body, so it is built before both are moved into the entry. The
  // 2 extra bytes reserved are for the two line feeds.
  joined.append(kGroup).append("\n").append(page.title).append("\n").append(page.body);
  entry.search_text = zqm::unicode::lower_case(joined);
  entry.title = std::move(page.title);
  entry.body = std::move(page.body);
  entry.sections = std::move(page.sections);
  return entry;
}

docs::DocEntry errors_document(const std::vector<std::string>& errors) {
  std::string body = "# " + std::string(kErrorsTitle) + "\n\n";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // The separator goes before each item but the first, and the final line feed is added once
    // after the loop.
    if (i > 0) body.push_back('\n');
    body.append("- ").append(errors[i]);
  }
  body.push_back('\n');
  return docs::DocEntry::make(std::string(kGroup), std::string(kErrorsTitle), std::move(body));
}

}  // namespace autodocs
