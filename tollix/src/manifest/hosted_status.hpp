// Which tool pins are in force and why: the notes on the hosted manifest and on each of its
// entries, the status record the fetch answers with, and their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/manifest/manifest_records.hpp"

namespace manifest::hosted {

namespace note {
// The fetch itself failed.
struct Unreachable {
  std::string text;
  friend bool operator==(const Unreachable&, const Unreachable&) = default;
};
// The signature did not verify, or the key or the signature was unusable.
struct BadSignature {
  std::string text;
  friend bool operator==(const BadSignature&, const BadSignature&) = default;
};
// The signature verified but the document is not an acceptable manifest.
struct Malformed {
  std::string text;
  friend bool operator==(const Malformed&, const Malformed&) = default;
};
// The network copy verified but is older than this computer's verified copy.
struct Older {
  std::uint64_t offered = 0;
  std::uint64_t verified = 0;
  friend bool operator==(const Older&, const Older&) = default;
};
}  // namespace note

// Why the network copy was not used.
using ManifestNote =
    std::variant<note::Unreachable, note::BadSignature, note::Malformed, note::Older>;
// Why a document was not accepted.
using Rejection = std::variant<note::BadSignature, note::Malformed>;

namespace pin_note {
struct Applied {
  std::string label;
  std::string old_version;
  std::string new_version;
  friend bool operator==(const Applied&, const Applied&) = default;
};
struct Refused {
  std::string label;
  std::string embedded_version;
  std::string hosted_version;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct BuiltFromSource {
  std::string label;
  friend bool operator==(const BuiltFromSource&, const BuiltFromSource&) = default;
};
struct UnknownTool {
  std::string adapter_id;
  std::string field_key;
  friend bool operator==(const UnknownTool&, const UnknownTool&) = default;
};
struct UnknownArchive {
  std::string label;
  std::string archive;
  friend bool operator==(const UnknownArchive&, const UnknownArchive&) = default;
};
}  // namespace pin_note

// What applying one hosted entry to the built-in table did.
using PinNote = std::variant<pin_note::Applied, pin_note::Refused, pin_note::BuiltFromSource,
                             pin_note::UnknownTool, pin_note::UnknownArchive>;

enum class ManifestSource : std::uint8_t { Fetched, SavedCopy };

[[nodiscard]] std::string note_text(const ManifestNote& note);

}  // namespace manifest::hosted

namespace manifest {

// Which pins are in force and why, and the release feed of a manifest fetched in this run.
struct ManifestStatus {
  // A newer manifest saved during this run, which applies from the next start.
  std::optional<std::uint64_t> newer_saved;
  std::optional<hosted::ManifestNote> note;
  std::vector<hosted::PinNote> pin_notes;  // in the order of the manifest's entries
  // Absent while the built-in table is in force.
  std::optional<std::string> published;
  std::uint64_t sequence = 0;
  hosted::ManifestSource source = hosted::ManifestSource::Fetched;
  std::optional<Releases> releases;
  friend bool operator==(const ManifestStatus&, const ManifestStatus&) = default;
};

// The first line, then one line per pin note; every line ends with a line feed.
[[nodiscard]] std::string status_text(const ManifestStatus& status);

namespace hosted {
// The first line of the text, without its line feed.
[[nodiscard]] std::string status_line(const ManifestStatus& status);
}  // namespace hosted

}  // namespace manifest
