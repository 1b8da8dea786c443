// The whole state of one editor window: tabs and their pane trees, the open documents, the
// host's own tabs, settings and the measured cell, the bookkeeping of work that runs outside
// the GUI thread, the host's write leases, the status line and every overlay. One record
// serves the standalone editor and the editor embedded in a host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/cycle.hpp"
#include "vessmer-editor/src/app/editor_settings.hpp"
#include "vessmer-editor/src/app/io_types.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/app/syntax_choice.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/src/explorer/workspace.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/fold.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "vessmer-text/src/register.hpp"
#include "zqm-core/src/panel.hpp"
#include "zqm-core/src/scroll.hpp"
#include "zqm-core/src/tabs.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace session {
struct EditorConfig;
}  // namespace session

namespace editor_app {

using Path = std::filesystem::path;
using PaneId = panel::PaneId;
using DocumentId = panel::DocumentId;
using TabId = tabs::TabId;

// Tones of the status line.
inline constexpr std::uint8_t kToneNeutral = 0;
inline constexpr std::uint8_t kToneAttention = 1;
inline constexpr std::uint8_t kToneFailure = 2;

struct StatusLine {
  std::string text;
  std::uint8_t tone = kToneNeutral;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// A collapsed fold: its header line and, when known, the header's text without its
// indentation, by which the fold finds its header again after lines move.
struct CollapsedFold {
  std::optional<std::string> header_text;
  std::uint64_t header_line = 0;
  friend bool operator==(const CollapsedFold&, const CollapsedFold&) = default;
};

// The fold state of one pane: the revision the fold ranges were computed from, the collapsed
// folds (sorted by header line, one per header), the fold ranges and the hidden ranges they
// leave (first and last hidden line, inclusive; sorted, never overlapping or touching).
struct FoldMap {
  // The document the folds were computed for (0 before the first refresh); a pane that
  // switches document starts afresh.
  DocumentId document = 0;
  std::optional<std::uint64_t> computed_for;
  // The text and tab width the ranges were computed for, so that the next refresh reads
  // only what an edit changed.
  vessmer_text::Rope computed_text;
  std::size_t computed_tab = 0;
  // Kept beside the ranges so that a refresh finds where the folds change without reading
  // the whole text.
  vessmer_text::fold::IndentRuns indents;
  std::vector<CollapsedFold> collapsed;
  std::vector<vessmer_text::FoldRange> ranges;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> hidden;
};
using FoldState = FoldMap;

enum class DiffSide : std::uint8_t { Baseline = 0, Current = 1 };

struct DiffLink {
  PaneId partner = 0;
  std::uint8_t mode = 0;
  DiffSide side = DiffSide::Current;
};

// Vim modes in their order; values above 3 are the Visual modes.
inline constexpr std::uint8_t kModeNormal = 0;
inline constexpr std::uint8_t kModeInsert = 1;
inline constexpr std::uint8_t kModeCommand = 2;
inline constexpr std::uint8_t kModeSearch = 3;

// A document leaf. `selection` holds the anchor as its range start and the caret as its range
// end, checked against the revision it names.
struct EditorPane {
  PaneId id = 0;
  DocumentId document = 0;
  vessmer_text::CheckedRange selection;
  std::size_t byte_caret = 0;
  std::size_t top_line = 0;
  std::size_t top_segment = 0;
  float row_offset = 0;
  std::size_t hscroll = 0;
  std::size_t visible_rows = 40;
  FoldMap folds;
  std::uint8_t mode = kModeNormal;
  // The Vim keys typed so far of a command not yet complete.
  vim::KeyState vim;
  std::optional<DiffLink> diff;
  // The word completion running in this pane, if any.
  std::optional<complete::CompletionCycle> completion;

  vessmer_text::CharOffset caret() const { return selection.range.end; }
  vessmer_text::CharOffset anchor() const { return selection.range.start; }
};

using PaneTree = panel::PaneTree<EditorPane>;

// The root of a host tab: no pane, no document; the host draws it.
struct HostLeaf {};

struct EditorTab {
  std::variant<PaneTree, HostLeaf> root;
  std::string title;
  PaneId focused = 0;
  bool nailed = true;

  const PaneTree* tree() const { return std::get_if<PaneTree>(&root); }
  PaneTree* tree() { return std::get_if<PaneTree>(&root); }
};

using Tabs = tabs::Tabs<EditorTab>;

struct ByteContent {
  std::string bytes;
};

namespace load_state {
struct Loading {};
struct Loaded {};
struct Failed {
  std::string reason;
};
}  // namespace load_state
using LoadState = std::variant<load_state::Loading, load_state::Loaded, load_state::Failed>;

namespace save_state {
struct Idle {};
struct Running {
  std::uint64_t request = 0;
};
// The last save's failure. `until_edit` names the revision it was shown for: the text stands
// while the document is at that revision; without one (an unknown outcome) it stands until a
// save succeeds.
struct Failed {
  std::string reason;
  std::optional<vessmer_text::Revision> until_edit;
};
}  // namespace save_state
using SaveState = std::variant<save_state::Idle, save_state::Running, save_state::Failed>;

struct Snapshot {
  Path path;
  std::uint8_t side = 0;  // 0 HEAD, 1 index
};

struct EditorDocument {
  explicit EditorDocument(std::variant<vessmer_text::TextDocument, ByteContent> body)
      : content(std::move(body)) {}

  SyntaxChoice syntax_choice;
  std::variant<vessmer_text::TextDocument, ByteContent> content;
  std::optional<Path> path;
  std::optional<Path> second_path;
  std::optional<Snapshot> snapshot;
  std::optional<std::string> page_name;
  LoadState load_state = load_state::Loaded{};
  SaveState save_state = save_state::Idle{};
  std::unordered_map<char, vessmer_text::CharOffset> marks;
  vessmer_text::Revision saved_revision;
  const vessmer_text::Language* language = nullptr;  // a registry record
  std::optional<fs_agent::Timestamp> disk_stamp;
  bool changed_on_disk = false;
  bool missing_on_disk = false;
  bool read_only = false;

  const vessmer_text::TextDocument* text() const {
    return std::get_if<vessmer_text::TextDocument>(&content);
  }
  vessmer_text::TextDocument* text() { return std::get_if<vessmer_text::TextDocument>(&content); }
  bool is_bytes() const { return std::holds_alternative<ByteContent>(content); }
  bool is_dirty() const;
  // Unedited: a byte document, or text at its saved revision.
  bool is_unedited() const;
};

// What a host must carry out after an update, then clear.
namespace host_request {
struct CloseHostTab {
  std::string key;
};
struct CloseWindow {};
struct Quit {};
struct NewWindow {};
struct SwitchWorkspace {
  std::uint64_t id = 0;
};
struct NewWorkspace {};
struct RenameWorkspace {
  std::string name;
};
struct AttachRoot {
  Path folder;
};
struct DetachRoot {
  std::uint64_t root = 0;
};
struct MoveRoot {
  std::uint64_t root = 0;
  std::int64_t step = 0;
};
struct GoToDefinition {
  std::string word;
};
struct SaveAllFinished {
  bool failed = false;
  std::uint64_t request = 0;
  std::string text;  // why a failed save-all stopped
};
// A git write was refused because the repository is not trusted; `named` is what it would
// have started.
struct TrustRepository {
  std::string root;
  std::vector<std::string> named;
};
}  // namespace host_request
using HostRequest =
    std::variant<host_request::CloseHostTab, host_request::CloseWindow, host_request::Quit,
                 host_request::NewWindow, host_request::SwitchWorkspace, host_request::NewWorkspace,
                 host_request::RenameWorkspace, host_request::AttachRoot, host_request::DetachRoot,
                 host_request::MoveRoot, host_request::GoToDefinition,
                 host_request::SaveAllFinished, host_request::TrustRepository>;

struct HostFolder {
  std::string path;
  std::optional<std::string> second;
};

// One entry of the host's workspace list, in the host's order.
struct WorkspaceChoice {
  std::string name;
  std::uint64_t id = 0;
};

struct CompareRepository {
  std::string path;
  bool flag = false;
};

// What closing acts on.
namespace close_target {
struct Tab {
  TabId id = 0;
};
struct Pane {
  PaneId id = 0;
};
}  // namespace close_target
using CloseTarget = std::variant<close_target::Tab, close_target::Pane>;

// What runs after a successful save.
namespace after_save {
struct Nothing {};
struct CloseOrQuit {
  bool quit = false;
};
struct OpenPath {
  Path path;
};
struct SwitchWorkspace {
  std::uint64_t id = 0;
};
struct CreateWorkspace {};
struct ResumeClose {
  CloseTarget target;
};
}  // namespace after_save
struct AfterSave {
  std::variant<after_save::Nothing, after_save::CloseOrQuit, after_save::OpenPath,
               after_save::SwitchWorkspace, after_save::CreateWorkspace, after_save::ResumeClose>
      step;
};

// The save-changes question waiting for an answer.
namespace pending_question {
struct Close {
  bool quit = false;
};
struct Open {
  Path path;
};
struct Switch {
  std::uint64_t workspace = 0;
};
struct Create {};
struct CloseOf {
  CloseTarget target;
};
}  // namespace pending_question
using PendingQuestion =
    std::variant<pending_question::Close, pending_question::Open, pending_question::Switch,
                 pending_question::Create, pending_question::CloseOf>;

// The bound workspace with its Explorer tree (src/explorer/workspace.hpp).
using WorkspaceRoot = explorer::WorkspaceRoot;
using Workspace = explorer::Workspace;

struct Comparison {
  std::vector<std::pair<std::string, std::string>> rows;  // label, path text
  std::string baseline_label;
  fs_agent::Baseline baseline;
  std::uint64_t generation = 0;  // of the scan whose result is awaited
  std::vector<fs_agent::ChangedFile> changes;
  std::vector<fs_agent::ScanNote> notes;
  std::optional<std::string> selected;  // path of the selected changed file
};

// A repository the comparison could be made in, as its discovery described it.
struct RepositoryCandidate {
  std::string worktree;  // the working-tree root, display form
  fs_agent::HeadState head;
  fs_agent::RepositoryKind kind = fs_agent::RepositoryKind::Primary;
};

// A folder whose repository could not be read; it is listed but cannot be chosen.
struct RepositoryFailure {
  std::string path;
  std::optional<std::string> label;  // shown in place of the path
  std::string reason;
};

struct RepositoryPicker {
  std::vector<RepositoryCandidate> candidates;  // in the answer's order
  std::vector<RepositoryFailure> failures;      // in the answer's order
  std::size_t selected = 0;
};

struct ReferencePicker {
  std::string input;
  std::vector<std::string> suggestions;  // full reference names of the matches, in order
  std::size_t highlighted = 0;
  bool since_common_ancestor = false;
  // The listed references; none while they are being read.
  std::optional<fs_agent::CompareAnswer::References> references;
};

struct RenameState {
  std::uint8_t kind = 0;  // 0 group, 1 tab, 2 file
  std::uint64_t id = 0;
  std::string draft;
};

// The colour popup of a tab (by key) or a group (by id). `entry` is the highlighted row: 0
// for no colour, n for slot n - 1.
struct ColourPicker {
  std::uint8_t kind = 0;  // 0 tab, 1 group
  std::uint64_t id = 0;
  unsigned entry = 0;
  toolkit::Point at;  // the window-level pointer position where it opened
};

// A tab or a group held by the pointer in the strip, with the pointer position of the press.
struct StripDrag {
  tabs::DragItem item;
  toolkit::Point at;
};

// The strip item under a dragged tab: a tab (by index), a group header (by id) or the gap
// before a strip position (see strip_messages.hpp for the kinds).
struct StripDropTarget {
  std::uint32_t kind = 0;
  std::uint64_t id = 0;
  friend bool operator==(const StripDropTarget&, const StripDropTarget&) = default;
};

// An open find bar (a closed bar is no bar). `stored_lines` holds the first and last line of
// a multi-line selection it was opened over; matches are document positions.
struct FindBar {
  std::optional<std::pair<std::size_t, std::size_t>> stored_lines;
  std::optional<std::size_t> current;
  std::string query;
  std::string replacement;
  std::vector<vessmer_text::CharRange> matches;
  bool replace_focused = false;
  bool replace_shown = false;
  bool case_sensitive = false;
  bool whole_word = false;
  bool regex = false;
  bool in_selection = false;
  // Why the last refresh found nothing although the pattern compiled (a match limit).
  std::optional<std::string> search_error;
};

struct PointerPress {
  PaneId pane = 0;
  float x = 0;
  float y = 0;
};

// A wheel gesture belongs to one pane until a wheel event arrives for another; the glide is
// the distance still to travel.
struct WheelGlide {
  bool active = false;
  PaneId pane = 0;
  scroll::SmoothScroll glide;
};

// What a settings preview puts back on Dismiss. The BASIC flag is on the page but not in the
// host's record, so it is kept beside it.
struct SettingsSnapshot {
  EditorSettings settings;
  bool basic_auto_line_numbers = true;
  tabs::GroupingSnapshot groups;
  std::unordered_map<TabId, unsigned> tab_colours;
};

// The ranges of a document's last colouring request, with what they were made from: its text
// and, per pane that shows it, the first line, the end line and the caret.
struct SyntaxRangesMade {
  DocumentId document = 0;
  vessmer_text::Rope text;
  std::vector<std::size_t> views;  // first, end, caret of each pane in turn
  std::vector<vessmer_text::CharRange> ranges;
};

struct EditorApp {
  // Made, moved and destroyed in state.cpp: inline, the members' constructors and destructors
  // (maps of documents, variants, the Explorer) cost every file that makes a window state
  // seconds of compile time.
  EditorApp();
  EditorApp(EditorApp&&) noexcept;
  EditorApp& operator=(EditorApp&&) noexcept;
  EditorApp(const EditorApp&) = delete;
  EditorApp& operator=(const EditorApp&) = delete;
  ~EditorApp();

  // Tabs, panes and documents.
  Tabs tabs;
  std::unordered_map<DocumentId, EditorDocument> documents;
  std::unordered_map<TabId, std::string> host_tabs;
  std::unordered_map<TabId, unsigned> tab_colours;
  std::unordered_set<PaneId> start_panes;
  std::unordered_set<PaneId> rendered_panes;
  std::unordered_map<PaneId, float> preview_offsets;
  // The host's outline queries read the window without changing it; their cache is made on
  // first use.
  mutable std::shared_ptr<struct OutlineCache> outline_cache;
  // The line diffs of the comparisons shown, kept per pair of text revisions.
  mutable std::shared_ptr<struct DiffCache> diff_cache;
  std::optional<std::pair<std::size_t, PaneId>> return_point;
  PaneId next_pane_id = 2;
  DocumentId next_document_id = 2;

  // Settings and measurements.
  float font_size = 15;
  float cell_width = 0;
  float line_height = 0;
  theme::ResolvedTheme theme;
  std::vector<std::string> theme_names;
  std::uint8_t keymap_profile = 1;
  std::uint64_t indent_width = 4;
  bool wrap = false;
  bool show_menu_bar = true;
  bool basic_auto_line_numbers = true;
  std::vector<std::string> asm_extensions;
  std::uint8_t help_page = 0;
  const vessmer_text::Language* preferred_language = nullptr;
  std::optional<float> window_height;
  std::optional<float> window_width;
  std::vector<Path> recent_files;
  std::uint8_t persist_mode = 0;
  bool config_dirty = false;
  // The settings keys as this window last read or wrote them: a write-through save writes
  // only the keys changed since, so another window's changes in the file stay. Unset, every
  // key counts as changed.
  std::shared_ptr<const session::EditorConfig> settings_as_read;

  // Host integration.
  bool embedded = false;
  bool host_closes_window = false;
  bool host_goes_to_definition = false;
  // The editor's own window offers its About and licence pages in the View menu; a host that
  // has its own leaves them out.
  bool offers_legal_pages = false;
  std::optional<HostRequest> host_request;
  std::vector<HostFolder> host_folders;
  std::optional<CompareRepository> compare_repository;
  std::optional<std::string> host_command_line;
  bool owns_keyboard = true;
  bool window_focused = true;
  std::string machine = "c64";

  // File access.
  std::uint64_t next_request_id = 1;
  std::unordered_map<std::uint64_t, PendingRead> pending_reads;
  std::unordered_map<std::uint64_t, PendingSave> pending_saves;
  std::optional<std::uint64_t> host_save_all;
  std::unordered_map<DocumentId, std::vector<PendingPosition>> pending_positions;
  std::vector<OutboxRequest> outbox;
  std::vector<SaveJob> save_outbox;  // writes for the save agent, drained with the reads
  std::uint64_t read_generation = 0;
  std::optional<std::uint64_t> read_root;
  std::vector<Path> leases;
  std::unordered_set<DocumentId> leased_documents;
  std::vector<DeferredAnswer> deferred_requests;
  std::unique_ptr<SyntaxPort> syntax;
  // A message that leaves a document's text, lines on show and caret asks for the ranges made
  // before, without reading the text again.
  std::vector<SyntaxRangesMade> syntax_ranges_made;

  // Status and overlays.
  std::optional<StatusLine> status;
  std::optional<Workspace> workspace;
  std::vector<WorkspaceChoice> workspace_list;
  // Set by Refresh: the host's drain makes the read client forget its standing failure (and
  // its count of failed helper starts), so that reads are admitted again.
  bool forget_read_failure = false;
  std::optional<Comparison> comparison;
  std::optional<RepositoryPicker> repository_picker;
  std::optional<ReferencePicker> reference_picker;
  std::optional<PendingQuestion> pending_close;
  bool settings_open = false;
  std::uint8_t settings_section = 0;  // 0 General, 1 Tab Groups
  std::optional<SettingsSnapshot> settings_snapshot;
  bool help_open = false;
  std::optional<std::uint8_t> legal_dialog;
  std::optional<RenameState> rename;
  std::optional<std::string> workspace_rename;
  std::optional<ColourPicker> colour_picker;
  std::optional<StripDrag> drag;
  std::optional<StripDropTarget> drop_target;
  std::optional<float> strip_auto_scroll;  // the speed while the strip scrolls by itself
  std::optional<FindBar> find_bar;
  // The document whose matches of the find text are painted.
  std::optional<DocumentId> highlight_document;
  menu::MenuState menu = menu::Closed{};
  std::optional<PointerPress> pointer_press;
  toolkit::Point pointer_position;  // window-level, the last one the pointer reported
  // The pane the pointer last moved over, with its pane-relative position; a press arms nothing
  // without it.
  std::optional<PointerPress> pane_under_pointer;
  // The character a selection drag's press landed on: the drag selects once it leaves it.
  std::optional<vessmer_text::CharOffset> press_offset;
  // A sidebar edge drag: the pointer x and the sidebar width when it began.
  std::optional<std::pair<float, float>> sidebar_resize;
  bool layout_changed = false;
  // The fraction of a column the horizontal wheel has not scrolled yet.
  float wheel_columns_left = 0;
  // The modifier keys held, as the last modifiers-changed event reported them.
  toolkit::Modifiers modifiers;
  bool drag_selecting = false;
  std::optional<float> drag_pointer_y;  // last pointer y of a selection drag, pane coordinates
  WheelGlide wheel;
  bool sidebar_focused = false;
  std::uint8_t sidebar_section = 1;  // with the keyboard: 0 bookmarks, 1 tree, 2 changes
  std::optional<std::uint8_t> small_prompt;
  // What has been typed into the small prompt.
  std::string small_prompt_input;

  // The Vim profile's registers and the text of the last search, shared by every pane.
  vessmer_text::RegisterStore registers;
  std::string last_search;
  // The text typed at the Vim command line or search prompt (the two share it).
  std::string command_line;
};

}  // namespace editor_app
