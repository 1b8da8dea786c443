/*
 * Turns the text of the command line into a command by scanning a table, then either carries it
 * out or returns it to the caller. Parsing depends on the text alone, while running also looks at
 * the document, because a byte view refuses the commands that would write, diff, preview or change
 * it. Substitution and renumbering are passed on to their own functions with the argument that
 * parsing kept.
 */
#include "vessmer-editor/src/vim/ex.hpp"

#include <array>

#include "vessmer-editor/src/vim/basic_numbers.hpp"
#include "vessmer-editor/src/vim/marks.hpp"

namespace vim {

namespace {

// The first matching entry wins. "w" stands twice because the form tells them apart: "w" alone
// writes, "w notes.txt" writes to a path.
constexpr std::array kTable{
    ExEntry{"q", ExForm::Exact, ExKind::Quit},
    ExEntry{"q!", ExForm::Exact, ExKind::QuitForce},
    ExEntry{"sp", ExForm::Exact, ExKind::Split},
    ExEntry{"split", ExForm::Exact, ExKind::Split},
    ExEntry{"vs", ExForm::Exact, ExKind::VerticalSplit},
    ExEntry{"vsp", ExForm::Exact, ExKind::VerticalSplit},
    ExEntry{"vsplit", ExForm::Exact, ExKind::VerticalSplit},
    ExEntry{"tabc", ExForm::Exact, ExKind::TabClose},
    ExEntry{"tabe", ExForm::WithPath, ExKind::TabEdit},
    ExEntry{"gdiff", ExForm::Exact, ExKind::GitDiff},
    ExEntry{"gdiff staged", ExForm::Exact, ExKind::GitDiffStaged},
    ExEntry{"gdiff unstaged", ExForm::Exact, ExKind::GitDiffUnstaged},
    ExEntry{"preview", ExForm::Exact, ExKind::Preview},
    ExEntry{"mdpreview", ExForm::Exact, ExKind::Preview},
    ExEntry{"compare", ExForm::Exact, ExKind::Compare},
    ExEntry{"renum", ExForm::Prefix, ExKind::Renumber},
    ExEntry{"e", ExForm::WithPath, ExKind::Edit},
    ExEntry{"w", ExForm::Exact, ExKind::Write},
    ExEntry{"wq", ExForm::Exact, ExKind::WriteQuit},
    ExEntry{"w", ExForm::WithPath, ExKind::WriteAs},
    ExEntry{"'<,'>s/", ExForm::Prefix, ExKind::SubstituteVisual},
    ExEntry{"%s/", ExForm::Prefix, ExKind::SubstituteAll},
    ExEntry{"s/", ExForm::Prefix, ExKind::Substitute},
    ExEntry{"noh", ExForm::Exact, ExKind::NoHighlight},
    ExEntry{"nohlsearch", ExForm::Exact, ExKind::NoHighlight},
};

}  // namespace

// Carriage return does not count as blank, unlike with std::isspace.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters and lives no longer than they do.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::span<const ExEntry> ex_table() {
  return kTable;
}

std::optional<ExCommand> parse_ex(std::string_view text) {
  text = trim(text);
  for (const ExEntry& entry : kTable) {
    switch (entry.form) {
      case ExForm::Exact:
        if (text == entry.name) return ExCommand{entry.kind, {}};
        break;
      case ExForm::WithPath:
        // The text is already trimmed, so a character after the space means the path cannot be
        // blank: "e  a.txt" gives "a.txt", while "e " has become "e" and matches nothing.
        if (text.size() > entry.name.size() + 1 && text.starts_with(entry.name) &&
            text[entry.name.size()] == ' ')
          return ExCommand{entry.kind, std::string(trim(text.substr(entry.name.size() + 1)))};
        break;
      case ExForm::Prefix:
        // The substitution names all end in "s/", so cutting the name's length less 2 leaves that
        // part: "%s/a/b/" loses 1 character and becomes "s/a/b/".
        if (!text.starts_with(entry.name)) break;
        if (entry.kind == ExKind::Renumber) return ExCommand{entry.kind, std::string(text)};
        // The substitution keeps its text from "s/" on.
        return ExCommand{entry.kind, std::string(text.substr(entry.name.size() - 2))};
    }
  }
  return std::nullopt;
}

// An empty result covers unknown text, a refused command and one finished here; the caller cannot
// tell them apart.
std::optional<ExCommand> run_ex(const editor_app::EditContext& context, std::string_view text) {
  auto command = parse_ex(text);
  if (!command) return std::nullopt;
  const bool bytes = context.document.is_bytes();
  switch (command->kind) {
    case ExKind::Write:
    case ExKind::WriteQuit:
    case ExKind::WriteAs:
      if (bytes) {
        context.say("Byte view is read-only", editor_app::kToneAttention);
        return std::nullopt;
      }
      return command;
    case ExKind::GitDiff:
    case ExKind::GitDiffStaged:
    case ExKind::GitDiffUnstaged:
    case ExKind::Preview:
      if (bytes) return std::nullopt;
      return command;
    case ExKind::Renumber: {
      if (bytes) return std::nullopt;
      // Parsing gives either a message to show or the start and step; renumber may then report a
      // status of its own.
      const auto parsed = parse_renumber(command->argument);
      if (const auto* message = std::get_if<renumber_command::Message>(&parsed)) {
        context.say(message->text, editor_app::kToneFailure);
      } else if (const auto* arguments = std::get_if<renumber_command::Arguments>(&parsed)) {
        if (auto status = renumber(context.document, arguments->start, arguments->step))
          context.say(status->text, status->tone);
      }
      return std::nullopt;
    }
    case ExKind::SubstituteVisual:
    case ExKind::SubstituteAll:
    case ExKind::Substitute:
      if (bytes) return std::nullopt;
      // The last argument leaves the choice of replacing every match on a line to the "g" flag in
      // the command itself.
      substitute(context, command->argument,
                 command->kind == ExKind::Substitute      ? LineScope::CaretLine
                 : command->kind == ExKind::SubstituteAll ? LineScope::Document
                                                          : LineScope::VisualLines,
                 false);
      return std::nullopt;
    case ExKind::NoHighlight:
      context.editor.highlight_document.reset();
      return std::nullopt;
    default:
      return command;
  }
}

}  // namespace vim
