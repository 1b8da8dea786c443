/*
 * Puts one hunk of a line diff back to its old side, either as an edit for the editor to apply to
 * the buffer or as new bytes written to the git index. Both ways pick the hunk under the caret
 * with target_hunk and work out the change with hunk::splice. Unstaging depends on order: index
 * and HEAD are read afresh and compared with the texts on show, then the spliced bytes are staged,
 * and the caller's result is built after the write has succeeded. Git failures travel as
 * GdiffError and become a StatusText in the hunk functions.
 */
#include "vessmer-editor/src/comparison/hunk_revert.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/src/invariant.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

namespace {

using comparison::GdiffError;
using comparison::StatusText;
using comparison::StatusTone;

// Joins several lambdas into one callable for std::visit, which picks by the alternative's type. A
// GdiffError alternative without a matching lambda does not compile, so a new one cannot be
// forgotten in status_message.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// ---- lines of bytes, as the line diff counts them ----

// The byte offset where line `line` starts; the end of the text for a line at or past the last.
std::size_t line_start(std::string_view text, std::uint64_t line) {
  std::size_t at = 0;
  for (std::uint64_t n = 0; n < line; ++n) {
    const std::size_t stop = text.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) return text.size();
    // CR LF is stepped over as one break. Stepping one byte would count its LF as another line,
    // and the offsets would no longer fit the diff's line numbers.
    at = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
  }
  return at;
}

// False for empty text as well, so splice tests for emptiness separately: an empty side has no
// last line that lacks its break.
bool ends_with_break(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// The line break that ends just before `at`, a line start after the first.
std::string_view break_before(std::string_view text, std::size_t at) {
  // Needs `at` >= 1, as `at - 1` would wrap at 0. The two-byte case comes first so that CR LF is
  // returned whole: splice subtracts the size of the result, and a size of 1 would leave a stray
  // CR behind.
  if (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\r') return text.substr(at - 2, 2);
  return text.substr(at - 1, 1);
}

// ---- git ----

// Writing the index runs post-index-change, and hashes again through their filters the files
// whose times cannot tell them from the index's own.
constexpr git_trust::Use kIndexUses[] = {git_trust::Use::Filter};
constexpr std::string_view kIndexHooks[] = {"post-index-change"};
// What stage_blob asks the trust check about. A step added there that starts another kind of
// program has to be listed here too, or the check is not asked about it.
constexpr git_trust::WriteUse kWritingTheIndex{kIndexUses, kIndexHooks};

struct Location {
  std::string root;
  std::string relative;  // "/"-separated, the file name's bytes as they are
};

// Reads and writes both resolve their path here, so the same rule on what lies inside the
// repository holds for both.
std::expected<Location, GdiffError> locate(const std::string& path) {
  const auto root = repo::find_git_root(path);
  if (!root) return std::unexpected(GdiffError{GdiffError::NotInRepository{}});
  auto relative = comparison::text::strip_root(path, *root);
  // A path that climbs out again with ".." is not inside the repository, whatever it names.
  if (!relative || !comparison::text::is_plain_relative(*relative))
    return std::unexpected(GdiffError{GdiffError::NotInRepository{}});
  return Location{*root, std::move(*relative)};
}

// Standard error as one line: trimmed, its line breaks turned into blanks.
std::string one_line(std::string_view stderr_text) {
  const std::string_view trimmed = comparison::text::trim(stderr_text);
  std::string line;
  bool in_break = false;
  for (char c : trimmed) {
    if (c == '\n' || c == '\r') {
      in_break = true;
      continue;
    }
    // The blank is added when the next character arrives, so a run of breaks yields a single one:
    // "a\r\n\r\nb" becomes "a b".
    if (in_break && !line.empty() && line.back() != ' ') line += ' ';
    in_break = false;
    line += c;
  }
  return line;
}

// For runs that gave no usable output. An exit status other than 0 is judged by the callers, which
// have the output to read the reason from.
GdiffError from_run_error(const comparison::ComparisonError& error) {
  if (std::holds_alternative<comparison::ComparisonError::GitUnavailable>(error.value) ||
      std::holds_alternative<comparison::ComparisonError::Io>(error.value))
    return {GdiffError::GitNotFound{}};
  return {GdiffError::GitError{error.display()}};
}

// A value here does not mean that git succeeded: a failed command can still come back as output,
// so callers look at the status or at what was printed.
std::expected<comparison::GitOutput, GdiffError> run_git(const std::string& root,
                                                         std::string_view subcommand,
                                                         std::span<const std::string> arguments) {
  auto output = git::run(root, subcommand, arguments);
  if (!output) return std::unexpected(from_run_error(output.error()));
  return std::move(*output);
}

bool succeeded(const comparison::GitOutput& output) {
  return output.status == 0;
}

// Stores the content as a blob and returns its id. The command is built here since run_git has no
// way to pass standard input. The blob alone changes no index entry.
std::expected<std::string, GdiffError> hash_object(const std::string& root,
                                                   std::string_view content) {
  namespace process = platform::process;
  process::Command command = git::command(root);
  // The bytes are the index's own already: no clean filter or encoding may touch them again.
  command.arguments.insert(command.arguments.end(),
                           {"hash-object", "-w", "--stdin", "--no-filters"});
  process::RunOptions options;
  options.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(git::kTimeLimit);
  options.error_limit = std::size_t{1} << 20;
  options.input = std::string(content);
  auto output = git::collect(process::run(std::move(command), options), "hash-object");
  if (!output) return std::unexpected(from_run_error(output.error()));
  if (!succeeded(*output))
    return std::unexpected(GdiffError{GdiffError::GitError{one_line(output->stderr_text)}});
  const std::string id(comparison::text::trim(output->stdout_bytes));
  // The id is pasted into the comma-separated --cacheinfo argument later, so anything that is not
  // an id has to stop here.
  if (!comparison::is_object_id(id))
    return std::unexpected(
        GdiffError{GdiffError::GitError{"hash-object printed no object id: " + one_line(id)}});
  return id;
}

// ---- texts ----

std::string count_text(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// The character count of UTF-8 text: its bytes that start a character.
hunk::CharOffset char_end(std::string_view utf8) {
  return hunk::CharOffset{
      static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // Continuation bytes have the form 10xxxxxx, which the mask turns into 0x80. U+00E9 is the
        // bytes C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is
        // one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }))};
}

StatusText attention(std::string text) {
  return {std::move(text), StatusTone::Attention};
}
StatusText danger(const GdiffError& error) {
  return {gdiff::status_message(error), StatusTone::Danger};
}

// The hunk to undo and the 0-based line of the caret on the focused side; the status texts add 1
// to it.
struct Target {
  diff::Hunk hunk;
  std::uint64_t caret_line = 0;
};

// The common first step of plan_revert and unstage_hunk, so both refuse in the same words before
// they do any work.
std::expected<Target, StatusText> target_hunk(std::span<const diff::DiffOp> ops,
                                              comparison::DiffSide focused,
                                              const vessmer_text::Rope& focused_text,
                                              hunk::CharOffset caret) {
  if (focused == comparison::DiffSide::None)
    return std::unexpected(attention("revert: not a diff pane"));
  const std::uint64_t line =
      caret.value <= focused_text.len_chars() ? hunk::diff_line_of(focused_text, caret) : 0;
  auto found = hunk::hunk_at(ops, focused, line);
  if (!found)
    return std::unexpected(
        attention("revert: the caret is not on a change (]c / [c to reach one)"));
  return Target{std::move(*found), line};
}

}  // namespace

namespace gdiff {

// Each text starts with "gdiff: ". unstage_hunk words an Untrusted failure itself, since it also
// has to carry the offer to trust the repository.
std::string status_message(const comparison::GdiffError& error) {
  return std::visit(
      Overloaded{
          [](const GdiffError::NoFilePath&) {
            return std::string("gdiff: buffer has no file path yet");
          },
          [](const GdiffError::NotInRepository&) {
            return std::string("gdiff: not inside a git repository");
          },
          [](const GdiffError::GitNotFound&) {
            return std::string("gdiff: `git` not found on PATH");
          },
          [](const GdiffError::Untracked& e) {
            return std::string(e.index ? "gdiff: file is not in the index (untracked)"
                                       : "gdiff: file has no committed version (untracked or newly "
                                         "added)");
          },
          [](const GdiffError::GitError& e) { return "gdiff: " + e.message; },
          [](const GdiffError::Untrusted& e) {
            return "gdiff: " + git_trust::refusal_text(e.named);
          },
      },
      error.value);
}

}  // namespace gdiff

namespace git {

// For "src/a.cpp" git is asked for ":src/a.cpp" in the index or "HEAD:src/a.cpp"; both forms count
// the path from the repository root, which is why locate runs first.
std::expected<std::string, comparison::GdiffError> show_at_revision(const std::string& path,
                                                                    bool from_index) {
  auto location = locate(path);
  if (!location) return std::unexpected(location.error());
  // No text conversion: the blob's own bytes.
  const std::string arguments[] = {"--no-textconv",
                                   (from_index ? ":" : "HEAD:") + location->relative};
  auto output = run_git(location->root, "show", arguments);
  if (!output) return std::unexpected(output.error());
  if (succeeded(*output)) return std::move(output->stdout_bytes);
  // "invalid object name" is what a branch without commits answers for HEAD.
  for (const char* untracked : {"does not exist", "exists on disk, but not", "bad revision",
                                "unknown revision", "invalid object name"}) {
    // Telling Untracked from other failures matters to unstage_hunk: it takes a file missing from
    // HEAD as an empty old side but stops on any other error.
    if (output->stderr_text.find(untracked) != std::string::npos)
      return std::unexpected(GdiffError{GdiffError::Untracked{from_index}});
  }
  return std::unexpected(GdiffError{GdiffError::GitError{one_line(output->stderr_text)}});
}

// After the trust check come three git steps: read the entry's mode, store the blob, point the
// entry at it. Only the last one changes the index, so a failure before it leaves the entry as it
// was.
std::expected<void, comparison::GdiffError> stage_blob(const std::string& path,
                                                       std::string_view content) {
  auto location = locate(path);
  if (!location) return std::unexpected(location.error());
  auto access = repository_access(location->root);
  if (!access) return std::unexpected(from_run_error(access.error()));
  // Asked before hash_object runs, so a refusal does not even leave a blob behind. An empty list
  // means that nothing stands in the way.
  if (auto named = access->refused(kWritingTheIndex); !named.empty())
    return std::unexpected(GdiffError{GdiffError::Untrusted{location->root, std::move(named)}});
  const std::string listing[] = {"--stage", "--", location->relative};
  auto listed = run_git(location->root, "ls-files", listing);
  if (!listed) return std::unexpected(listed.error());
  // "100644 <id> 0\t<path>": the first word is the mode the entry keeps.
  const std::string& words = listed->stdout_bytes;
  // ls-files prints nothing for a path without an entry, so empty output is the sign of an
  // untracked file; there is then no mode to carry over.
  const std::size_t first = words.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::unexpected(GdiffError{GdiffError::Untracked{true}});
  // Taking the mode from the entry keeps an executable file executable: "100755" goes back in as
  // "100755".
  const std::string mode = words.substr(first, words.find_first_of(" \t\r\n", first) - first);

  auto id = hash_object(location->root, content);
  if (!id) return std::unexpected(id.error());

  // Reads as "100644,<id>,src/a.cpp". The path comes last, so commas in a file name stay part of
  // it. Without --add, update-index refuses a path that has left the index in the meantime.
  const std::string update[] = {"--cacheinfo", mode + "," + *id + "," + location->relative};
  auto updated = run_git(location->root, "update-index", update);
  if (!updated) return std::unexpected(updated.error());
  if (!succeeded(*updated))
    return std::unexpected(GdiffError{GdiffError::GitError{one_line(updated->stderr_text)}});
  return {};
}

}  // namespace git

namespace hunk {

std::uint64_t diff_line_of(const vessmer_text::Rope& text, CharOffset offset) {
  return text.lfs_before(offset);
}

CharRange line_span(const vessmer_text::Rope& text, std::uint64_t first, std::uint64_t count) {
  const auto start_of = [&](std::uint64_t line) {
    if (line > text.len_lfs()) return text.end();
    return text.line_to_char(static_cast<std::size_t>(line), vessmer_text::LineBreaks::LfOnly);
  };
  const CharRange span{start_of(first), start_of(first + count)};
  ZQM_INVARIANT(span.start <= span.end, "span start precedes its end");
  return span;
}

ByteSplice splice(const diff::Hunk& hunk, std::string_view old_side, std::string_view new_side) {
  // Not const, as removing lines at the end of the file may move it back over the break before
  // them. Old "a", new "a\nb", hunk with old_start 1, old_len 0, new_start 1, new_len 1: start
  // goes from 2 to 1 and end is 3, which leaves "a" without a break.
  std::size_t start = line_start(new_side, hunk.new_start);
  const std::size_t end = line_start(new_side, hunk.new_start + hunk.new_len);
  const std::size_t old_start = line_start(old_side, hunk.old_start);
  const std::size_t old_end = line_start(old_side, hunk.old_start + hunk.old_len);
  ZQM_INVARIANT(start <= end && old_start <= old_end, "span start precedes its end");
  // Empty when the hunk only added lines, so the splice then just removes. With new_len 0 start
  // equals end, and the splice just inserts.
  std::string text(old_side.substr(old_start, old_end - old_start));
  if (!text.empty() && start == new_side.size() && !ends_with_break(new_side) &&
      !new_side.empty()) {
    // Lines restored after an unterminated last line: that line ends as the old side's did.
    text.insert(0, old_start > 0 ? break_before(old_side, old_start) : std::string_view("\n"));
  } else if (text.empty() && end == new_side.size() && start > 0 && old_start == old_side.size() &&
             !old_side.empty() && !ends_with_break(old_side)) {
    // Lines removed from the end of a file whose old last line had no break: drop it again.
    start -= break_before(new_side, start).size();
  }
  return ByteSplice{start, end, std::move(text)};
}

std::string spliced(const diff::Hunk& hunk, std::string_view old_side, std::string_view new_side) {
  const ByteSplice s = splice(hunk, old_side, new_side);
  std::string out;
  // Both offsets come from line_start on new_side and start <= end, so the subtraction cannot
  // wrap.
  out.reserve(new_side.size() - (s.end - s.start) + s.text.size());
  out.append(new_side.substr(0, s.start)).append(s.text).append(new_side.substr(s.end));
  return out;
}

// splice counts bytes while the editor replaces characters, so both ends are converted, and
// through new_text, the text they were measured in.
Replacement replacement(const diff::Hunk& hunk, const vessmer_text::Rope& old_text,
                        const vessmer_text::Rope& new_text) {
  const std::string old_side = old_text.to_string();
  const std::string new_side = new_text.to_string();
  ByteSplice s = splice(hunk, old_side, new_side);
  return Replacement{{new_text.byte_to_char(vessmer_text::ByteOffset{s.start}),
                      new_text.byte_to_char(vessmer_text::ByteOffset{s.end})},
                     std::move(s.text)};
}

std::string replaced_text(const diff::Hunk& hunk, const vessmer_text::Rope& old_text,
                          const vessmer_text::Rope& new_text) {
  return spliced(hunk, old_text.to_string(), new_text.to_string());
}

std::optional<diff::Hunk> hunk_at(std::span<const diff::DiffOp> ops, comparison::DiffSide side,
                                  std::uint64_t line) {
  // Context 0 keeps unchanged lines out of the hunks, so a caret on one of those finds no hunk by
  // mistake.
  for (diff::Hunk& h : diff::hunks(ops, 0)) {
    // Any side but Old is read as New; target_hunk turns None away before it calls this.
    const bool old_side = side == comparison::DiffSide::Old;
    const std::uint64_t start = old_side ? h.old_start : h.new_start;
    const std::uint64_t len = old_side ? h.old_len : h.new_len;
    if (len == 0 ? line == start : start <= line && line - start < len) return std::move(h);
  }
  return std::nullopt;
}

std::expected<RevertPlan, comparison::StatusText> plan_revert(std::span<const diff::DiffOp> ops,
                                                              comparison::DiffSide focused,
                                                              SideText old_side, SideText new_side,
                                                              CharOffset caret) {
  // The caret is an offset into the focused side, so that side's text has to turn it into a line;
  // the other text would give a wrong one.
  auto target = target_hunk(
      ops, focused, focused == comparison::DiffSide::Old ? old_side.text : new_side.text, caret);
  if (!target) return std::unexpected(target.error());
  Replacement r = replacement(target->hunk, old_side.text, new_side.text);
  // Only the new side's encoding counts, as its document takes in the restored lines.
  if (new_side.encoding == vessmer_text::TextEncoding::Latin1) {
    // The buffer could never be saved again: refuse now rather than at the save.
    const std::u32string chars = diff::decode_chars(r.text);
    // Latin-1 ends at U+00FF: U+00E9 passes, U+20AC is refused.
    const auto wide = std::find_if(chars.begin(), chars.end(), [](char32_t c) { return c > 0xFF; });
    if (wide != chars.end()) {
      // At most "U+", eight hex digits and the terminator, 11 bytes.
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*wide));
      return std::unexpected(attention(std::string("revert: the restored lines hold ") + code +
                                       ", which this Latin-1 file cannot hold"));
    }
  }
  // The longer side is reported, so the count is not 0 for a pure removal or addition: 3 old lines
  // against 0 new ones read as "3 lines".
  const std::uint64_t n = std::max(target->hunk.old_len, target->hunk.new_len);
  return RevertPlan{std::move(r),
                    {"reverted " + count_text(n) + " at " + std::to_string(target->caret_line + 1) +
                         " (undo to keep them)",
                     StatusTone::Plain}};
}

std::expected<UnstageDone, comparison::StatusText> unstage_hunk(
    const std::string& path, std::span<const diff::DiffOp> ops, comparison::DiffSide focused,
    const vessmer_text::Rope& head_text, const vessmer_text::Rope& index_text, CharOffset caret) {
  auto target = target_hunk(ops, focused,
                            focused == comparison::DiffSide::Old ? head_text : index_text, caret);
  if (!target) return std::unexpected(target.error());

  // The raw bytes are needed because the entry has to keep its line endings and encoding, which
  // the decoded text on show no longer spells out.
  auto index_bytes = git::show_at_revision(path, true);
  if (!index_bytes) return std::unexpected(danger(index_bytes.error()));
  // The hunk's line numbers were made from the texts on show. Once the index has moved on they
  // could point at other lines, and the splice would overwrite the wrong ones.
  if (vessmer_text::codec::decode_text(*index_bytes).text != index_text.to_string())
    return std::unexpected(
        attention("revert: the index changed since this diff opened — reopen :gdiff staged"));
  // The restored lines are copied from HEAD's own bytes, so they must still be what the pair
  // shows; a file that HEAD does not hold has no lines to restore from.
  auto head_bytes = git::show_at_revision(path, false);
  if (!head_bytes) {
    // A newly added file is expected here. Undoing a hunk that spans all of it stages an empty
    // file; the entry itself stays.
    if (head_bytes.error() != GdiffError{GdiffError::Untracked{false}})
      return std::unexpected(danger(head_bytes.error()));
    head_bytes = std::string();
  }
  if (vessmer_text::codec::decode_text(*head_bytes).text != head_text.to_string())
    return std::unexpected(
        attention("revert: HEAD changed since this diff opened — reopen :gdiff staged"));

  // Restored lines come with HEAD's bytes and the rest with the index's, so lines outside the hunk
  // keep their bytes, apart from a break at the end of the file that splice may add or drop.
  std::string staged = spliced(target->hunk, *head_bytes, *index_bytes);
  if (auto written = git::stage_blob(path, staged); !written) {
    // Handled apart from other errors because danger() would keep just the text, while the host
    // needs the root and the named programs to offer trust.
    if (const auto* untrusted = std::get_if<GdiffError::Untrusted>(&written.error().value)) {
      return std::unexpected(StatusText{"revert: " + git_trust::refusal_text(untrusted->named),
                                        StatusTone::Attention,
                                        comparison::TrustAsk{untrusted->root, untrusted->named}});
    }
    return std::unexpected(danger(written.error()));
  }

  const CharOffset span_start = replacement(target->hunk, head_text, index_text).span.start;
  vessmer_text::DecodedText snapshot = vessmer_text::codec::decode_text(staged);
  const std::uint64_t n = std::max(target->hunk.old_len, target->hunk.new_len);
  // The span was measured in the text shown before the write, the caret goes into the new
  // snapshot; the smaller of the two keeps it within that text.
  const CharOffset caret_after = std::min(span_start, char_end(snapshot.text));
  // `staged` and `snapshot` are moved from here, so whatever reads them has to be worked out
  // above.
  return UnstageDone{std::move(staged),
                     std::move(snapshot),
                     caret_after,
                     {"unstaged " + count_text(n) + " at " + std::to_string(target->caret_line + 1),
                      StatusTone::Plain}};
}

}  // namespace hunk
