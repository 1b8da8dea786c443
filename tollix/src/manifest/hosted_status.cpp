/*
 * Turns a status record into text: one line saying which manifest is in force and why, then one
 * line for each pin note. status_text is the way in; it takes the first line from status_line,
 * which passes the reason for an unused network copy to note_text, and the rest from pin_line. The
 * functions read only their arguments and share no state.
 */
#include "tollix/src/manifest/hosted_status.hpp"

#include "zqm-core/src/json/writer.hpp"

namespace manifest::hosted {
namespace {

// Joins one lambda per alternative into a single visitor. A new kind of note without a lambda of
// its own then fails to compile instead of going without a text.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string json_quoted(std::string_view word) {
  std::string out;
  zqm::json::append_string(out, word);
  return out;
}

std::string pin_line(const PinNote& note) {
  return std::visit(
      Overloaded{
          [](const pin_note::Applied& n) {
            return "  hosted pin: " + n.label + " " + n.old_version + " → " + n.new_version;
          },
          [](const pin_note::Refused& n) {
            return "  refused: " + n.label + " " + n.hosted_version +
                   " would downgrade the embedded " + n.embedded_version;
          },
          [](const pin_note::BuiltFromSource& n) {
            return "  ignored: " + n.label + " is built from source, so its pin stays embedded";
          },
          [](const pin_note::UnknownTool& n) {
            return "  ignored: " + n.adapter_id + "." + n.field_key +
                   " is not a tool this Tollix knows";
          },
          [](const pin_note::UnknownArchive& n) {
            return "  ignored: " + n.label + " as " + json_quoted(n.archive) +
                   ", which this Tollix cannot unpack";
          },
      },
      note);
}

}  // namespace

std::string note_text(const ManifestNote& note) {
  return std::visit(
      Overloaded{
          [](const note::Unreachable& n) { return "unreachable (" + n.text + ")"; },
          [](const note::BadSignature& n) { return "bad signature (" + n.text + ")"; },
          [](const note::Malformed& n) { return "signed but malformed (" + n.text + ")"; },
          [](const note::Older& n) {
            return "it offered #" + std::to_string(n.offered) + ", older than the verified #" +
                   std::to_string(n.verified) + " already on this PC";
          },
      },
      note);
}

std::string status_line(const ManifestStatus& status) {
  std::string line = "Tool manifest: ";
  // The presence of published decides, not the sequence, which is 0 by default.
  if (!status.published) {
    line += "embedded in this Tollix";
  } else {
    line += "hosted #" + std::to_string(status.sequence) + ", published " + *status.published;
    line += status.source == ManifestSource::Fetched ? " — fetched" : " — this PC's verified copy";
  }
  if (status.note) line += "; the network copy was not used: " + note_text(*status.note);
  // Independent of the note above. Sequence 7 from the saved copy with newer_saved 8 gives "hosted
  // #7, ... — this PC's verified copy; a newer #8 is saved and applies at the next start".
  if (status.newer_saved)
    line += "; a newer #" + std::to_string(*status.newer_saved) +
            " is saved and applies at the next start";
  return line;
}

}  // namespace manifest::hosted

namespace manifest {

std::string status_text(const ManifestStatus& status) {
  std::string text = hosted::status_line(status) + "\n";
  for (const hosted::PinNote& note : status.pin_notes) text += hosted::pin_line(note) + "\n";
  return text;
}

}  // namespace manifest
