// Job states, conflict questions and their text forms as the transfers panel and the queue's
// messages show them.
#include "vessmer-file-manager/src/queue/job_state.hpp"

#include <gtest/gtest.h>

namespace job_state_test {

using provider::ProviderErrorKind;

// Pins the number and the debug text of the job states, and the cases in which a conflict question
// offers Replace. One sample entry and its expected text serve the whole table, where longer forms
// are put together around that text. The second test changes nothing but the kind of the
// destination between its rounds.
const provider::EntryId kEntry{{{"local"}, "/w"}, "AB"};
// Opaque ids are printed as lists of byte values, not as text: "/w" becomes 47, 119 and "AB"
// becomes 65, 66.
constexpr std::string_view kEntryForm =
    "EntryId { location: LocationId { provider: ProviderId(\"local\"), opaque: [47, 119] }, "
    "opaque: [65, 66] }";

// Running and Cancelled appear twice with different contents and the same code, so the code
// follows the state and not its fields. The shift 1u << 20 is the 1048576 in the text.
TEST(JobState, CodesAndDebugFormsOfEveryVariant) {
  const std::string entry(kEntryForm);
  const struct {
    queue::JobState state;
    std::uint8_t code;
    std::string text;
  } cases[] = {
      {queue::Queued{}, 0, "Queued"},
      {queue::Running{10, std::nullopt}, 1, "Running { completed_bytes: 10, total_bytes: None }"},
      {queue::Running{0, 1u << 20}, 1,
       "Running { completed_bytes: 0, total_bytes: Some(1048576) }"},
      {queue::WaitingForConflict{kEntry, "GAME \"1\""}, 2,
       "WaitingForConflict { source: " + entry + ", destination_name: \"GAME \\\"1\\\"\" }"},
      {queue::Cancelling{}, 3, "Cancelling"},
      {queue::Completed{}, 4, "Completed"},
      {queue::Cancelled{}, 5, "Cancelled { completed_items: [], partial: None }"},
      {queue::Cancelled{{kEntry, kEntry}, kEntry}, 5,
       "Cancelled { completed_items: [" + entry + ", " + entry + "], partial: Some(" + entry +
           ") }"},
      {queue::Failed{{kEntry}, std::nullopt, {ProviderErrorKind::Other, "disk full"}}, 6,
       "Failed { completed_items: [" + entry +
           "], partial: None, error: ProviderError { kind: Other, message: \"disk full\" } }"},
      {queue::Refused{"'a' is already in 'w'."}, 7,
       "Refused { reason: \"'a' is already in 'w'.\" }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(queue::state_code(c.state), c.code) << c.text;
    EXPECT_EQ(queue::debug_form(c.state), c.text);
  }
}

TEST(JobState, ReplaceIsOfferedEverywhereButOnRetroMachines) {
  provider::ProviderEntry incoming;
  incoming.display_name = "GAME.PRG";
  for (auto kind : {provider::LocationKind::Local, provider::LocationKind::Remote,
                    provider::LocationKind::Image, provider::LocationKind::Retro}) {
    provider::ProviderLocation destination;
    destination.name = "games";
    destination.kind = kind;
    // The last field is the offer to replace: true for Local, Remote and Image, false for Retro.
    EXPECT_EQ(queue::conflict_question(incoming, destination),
              (queue::ConflictQuestion{"GAME.PRG", "games", kind != provider::LocationKind::Retro}))
        << static_cast<int>(kind);
  }
}

}  // namespace job_state_test
