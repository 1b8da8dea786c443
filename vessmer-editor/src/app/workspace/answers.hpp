// Between the Explorer and the editor's reads: the listing requests of an update go to the
// filesystem helper's outbox, and the helper's answers reach the bound workspace.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

namespace explorer {

// False for an answer that belongs to no bound workspace or to an earlier one.
bool listing_answer_current(const editor_app::EditorApp& app, std::uint64_t generation);
void apply_listing(editor_app::EditorApp& app, const std::filesystem::path& folder,
                   const fs_agent::HelperPayload::List& listing);
// An abandoned read or a stopped helper shows the folder as stopped, so Refresh asks again;
// every other kind is the folder's error.
void apply_listing_failure(editor_app::EditorApp& app, const std::filesystem::path& folder,
                           std::uint8_t kind, const std::string& message);
// The editor did not send the request.
void apply_listing_refusal(editor_app::EditorApp& app, const std::filesystem::path& folder,
                           const std::string& message);

}  // namespace explorer
