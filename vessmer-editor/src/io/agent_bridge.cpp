/*
 * Moves save data between the editor's types and the save agent's, in both directions. Arguments
 * are taken by value so that text and messages can be moved on.
 */
#include "vessmer-editor/src/io/agent_bridge.hpp"

namespace editor_io {

save_agent::SaveRequest save_request(editor_app::SaveJob job) {
  return save_agent::SaveRequest{std::move(job.target),
                                 save_agent::DocumentCopy{std::move(job.text), job.metadata},
                                 job.id, job.expected_modified};
}

editor_app::SaveOutcome editor_outcome(save_agent::SaveOutcome outcome) {
  namespace in = save_agent::outcome;
  namespace out = editor_app::save_outcome;
  if (auto* saved = std::get_if<in::Saved>(&outcome)) return out::Saved{saved->modified};
  if (auto* failed = std::get_if<in::Failed>(&outcome))
    return out::Failed{std::move(failed->message)};
  if (auto* unknown = std::get_if<in::OutcomeUnknown>(&outcome))
    return out::OutcomeUnknown{std::move(unknown->message)};
  // Whatever matched no branch above ends here, so a new agent outcome needs its own branch before
  // this line.
  return out::ChangedOnDisk{};
}

}  // namespace editor_io
