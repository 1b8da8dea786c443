/*
 * Renders a job state as one line of debug text, visiting the variant and leaving ids and errors
 * to the provider's own debug forms, and builds the question for a name that is taken. Nothing
 * here keeps state or changes its input.
 */
#include "vessmer-file-manager/src/queue/job_state.hpp"

#include <type_traits>

#include "platform/src/quoted.hpp"

namespace queue {
namespace {

std::string some_or_none(const std::optional<provider::EntryId>& id) {
  return id ? "Some(" + provider::debug_form(*id) + ")" : "None";
}

// An empty list gives "[]".
std::string id_list(const std::vector<provider::EntryId>& ids) {
  std::string out = "[";
  for (const provider::EntryId& id : ids) {
    // Longer than the opening bracket means an id is already in, so the separator falls only
    // between ids.
    if (out.size() > 1) out += ", ";
    out += provider::debug_form(id);
  }
  return out + "]";
}

}  // namespace

std::string debug_form(const JobState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Queued>) {
          return "Queued";
        } else if constexpr (std::is_same_v<S, Running>) {
          // With 10 bytes done of a known 40: "Running { completed_bytes: 10, total_bytes:
          // Some(40) }".
          return "Running { completed_bytes: " + std::to_string(s.completed_bytes) +
                 ", total_bytes: " +
                 (s.total_bytes ? "Some(" + std::to_string(*s.total_bytes) + ")" : "None") + " }";
        } else if constexpr (std::is_same_v<S, WaitingForConflict>) {
          return "WaitingForConflict { source: " + provider::debug_form(s.source) +
                 ", destination_name: " + platform::quoted(s.destination_name) + " }";
        } else if constexpr (std::is_same_v<S, Cancelling>) {
          return "Cancelling";
        } else if constexpr (std::is_same_v<S, Completed>) {
          return "Completed";
        } else if constexpr (std::is_same_v<S, Cancelled>) {
          return "Cancelled { completed_items: " + id_list(s.completed_items) +
                 ", partial: " + some_or_none(s.partial) + " }";
        } else if constexpr (std::is_same_v<S, Failed>) {
          return "Failed { completed_items: " + id_list(s.completed_items) +
                 ", partial: " + some_or_none(s.partial) +
                 ", error: " + provider::debug_form(s.error) + " }";
        } else {
          // Refused is what remains after the tests above. An alternative added to JobState needs
          // its own branch before this one, or it lands here and compiles only if it has a fitting
          // `reason`.
          return "Refused { reason: " + platform::quoted(s.reason) + " }";
        }
      },
      state);
}

// Replacing is offered for every destination kind but Retro.
ConflictQuestion conflict_question(const provider::ProviderEntry& incoming,
                                   const provider::ProviderLocation& destination) {
  return {incoming.display_name, destination.name,
          destination.kind != provider::LocationKind::Retro};
}

}  // namespace queue
