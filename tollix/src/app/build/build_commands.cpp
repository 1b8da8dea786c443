/*
 * Carries a build from the command to what follows it, and does the same for distribution images
 * and asset transfers to a MEGA65. A build command first has the editor save, then starts the
 * active target, at once or when the save answer arrives; collect_build later takes the result and
 * does what after_build asked for. The workbench holds all the state between these steps: the
 * awaited save, the queued follow-up, the confirmed outside files and the running jobs. The start
 * functions fill a job slot, and the collect functions poll it and report on the status line.
 * Files from outside the project are put to the user in a dialog before they are used.
 */
#include "tollix/src/app/build/build_commands.hpp"

#include "platform/src/ascii_case.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/build_jobs.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/build/distribution.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/machines/machine_notes.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/unicode.hpp"

namespace build {
namespace {

using tollix_app::kError;
using tollix_app::kInfo;
using tollix_app::kWarning;
using tollix_app::set_status;
using tollix_app::Task;
using tollix_app::Workbench;

const char* format_label(const std::optional<project::Distribution>& distribution) {
  // A target without a distribution still gets a word that fits the status text.
  if (!distribution) return "disk";
  return distribution->format == project::DistributionFormat::D81 ? "D81" : "D64";
}

// After a job that wrote into the project: the Explorer and the Source Control panel see it.
void project_changed(Workbench& wb) {
  if (wb.explorer_tree) tree_list::rebuild(*wb.explorer_tree);
  source_control::refresh_for_project(wb);
}

}  // namespace

// Returns before the build is done, and often before it has started: if the editor has files to
// write, start_active_target runs only when their answer comes back.
Task build_command(Workbench& wb) {
  if (!project::take_active_target(wb)) return Task::none();
  if (wb.build.status == BuildStatus::Running) {
    set_status(wb, "a build is already running", kWarning);
    return Task::none();
  }
  wb.status.reset();
  std::vector<Task> tasks;
  tasks.push_back(tollix_app::update(wb, tollix_app::message::ShowBottomTab{0}));
  // The number ties the save answer to this command. If command 7 is still waiting when command 8
  // takes its place in build_save_wait, the answer to 7 is ignored and only the answer to 8 starts
  // a build.
  const std::uint64_t request = ++wb.save_request_counter;
  if (editor_app::host_save_all(*wb.editor, request)) {
    wb.build_save_wait = request;
  } else {
    tasks.push_back(start_active_target(wb));
  }
  return Task::batch(std::move(tasks));
}

bool start(Workbench& wb, const project::ActiveTarget& active) {
  // running_process goes along because leaving the program kills the running build through it.
  return build::start(wb.build, active, wb.running_process);
}

Task start_active_target(Workbench& wb) {
  // Looked up afresh, not handed over from build_command, since the active target can change while
  // the saves are being written.
  const auto active = project::take_active_target(wb);
  if (!active) return Task::none();
  if (!start(wb, *active)) return Task::none();
  wb.idle_ticks = 0;
  // A start can fail on the spot, with its diagnostics already filled in. The follow-up is dropped
  // here so that a queued run or image does not outlive the build it was meant for.
  if (wb.build.status == BuildStatus::Failed) {
    wb.after_build = tollix_app::AfterBuild::None;
    for (const Diagnostic& d : wb.build.diagnostics) {
      // The first diagnostic that yields a hint wins. One saying "not configured" on a "c64"
      // target points the user to "Set Up Commodore 64…".
      if (const auto item = machines::setup_hint(d.message, active->target.machine)) {
        set_status(wb, "a tool is missing \u2014 File \u25B8 " + std::string(*item), kError);
        break;
      }
    }
  }
  return tollix_app::resize_editor(wb);
}

void run_last_artifact(Workbench& wb) {
  const auto active = project::take_active_target(wb);
  if (!active) return;
  wb.status.reset();
  // Before the first build of a session, what an earlier one left on disk will do.
  const std::optional<Artifact> on_disk = toolchains::existing_tool_candidates(wb.build, *active);
  // Points into on_disk, which therefore has to live until the plan has been made.
  const Artifact* artifact = on_disk ? &*on_disk : nullptr;
  // A successful build of this session takes precedence over the file found on disk. After a
  // failed build the disk candidate remains the choice, so Run can still start an earlier result.
  if (wb.build.status == BuildStatus::Succeeded && !wb.build.artifacts.empty()) {
    artifact = &wb.build.artifacts.front();
  }
  if (artifact == nullptr) {
    set_status(
        wb,
        "no runnable artifact \u2014 build first (" + shortcuts::display_for_chord("\u2318B") + ")",
        kWarning);
    return;
  }
  // The run target's id comes from the project's settings and may name nothing that is registered.
  const run_targets::RunTarget* destination = run_targets::by_id(active->target.run_target);
  if (destination == nullptr) {
    set_status(wb, "no run adapter registered for " + command::quoted(active->target.run_target),
               kError);
    return;
  }
  const auto plan = destination->plan(*active, *artifact);
  if (!plan) {
    set_status(wb, plan.error(), kError);
    return;
  }
  fm_bridge::execute_run_plan(wb, std::move(*plan), std::nullopt);
}

void collect_run(Workbench& wb) {
  run::poll(wb.run);
  // Taken out of the slot as it is read, so that one failure is reported once and not again on the
  // next call.
  if (auto failed = std::exchange(wb.run.failed_start, std::nullopt))
    set_status(wb, std::move(*failed), kError);
  if (!wb.run.result) return;
  // A report carries text either way: what happened on success, or the reason on failure.
  const run::RunReport report = *std::exchange(wb.run.result, std::nullopt);
  if (report) {
    set_status(wb, *report, kInfo);
  } else {
    set_status(wb, report.error(), kError);
  }
}

Task build_fresh_image(Workbench& wb, std::vector<std::filesystem::path> confirmed_outside) {
  // Checked here as well as in the command, because a build may have started while the question
  // about outside files was open.
  if (wb.distribution_image || wb.build.status == BuildStatus::Running) {
    set_status(wb, "a build or distribution image is already in progress", kWarning);
    return Task::none();
  }
  // Both fields are set before build_command, which may start the build straight away and clear
  // after_build if that fails; set afterwards, the request would stay behind a build that had
  // already failed.
  wb.image_outside_confirmed = std::move(confirmed_outside);
  wb.after_build = tollix_app::AfterBuild::WriteFreshImage;
  return build_command(wb);
}

void write_fresh_image(Workbench& wb) {
  // Emptied before any early return, so a confirmation given for one image cannot carry over to
  // the next.
  std::vector<std::filesystem::path> confirmed = std::exchange(wb.image_outside_confirmed, {});
  const auto active = project::take_active_target(wb);
  if (!active) return;
  // collect_build calls this only after a success, so from there the check catches a build that
  // succeeded without leaving an artifact.
  if (wb.build.status != BuildStatus::Succeeded || wb.build.artifacts.empty()) {
    set_status(wb, "the fresh build produced no runnable artifact", kError);
    return;
  }
  const auto distribution = project::distribution_or_default(active->target);
  // The job gets its own copies of folder, target, artifact and confirmed files, because the
  // workbench may change while it runs.
  auto [job, refused] = jobs::start<build_jobs::ImageAnswer>(
      [folder = active->project_folder, target = active->target,
       artifact = wb.build.artifacts.front(),
       confirmed = std::move(confirmed)](const jobs::Sender<build_jobs::ImageAnswer>& out) {
        build_jobs::distribution_image(out, folder, target, artifact, confirmed);
      });
  if (refused) {
    set_status(wb, "could not start a background job: " + *refused, kError);
    return;
  }
  // A filled slot is what makes further build-image requests refuse; after a refused start it
  // stays empty, and the command can be given again.
  wb.distribution_image = std::move(job);
  wb.idle_ticks = 0;
  set_status(
      wb, std::string("creating fresh ") + format_label(distribution) + " distribution image\u2026",
      kInfo);
}

namespace {

// The paths one a line, at most a screenful of them.
std::string listed(const std::vector<std::filesystem::path>& paths) {
  constexpr std::size_t kShown = 8;
  std::string out;
  // Each path is flattened to one line, so a line break in a file name cannot pass for another
  // entry.
  for (std::size_t i = 0; i < paths.size() && i < kShown; ++i)
    out += "\n" + unicode_text::one_line(toolchains::path_text(paths[i]));
  // Ten paths give eight lines and "… and 2 more".
  if (paths.size() > kShown)
    out += "\n\u2026 and " + std::to_string(paths.size() - kShown) + " more";
  return out;
}

std::string counted(std::size_t n) {
  return n == 1 ? "1 file" : std::to_string(n) + " files";
}

}  // namespace

tollix_app::ConfirmDialog image_question(std::vector<std::filesystem::path> outside) {
  tollix_app::ConfirmDialog dialog;
  dialog.title = "Put files from outside the project into the image?";
  // The body has to be built before the list is moved into the action below. The action carries
  // the full list, including paths beyond the eight shown.
  dialog.body = "The target's distribution contents name " + counted(outside.size()) +
                " outside the project folder:" + listed(outside) +
                "\nAn image is made to be given away: create it only if you meant these.";
  dialog.confirm_label = "Create";
  dialog.action = tollix_app::confirm_action::CreateImage{std::move(outside)};
  return dialog;
}

tollix_app::ConfirmDialog assets_question(machine_jobs::AssetUpload upload) {
  // Without a configured address the question cannot name the device, so it says how one will be
  // found.
  const std::string to = upload.address
                             ? "the MEGA65 at " + unicode_text::one_line(*upload.address)
                             : std::string("the MEGA65 that mega65_ftp finds on the network");
  tollix_app::ConfirmDialog dialog;
  dialog.title = "Send files from outside the project to the MEGA65?";
  dialog.body = "The target's distribution contents name " + counted(upload.outside.size()) +
                " outside the project folder, which would go to " + to + ":" +
                listed(upload.outside) + "\nSend them only if you meant these.";
  dialog.confirm_label = "Send";
  dialog.action = tollix_app::confirm_action::SendAssets{std::move(upload)};
  return dialog;
}

void collect_asset_transfer(Workbench& wb) {
  // While the transfer is still running, neither branch applies and the status line is left alone.
  jobs::Received<machine_jobs::AssetTransferAnswer> got = jobs::collect(wb.mega65_assets);
  if (got.poll == jobs::Poll::Answer) {
    set_status(wb, std::move(got.value->text), got.value->success ? kInfo : kError);
  } else if (got.poll == jobs::Poll::Closed) {
    set_status(wb, "the asset transfer stopped without answering", kError);
  }
}

void collect_distribution_image(Workbench& wb) {
  jobs::Received<build_jobs::ImageAnswer> got = jobs::collect(wb.distribution_image);
  // Leaving early also keeps the refresh at the end from running on every poll.
  if (got.poll == jobs::Poll::Empty) return;
  if (got.poll == jobs::Poll::Closed) {
    set_status(wb, "the distribution image stopped without answering", kError);
  } else if (const build_jobs::ImageAnswer& answer = *got.value; answer) {
    set_status(wb,
               "created " + answer->image + " with " + std::to_string(answer->files) + " files (" +
                   std::to_string(answer->source_bytes) + " bytes of source data)",
               kInfo);
  } else {
    set_status(wb, answer.error(), kError);
  }
  // The image was written into the project, or part of it was.
  project_changed(wb);
}

Task collect_build(Workbench& wb) {
  // The rest runs only when finish reports that a build has ended.
  if (!finish(wb.build)) return Task::none();
  // The diagnostics are new, so stepping through them starts again from the first.
  wb.next_diagnostic = 0;
  if (wb.build.status == BuildStatus::Failed) {
    // A failure brings up the Build tab even if the output was hidden, and the session is saved
    // with that layout.
    wb.bottom_tab = tollix_app::BottomTab::Build;
    wb.output_visible = true;
    tollix_app::save_session_now(wb);
    // A worker that never answered also goes on the status line; what the tool printed stays
    // in the Build tab.
    if (!wb.build.diagnostics.empty() &&
        wb.build.diagnostics.back().message == kStoppedWithoutAnswer) {
      set_status(wb, wb.build.diagnostics.back().message, kError);
    }
  }
  // Cleared whatever the outcome: if a Build and Run fails, nothing runs, and the next plain build
  // does not inherit the run.
  const tollix_app::AfterBuild after = std::exchange(wb.after_build, tollix_app::AfterBuild::None);
  if (wb.build.status == BuildStatus::Succeeded) {
    if (after == tollix_app::AfterBuild::RunLastArtifact) run_last_artifact(wb);
    if (after == tollix_app::AfterBuild::WriteFreshImage) write_fresh_image(wb);
  }
  // Comes after the follow-up and covers the files of the build itself; an image job started above
  // is still running and gets its own refresh in collect_distribution_image.
  project_changed(wb);
  return tollix_app::resize_editor(wb);
}

}  // namespace build

namespace machines {

// Matches on the wording of the diagnostic, so changing either phrase where the messages are made
// would silence the hint. The result views a string literal and stays valid after the call.
std::optional<std::string_view> setup_hint(std::string_view message, std::string_view machine) {
  if (!message.contains("not configured") && !message.contains("does not point at a file"))
    return std::nullopt;
  if (machine == "c64") return "Set Up Commodore 64\u2026";
  if (machine == "mega65") return "Set Up MEGA65\u2026";
  if (machine == "amiga") return "Set Up Amiga\u2026";
  return std::nullopt;
}

}  // namespace machines

namespace machine_settings {
namespace {

tollix_app::StatusLine attention(std::string text) {
  return {std::move(text), tollix_app::kWarning};
}

// The target's own `ftp` when it holds one (only text counts), else the shared setup's.
std::optional<std::string> ftp_setting(const project::ActiveTarget& active) {
  if (target_holds(active, "mega65-etherload", "ftp"))
    return resolve_tool_setting(active, "mega65-etherload", "ftp");
  return setup_store::tool_setting(active.setup, "mega65-etherload", "ftp");
}

}  // namespace

// Sends nothing: it checks one requirement after another and returns the first that is not met, or
// else a complete upload for start_asset_transfer. Most refusals are warnings that name the
// setting to change.
std::expected<machine_jobs::AssetUpload, tollix_app::StatusLine> mega65_deploy_check(
    const project::ActiveTarget& active) {
  if (active.target.run_target != "mega65-etherload") {
    return std::unexpected(
        attention("the active target does not deploy to a real MEGA65 \u2014 switch targets (" +
                  shortcuts::display_for_chord("\u21E7\u2318T") + ")"));
  }
  const run_targets::TargetLaunchSettings settings(active);
  auto address = etherload::configured_address(settings);
  // An unusable address is refused, but having none is allowed: the upload then goes out without
  // one.
  if (!address) return std::unexpected(attention(std::move(address.error())));
  const std::optional<std::string> ftp = ftp_setting(active);
  // program is a view into ftp, so ftp has to stay alive until the path is copied into the upload.
  // A blank setting counts as none.
  const std::string_view program = ftp ? zqm::unicode::trim(*ftp) : std::string_view();
  if (program.empty()) {
    return std::unexpected(
        attention("no mega65_ftp configured \u2014 set it in Settings \u25B8 Machine, e.g. "
                  "/Applications/M65Connect.app/Contents/Resources/mega65_ftp.osx"));
  }
  if (active.target.assets.empty()) {
    return std::unexpected(attention(
        "no assets declared \u2014 add files in Settings \u25B8 Target under Distribution "
        "contents"));
  }
  auto collected = distribution::collect_inputs(active.project_folder, active.target.assets);
  if (!collected) {
    return std::unexpected(
        tollix_app::StatusLine{std::move(collected.error()), tollix_app::kError});
  }
  // Entries can be declared and still yield no file, which gets its own message.
  if (collected->empty()) {
    return std::unexpected(
        attention("no asset files found \u2014 check Settings \u25B8 Target under Distribution"));
  }
  machine_jobs::AssetUpload upload{.program = std::filesystem::path(std::string(program)),
                                   .files = {},
                                   .address = std::move(*address),
                                   .time_limit = {}};
  std::uint64_t total = 0;
  for (distribution::CollectedFile& file : *collected) {
    for (const machine_jobs::AssetFile& earlier : upload.files) {
      // Folders are lost on the card, and letter case does not tell names apart: "a/Logo.bin" and
      // "b/logo.bin" would land on the same file, so the whole upload is refused.
      if (platform::equal_ignoring_ascii_case(earlier.name, file.name)) {
        return std::unexpected(attention("two assets would land as " + file.name +
                                         " \u2014 the SD card's root is flat"));
      }
    }
    std::error_code error;
    // The size is needed only for the time limit, but asking for it also catches a file that has
    // gone since it was collected.
    const std::uintmax_t size = std::filesystem::file_size(file.path, error);
    if (error) return std::unexpected(assets::not_found_error(file.path));
    total += size;
    // Copied before the next statement moves the path away; in the other order the list would
    // receive a moved-from path.
    if (file.outside) upload.outside.push_back(file.path);
    upload.files.push_back({std::move(file.path), std::move(file.name)});
  }
  upload.time_limit = machine_jobs::asset_time_limit(total);
  return upload;
}

}  // namespace machine_settings

namespace machine_jobs {

void start_asset_transfer(tollix_app::Workbench& wb, AssetUpload upload) {
  // The command checks this too, but an upload can also arrive later, once the question has been
  // answered.
  if (wb.mega65_assets) {
    tollix_app::set_status(wb, "assets are already on their way to the MEGA65",
                           tollix_app::kWarning);
    return;
  }
  // The whole upload goes into the dialog and nothing starts. It has to come back with
  // outside_confirmed set, or the question is asked again.
  if (!upload.outside.empty() && !upload.outside_confirmed) {
    wb.confirm = build::assets_question(std::move(upload));
    return;
  }
  // Put together before upload is moved into the job, since the file names are gone from it
  // afterwards.
  std::string text =
      upload.files.size() == 1
          ? "sending " + upload.files.front().name + " to the MEGA65\u2026"
          : "sending " + std::to_string(upload.files.size()) + " assets to the MEGA65\u2026";
  auto [job, refused] = jobs::start<AssetTransferAnswer>(
      [upload = std::move(upload)](const jobs::Sender<AssetTransferAnswer>& out) {
        asset_transfer(out, upload);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  // Filled only once the job has started, so a refused start does not block the next attempt.
  wb.mega65_assets = std::move(job);
  wb.idle_ticks = 0;
  tollix_app::set_status(wb, std::move(text), tollix_app::kInfo);
}

}  // namespace machine_jobs
