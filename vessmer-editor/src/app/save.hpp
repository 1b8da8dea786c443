// The editor's side of finished saves: settling the document with the reported outcome, the
// host's save-all chain, and the question whether unsaved work exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// True when the host must wait for a save-all report in `host_request`.
bool host_save_all(EditorApp& app, std::uint64_t request);
bool save_all(EditorApp& app, std::uint64_t request);

// The outcome of one write; the task of the continuation a success runs.
Task apply_save_finished(EditorApp& app, std::uint64_t request, SaveOutcome outcome);
// The save agent did not start the write.
void apply_save_refused(EditorApp& app, std::uint64_t request, const std::string& message);

// "Not saved: {name} changed on disk since it was opened": a save refused because the file
// changed under the buffer. The changed-on-disk question it raises settles it.
std::string changed_on_disk_refusal(const std::string& name);
bool is_changed_on_disk_refusal(std::string_view status);

// Some dirty document is shown by a pane or held by a save.
bool has_unsaved_changes(const EditorApp& app);

// The failure text of the document's last save while it still stands: a failed write's text
// until the next edit or save, an unknown outcome's until a save succeeds.
std::optional<std::string> save_failure_text(const EditorDocument& document);

}  // namespace editor_app
