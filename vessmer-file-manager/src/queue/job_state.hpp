// The values that pass between the transfer engine, the queue's workers and the queue: the
// state of a copy or move job, the question a worker asks when a name is taken at the
// destination, and the answer to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace queue {

struct Queued {
  friend bool operator==(const Queued&, const Queued&) = default;
};
struct Running {
  std::uint64_t completed_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  friend bool operator==(const Running&, const Running&) = default;
};
struct WaitingForConflict {
  provider::EntryId source;
  std::string destination_name;
  friend bool operator==(const WaitingForConflict&, const WaitingForConflict&) = default;
};
struct Cancelling {
  friend bool operator==(const Cancelling&, const Cancelling&) = default;
};
struct Completed {
  friend bool operator==(const Completed&, const Completed&) = default;
};
struct Cancelled {
  std::vector<provider::EntryId> completed_items;
  std::optional<provider::EntryId> partial;
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
struct Failed {
  std::vector<provider::EntryId> completed_items;
  std::optional<provider::EntryId> partial;
  provider::ProviderError error;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// Only ever the result of one transfer step: a refused step ends its job as Failed.
struct Refused {
  std::string reason;
  friend bool operator==(const Refused&, const Refused&) = default;
};

// The code of a state is its position here; the transfers panel's rows carry only the code.
using JobState = std::variant<Queued, Running, WaitingForConflict, Cancelling, Completed, Cancelled,
                              Failed, Refused>;

[[nodiscard]] inline std::uint8_t state_code(const JobState& state) {
  return static_cast<std::uint8_t>(state.index());
}

// "Cancelling"; "Running { completed_bytes: 10, total_bytes: None }"; texts quoted, optional
// values None or Some(…), lists in brackets, ids and errors in their own debug forms.
[[nodiscard]] std::string debug_form(const JobState& state);

// Asked when the incoming item's name is taken in the destination.
struct ConflictQuestion {
  std::string incoming_name;     // the item's display_name
  std::string destination_name;  // the destination location's name
  bool replace_offered = true;   // false where the destination is a retro machine
  friend bool operator==(const ConflictQuestion&, const ConflictQuestion&) = default;
};

[[nodiscard]] ConflictQuestion conflict_question(const provider::ProviderEntry& incoming,
                                                 const provider::ProviderLocation& destination);

struct Replace {
  friend bool operator==(const Replace&, const Replace&) = default;
};
struct Skip {
  friend bool operator==(const Skip&, const Skip&) = default;
};
struct Rename {
  std::string name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
// Sent by the queue itself when the job is cancelled while a question is pending.
struct Cancel {
  friend bool operator==(const Cancel&, const Cancel&) = default;
};
// Every conflict is asked on its own: no answer applies to the ones after it.
using ConflictChoice = std::variant<Replace, Skip, Rename, Cancel>;

}  // namespace queue
