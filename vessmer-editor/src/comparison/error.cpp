/*
 * Turns each comparison failure into the one line a user reads, and recognises git object ids on
 * the way. A ComparisonError holds one of a fixed set of alternatives, and display() picks the
 * sentence by visiting that variant. Ids pass through CommitId::parse, which accepts only
 * full-length hexadecimal text, and are cut to their short form when a message shows them.
 */
#include "vessmer-editor/src/comparison/error.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

namespace comparison {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string grave(std::string_view text) {
  return "`" + std::string(text) + "`";
}

// The using declaration brings every lambda's call operator into one overload set; without it,
// calls through several bases would be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

bool is_object_id(std::string_view text) {
  // Only full ids pass: an abbreviated one, such as 9 digits, is refused before its characters are
  // looked at.
  if (text.size() != 40 && text.size() != 64) return false;
  for (const char c : text) {
    if (!is_hex(c)) return false;
  }
  return true;
}

std::optional<CommitId> CommitId::parse(std::string_view text) {
  // A name before :: is looked up only as a namespace or type, so text::trim is found although the
  // parameter is also called text.
  const std::string_view trimmed = text::trim(text);
  if (!is_object_id(trimmed)) return std::nullopt;
  return CommitId{std::string(trimmed)};
}

// The view points into this CommitId's own string, so it must not outlive or survive a change to
// it.
std::string_view CommitId::short_form() const {
  return std::string_view(text).substr(0, std::min<std::size_t>(text.size(), 9));
}

std::string ComparisonError::display() const {
  using E = ComparisonError;
  // There is no catch-all lambda, so an alternative added to the variant without a sentence here
  // fails to compile. Each lambda must also return std::string, as std::visit needs one common
  // return type.
  return std::visit(
      Overloaded{
          [](const E::GitUnavailable& e) { return "`git` could not be run: " + e.message; },
          [](const E::GitFailed& e) {
            // An empty status means that no exit code was obtained; a run past its time limit
            // arrives this way too and reads "git diff was terminated: no answer within 120
            // seconds".
            if (e.status) {
              return "git " + e.operation + " failed (exit " + std::to_string(*e.status) +
                     "): " + e.message;
            }
            return "git " + e.operation + " was terminated: " + e.message;
          },
          [](const E::GitOutputUnreadable& e) {
            return "git " + e.operation + " produced unreadable output: " + e.detail;
          },
          [](const E::PathNotRepresentable& e) {
            // The bytes are not valid UTF-8, so the message gives only their count; the error
            // value still holds them.
            return "git " + e.operation + " named a path this platform cannot represent (" +
                   std::to_string(e.bytes.size()) + " bytes)";
          },
          [](const E::NotARepository& e) {
            return platform::utf8::lossy(e.path) + " is not inside a git repository";
          },
          [](const E::BareRepository& e) {
            return platform::utf8::lossy(e.path) +
                   " is a bare repository and has no working tree to compare";
          },
          [](const E::ReferenceRejected& e) {
            return "cannot use " + grave(e.reference) + " as a revision: " + e.reason;
          },
          [](const E::ReferenceUnknown& e) {
            return "no revision named " + grave(e.reference) + " in this repository";
          },
          [](const E::ReferenceAmbiguous& e) {
            std::string out = grave(e.reference) + " is ambiguous: it names ";
            for (std::size_t i = 0; i < e.matches.size(); ++i) {
              if (i > 0) out += " and ";
              out += e.matches[i];
            }
            return out;
          },
          [](const E::ReferenceNotACommit& e) {
            return grave(e.reference) + " is a " + e.object_type + ", not a commit";
          },
          [](const E::HeadUnborn& e) {
            return platform::utf8::lossy(e.path) +
                   " has no commits yet, so there is no common ancestor to compare from";
          },
          [](const E::NoMergeBase& e) {
            return std::string(e.selected.short_form()) + " and HEAD (" +
                   std::string(e.head.short_form()) + ") share no common ancestor";
          },
          [](const E::MultipleMergeBases& e) {
            // Only the bases are printed, in stored order; selected and head stay in the value for
            // callers.
            std::string out = "several equally close common ancestors: ";
            for (std::size_t i = 0; i < e.bases.size(); ++i) {
              if (i > 0) out += ", ";
              out += e.bases[i].short_form();
            }
            return out;
          },
          [](const E::BaselineCommitGone& e) {
            return "the compared commit " + std::string(e.commit.short_form()) +
                   " is no longer in this repository";
          },
          [](const E::Io& e) {
            if (e.path)
              return e.operation + " " + platform::utf8::lossy(*e.path) + ": " + e.message;
            return e.operation + ": " + e.message;
          },
      },
      value);
}

// Reads, once displayed, as "git rev-parse HEAD produced unreadable output: not an object id: "
// followed by the quoted text.
ComparisonError head_id_unreadable(std::string_view text) {
  return {ComparisonError::GitOutputUnreadable{"rev-parse HEAD",
                                               "not an object id: " + text::quoted(text)}};
}

ComparisonError reference_id_unreadable(std::string_view text) {
  return {ComparisonError::GitOutputUnreadable{"for-each-ref",
                                               "not an object id: " + text::quoted(text)}};
}

}  // namespace comparison
