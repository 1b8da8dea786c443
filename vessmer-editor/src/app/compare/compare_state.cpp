/*
 * Holds the state logic behind a workspace comparison: taking in scan results, keeping a file
 * selected, turning errors and baselines into text, and filtering and choosing references in the
 * picker. A scan result enters through apply_scan, which replaces the list, carries the selection
 * over and rebuilds the sidebar rows and label. The selection is stored as a path and looked up
 * again in the current list, so it can outlive a rescan that moves its row. The picker works the
 * other way: its highlight is an index into the list that matches() recomputes from the input, so
 * a change of input or references has to reset the index and refresh the suggestions.
 */
#include "vessmer-editor/src/app/compare/compare_state.hpp"

#include <algorithm>
#include <variant>

#include "platform/src/ascii_case.hpp"
#include "platform/src/quoted.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/text.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace comparison {

namespace {

// Two paths are the same when neither sorts before the other, so equality here always agrees with
// the component order that apply_scan uses to find a neighbour.
bool same_path(std::string_view a, std::string_view b) {
  return !text::component_less(a, b) && !text::component_less(b, a);
}

// Looks the stored path up in the current list on each call. Gives nothing both when no file is
// selected and when the selected path is not in the list.
std::optional<std::size_t> selected_index(const editor_app::Comparison& state) {
  if (!state.selected) return std::nullopt;
  for (std::size_t i = 0; i < state.changes.size(); ++i) {
    if (same_path(change_path(state.changes[i]), *state.selected)) return i;
  }
  return std::nullopt;
}

// The sidebar's rows follow the list.
void refresh_rows(editor_app::Comparison& state) {
  state.rows.clear();
  for (const auto& change : state.changes) {
    state.rows.emplace_back(wire_path::display(change.path), change_path(change));
  }
  // The label is rebuilt together with the rows, so one call after a scan brings both into line
  // with the state.
  state.baseline_label = baseline::reference_label(state.baseline);
}

}  // namespace

std::string change_path(const fs_agent::ChangedFile& change) {
  return wire_path::into_path(change.path);
}

// Takes in a finished scan and returns whether it was accepted; a refused result leaves the state
// untouched. Once accepted, a file is selected exactly when the list is not empty.
bool apply_scan(editor_app::Comparison& state, const fs_agent::ScanResult& result,
                std::uint64_t generation) {
  // A result counts only if it belongs to the current generation and was made against the current
  // baseline commit. Otherwise a slow, older scan could overwrite the list of a newer one.
  if (generation != state.generation || result.baseline.commit != state.baseline.commit) {
    return false;
  }
  // Copied before the reset below, because the old path is still needed to find its place in the
  // new list.
  const std::optional<std::string> previous = state.selected;
  state.changes = result.changes;
  state.notes = result.notes;
  state.selected.reset();
  if (previous) {
    const auto kept = std::find_if(state.changes.begin(), state.changes.end(), [&](const auto& c) {
      return same_path(change_path(c), *previous);
    });
    if (kept != state.changes.end()) {
      // Takes the path as the new list gives it, which may be spelled differently from the old one
      // while comparing equal.
      state.selected = change_path(*kept);
    } else {
      // The selected file is no longer listed, so the selection goes to the first entry that sorts
      // after it, and to the last entry if none does. With a, b, c listed and b selected, a new
      // list of a, c selects c; had c been selected and a, b come back, b is selected.
      const auto after = std::find_if(
          state.changes.begin(), state.changes.end(),
          [&](const auto& c) { return text::component_less(*previous, change_path(c)); });
      if (after != state.changes.end()) {
        state.selected = change_path(*after);
      } else if (!state.changes.empty()) {
        state.selected = change_path(state.changes.back());
      }
    }
  } else if (!state.changes.empty()) {
    state.selected = change_path(state.changes.front());
  }
  refresh_rows(state);
  return true;
}

// Selects the listed file with this path and stores the list's own spelling of it. An unlisted
// path returns false and keeps the earlier selection.
bool select_path(editor_app::Comparison& state, std::string_view path) {
  for (const auto& change : state.changes) {
    if (same_path(change_path(change), path)) {
      state.selected = change_path(change);
      return true;
    }
  }
  return false;
}

// Moves the selection by `step` rows, stopping at either end, and returns whether the row changed.
// Without a current selection it counts from the first row.
bool step_selection(editor_app::Comparison& state, std::int64_t step) {
  if (state.changes.empty()) return false;
  const std::size_t current = selected_index(state).value_or(0);
  const auto last = static_cast<std::int64_t>(state.changes.size() - 1);
  // The inner clamp bounds the step before the addition, so a huge step cannot overflow; the outer
  // one bounds the row. With five files, row 3 and a step of 10, the step becomes 4, the sum 7 and
  // the row 4.
  const std::int64_t wanted =
      std::clamp(static_cast<std::int64_t>(current) + std::clamp<std::int64_t>(step, -last, last),
                 std::int64_t{0}, last);
  const auto next = static_cast<std::size_t>(wanted);
  state.selected = change_path(state.changes[next]);
  return next != current;
}

std::optional<CommitId> parse_object_id(std::string_view text) {
  return CommitId::parse(text);
}

ComparisonError merge_base_unreadable(std::string_view printed) {
  return {ComparisonError::GitOutputUnreadable{"merge-base",
                                               "not an object id: " + std::string(printed)}};
}

namespace {

std::string path_value(const fs_agent::WirePath& path) {
  return platform::quoted(wire_path::display(path));
}

std::string commit_value(std::string_view id) {
  return "CommitId(" + platform::quoted(id) + ")";
}

// Renders an optional as Some(...) or None, with `show` formatting the value inside.
template <class T, class Show>
std::string optional_value(const std::optional<T>& value, Show show) {
  return value ? "Some(" + show(*value) + ")" : "None";
}

// A variant name with its named fields in display order. text() joins them as "Name { a: 1, b: 2
// }", or gives the bare name when there are no fields.
struct Fields {
  std::string name;
  std::vector<std::pair<const char*, std::string>> fields;

  std::string text() const {
    if (fields.empty()) return name;
    std::string out = name + " { ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ", ";
      out += fields[i].first;
      out += ": ";
      out += fields[i].second;
    }
    return out + " }";
  }
};

// Merges several lambdas into one visitor whose overloads are picked by argument type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// Formats an error as its variant name and fields; a GitFailed with status 128 contains "status:
// Some(128)", and one without a status "status: None". The visitor has no catch-all, so a new
// error alternative does not compile until it gets a case here.
std::string debug_text(const fs_agent::ComparisonError& error) {
  using E = fs_agent::ComparisonError;
  const auto list = [](const std::vector<std::string>& items, auto show) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
      out += std::string(i ? ", " : "") + show(items[i]);
    return out + "]";
  };
  const auto status = [](std::int32_t s) { return std::to_string(s); };
  const Fields fields = std::visit(
      Overloaded{
          [](const E::GitUnavailable& e) {
            return Fields{"GitUnavailable", {{"message", platform::quoted(e.message)}}};
          },
          [&](const E::GitFailed& e) {
            return Fields{"GitFailed",
                          {{"operation", platform::quoted(e.operation)},
                           {"status", optional_value(e.status, status)},
                           {"message", platform::quoted(e.message)}}};
          },
          [](const E::GitOutputUnreadable& e) {
            return Fields{"GitOutputUnreadable",
                          {{"operation", platform::quoted(e.operation)},
                           {"detail", platform::quoted(e.detail)}}};
          },
          [](const E::PathNotRepresentable& e) {
            // The bytes of such a path need not be valid UTF-8, so they are converted lossily
            // before quoting.
            return Fields{"PathNotRepresentable",
                          {{"operation", platform::quoted(e.operation)},
                           {"bytes", platform::quoted(platform::utf8::lossy(e.bytes))}}};
          },
          [](const E::NotARepository& e) {
            return Fields{"NotARepository", {{"path", path_value(e.path)}}};
          },
          [](const E::BareRepository& e) {
            return Fields{"BareRepository", {{"path", path_value(e.path)}}};
          },
          [](const E::ReferenceRejected& e) {
            return Fields{"ReferenceRejected",
                          {{"reference", platform::quoted(e.reference)},
                           {"reason", platform::quoted(e.reason)}}};
          },
          [](const E::ReferenceUnknown& e) {
            return Fields{"ReferenceUnknown", {{"reference", platform::quoted(e.reference)}}};
          },
          [&](const E::ReferenceAmbiguous& e) {
            return Fields{
                "ReferenceAmbiguous",
                {{"reference", platform::quoted(e.reference)},
                 {"matches", list(e.matches, [](const auto& m) { return platform::quoted(m); })}}};
          },
          [](const E::ReferenceNotACommit& e) {
            return Fields{"ReferenceNotACommit",
                          {{"reference", platform::quoted(e.reference)},
                           {"object_type", platform::quoted(e.object_type)}}};
          },
          [](const E::HeadUnborn& e) {
            return Fields{"HeadUnborn", {{"path", path_value(e.path)}}};
          },
          [](const E::NoMergeBase& e) {
            return Fields{"NoMergeBase",
                          {{"selected", commit_value(e.selected)}, {"head", commit_value(e.head)}}};
          },
          [&](const E::MultipleMergeBases& e) {
            return Fields{
                "MultipleMergeBases",
                {{"selected", commit_value(e.selected)},
                 {"head", commit_value(e.head)},
                 {"bases", list(e.bases, [](const auto& b) { return commit_value(b); })}}};
          },
          [](const E::BaselineCommitGone& e) {
            return Fields{"BaselineCommitGone", {{"commit", commit_value(e.commit)}}};
          },
          [](const E::Io& e) {
            return Fields{"Io",
                          {{"operation", platform::quoted(e.operation)},
                           {"path", optional_value(e.path, path_value)},
                           {"message", platform::quoted(e.message)}}};
          },
      },
      error.value);
  return fields.text();
}

}  // namespace comparison

namespace baseline {

std::string short_commit(std::string_view id) {
  return std::string(id.substr(0, std::min<std::size_t>(9, id.size())));
}

// Names the baseline for display. For refs/heads/main with selected and baseline commit equal, the
// label is "main (", nine digits of the id, then ") ↔ now". When the two differ, the baseline
// commit is added after "since". A revision that does not start with refs/ is shown as it stands.
std::string reference_label(const fs_agent::Baseline& baseline) {
  std::string base = baseline.revision;
  if (base.starts_with("refs/")) base = base.substr(base.rfind('/') + 1);
  std::string label = base + " (" + short_commit(baseline.selected);
  if (baseline.commit == baseline.selected) return label + ") ↔ now";
  return label + ") ↔ now, since " + short_commit(baseline.commit);
}

}  // namespace baseline

namespace reference_picker {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = platform::ascii_lower(c);
  }
  return out;
}

// The view lists the matches by full name, so that a click names exactly one reference.
void refresh(ReferencePicker& picker) {
  picker.suggestions.clear();
  for (const auto* reference : matches(picker)) picker.suggestions.push_back(reference->full_name);
}

// Run after each edit of the input: the old index would point at some other reference in the newly
// filtered list.
void select_first(ReferencePicker& picker) {
  picker.highlighted = 0;
  refresh(picker);
}

}  // namespace

// Lists the references whose name contains the trimmed input, ignoring ASCII case; an empty query
// matches every branch. The pointers lead into picker.references, so they must not be kept after
// it is replaced. Before the references are loaded the result is empty.
std::vector<const fs_agent::GitReference*> matches(const ReferencePicker& picker) {
  std::vector<const fs_agent::GitReference*> out;
  if (!picker.references) return out;
  const std::string query = ascii_lower(comparison::text::trim(picker.input));
  // One pass per kind puts local branches ahead of remote ones and leaves out references of any
  // other kind.
  for (const auto kind : {fs_agent::RefKind::Branch, fs_agent::RefKind::RemoteBranch}) {
    for (const auto& reference : picker.references->references) {
      if (reference.kind != kind) continue;
      if (query.empty() || ascii_lower(reference.name).find(query) != std::string::npos) {
        out.push_back(&reference);
      }
    }
  }
  return out;
}

void push_char(ReferencePicker& picker, char32_t character) {
  // A surrogate or a value past U+10FFFF is no character.
  if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) return;
  platform::utf8::append(picker.input, character);
  select_first(picker);
}

void pop_char(ReferencePicker& picker) {
  if (picker.input.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to remove a whole character. For "é",
  // bytes C3 A9, the cut moves from 1 to 0 and both bytes go.
  std::size_t cut = picker.input.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(picker.input[cut]) & 0xC0) == 0x80) --cut;
  picker.input.erase(cut);
  select_first(picker);
}

void move_selection(ReferencePicker& picker, std::int64_t step) {
  const std::size_t count = matches(picker).size();
  if (count == 0) {
    picker.highlighted = 0;
    return;
  }
  const auto last = static_cast<std::int64_t>(count - 1);
  // The highlight is first brought into range, then the step is limited to the room left on each
  // side, so the sum neither overflows nor leaves the list.
  const auto current = static_cast<std::int64_t>(std::min(picker.highlighted, count - 1));
  picker.highlighted =
      static_cast<std::size_t>(current + std::clamp<std::int64_t>(step, -current, last - current));
}

// Highlights the match with this full name; a name outside the current matches changes nothing.
void select_name(ReferencePicker& picker, std::string_view full_name) {
  const auto found = matches(picker);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i]->full_name == full_name) {
      picker.highlighted = i;
      return;
    }
  }
}

// Installs the loaded references and highlights the main branch. Text typed before they arrived
// still filters the list, and if it hides the main branch the first match stays highlighted. A
// local branch of that name wins over a remote one, since it comes first.
void load(ReferencePicker& picker, fs_agent::CompareAnswer::References references) {
  picker.references = std::move(references);
  picker.highlighted = 0;
  if (const auto& main = picker.references->main_branch) {
    const auto found = matches(picker);
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i]->name == *main) {
        picker.highlighted = i;
        break;
      }
    }
  }
  refresh(picker);
}

// The highlighted match takes precedence over the typed text. The trimmed input is used only when
// the highlight points at no match, which allows a tag or revision that is not listed, or a choice
// made before the references load. Blank input with no match gives nothing.
std::optional<std::string> choice(const ReferencePicker& picker) {
  const auto found = matches(picker);
  if (picker.highlighted < found.size()) return found[picker.highlighted]->full_name;
  const std::string_view typed = comparison::text::trim(picker.input);
  if (typed.empty()) return std::nullopt;
  return std::string(typed);
}

}  // namespace reference_picker
