/*
 * Builds a complete FileManager from its inputs and returns it with a batch of two listing tasks,
 * one for each pane. The order matters: the bell exists before the approval inbox and the queue
 * that point to it, and the panes exist before their listings are made. Problems with the
 * settings, the migration or the theme become notices instead of stopping the boot. The embedded
 * constructor only gathers the inputs and then runs the same boot.
 */
#include "vessmer-file-manager/src/app/boot/boot.hpp"

#include "vessmer-file-manager/src/app/jobs/job_bell.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "vessmer-file-manager/src/app/jobs/job_bell.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/machines/legacy.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace app {
namespace {

// Gives a text size from 8 to 40, with 15 when none is set: 4 becomes 8 and 72 becomes 40. NaN has
// to be caught before the clamp, since its comparisons are all false and std::clamp would pass it
// through.
float clamped_text_size(std::optional<float> font_size) {
  const float size = font_size.value_or(15.0f);
  if (std::isnan(size)) return 15.0f;
  return std::clamp(size, 8.0f, 40.0f);
}

// Lists the side's location with the side's generation; the answer is Reloaded.
Task list_side(const FileManager& fm, Side side) {
  return reload_task(side, fm.nav_generation[index_of(side)], pane_of(fm, side).location,
                     fm.router);
}

}  // namespace

std::pair<FileManager, Task> file_manager_boot(BootInputs inputs) {
  FileManager fm;
  fm.router = std::move(inputs.router);
  fm.local_provider = std::move(inputs.local_provider);
  fm.config = std::move(inputs.config);
  // A second copy of the settings as they were handed in, taken before anything in the boot can
  // change fm.config.
  fm.config_as_read = fm.config;
  fm.config_path = std::move(inputs.config_path);
  fm.setup_path = std::move(inputs.setup_path);
  fm.surface = inputs.surface;
  const bool own_window = fm.surface == SurfaceKind::OwnWindow;

  theme::LoadOutcome theme = theme::load_or_default(kAppName, fm.config.theme, kFallbackTheme);
  fm.theme = std::move(theme.theme);
  fm.text_size = clamped_text_size(fm.config.font_size);

  fm.job_bell = std::make_shared<JobBell>();
  // An embedded File Manager gets an approval inbox that rings the job bell on each send. With a
  // window of its own both approval members stay as constructed.
  if (!own_window) {
    auto [sender, inbox] = approval::make_host();
    fm.approval_sender = std::move(sender);
    fm.approval = std::make_unique<approval::ApprovalInbox>(std::move(inbox));
    fm.approval->receiver.ring_on_send(
        std::shared_ptr<platform::Doorbell>(fm.job_bell, &fm.job_bell->bell));
  }
  fm.queue = std::make_unique<queue::TransferQueue>();
  // The aliasing shared_ptr points to the bell member but shares ownership of the whole JobBell,
  // so the bell stays alive as long as the queue or the inbox holds it.
  fm.queue->bell = std::shared_ptr<platform::Doorbell>(fm.job_bell, &fm.job_bell->bell);
  fm.queue->router = fm.router;
  // Must follow the approval block above, which fills approval_sender; earlier, the queue would
  // get the empty value even when embedded.
  fm.queue->host = fm.approval_sender;

  fm.left = pane::make(std::move(inputs.left));
  fm.right = pane::make(std::move(inputs.right));

  std::error_code missing;
  // The error_code overload keeps a failed lookup from throwing; a path that cannot be checked
  // counts as absent and the input stays as it was.
  if (std::filesystem::exists(std::filesystem::path(kM65ConnectFtp), missing)) {
    fm.mega65_tool_input = std::string(kM65ConnectFtp);
  }
  fm.theme_names = theme::available_names(kAppName);
  fm.run = fm_state::new_with_opener(own_window);
  fm.keychain = std::move(inputs.keychain);
  if (!fm.keychain && own_window) fm.keychain = keychain::system_keychain();

  // The branches exclude each other in this order: after a read error, or without a config path,
  // no migration is tried, so unreadable settings are not touched by it.
  if (inputs.config_read_error) {
    const std::string& error = *inputs.config_read_error;
    std::fprintf(stderr, "vessmer-file-manager: %s\n", error.c_str());
    std::fflush(stderr);
    const std::string path = fm.config_path ? fm.config_path->string() : std::string();
    push_notice(
        fm, "Config could not be read and will not be written: " + path + " (" + error + ")", 2);
    // Moved last, because the messages above still read the text through a reference to it.
    fm.config_read_error = std::move(inputs.config_read_error);
  } else if (!fm.config_path) {
    // Without a home folder no settings file is read, moved or written.
    push_notice(fm, std::string(config::no_home_status()), 2);
  } else if (fm.surface != SurfaceKind::ReadOnly) {
    auto migrated = machines::migrate_legacy_connections(*fm.config_path, fm.setup_path);
    if (!migrated) {
      // The notice reads the error text before the next line moves it into migration_error.
      push_notice(fm, migrated.error(), 2);
      fm.migration_error = std::move(migrated.error());
    } else {
      for (machines::Notice& notice : *migrated) {
        push_notice(fm, std::move(notice.text), notice.level);
      }
    }
  }
  if (theme.error) {
    push_notice(fm,
                "Could not load the selected theme: " + theme.error->message() + ". Using '" +
                    std::string(kFallbackTheme) + "'.",
                2);
  }

  std::vector<Task> listings;
  // Both tasks are made while fm is still whole; the return below moves it away.
  listings.push_back(list_side(fm, Side::Left));
  listings.push_back(list_side(fm, Side::Right));
  Task task = Task::batch(std::move(listings));
  return {std::move(fm), std::move(task)};
}

std::pair<FileManager, Task> new_embedded(provider::ProviderLocation left,
                                          provider::ProviderLocation right,
                                          std::shared_ptr<keychain::Keychain> keychain) {
  BootInputs inputs;
  inputs.config_path = config::config_file_path(kAppName);
  inputs.setup_path = setup_store::default_path();
  inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  // The router is given the same local provider that the File Manager keeps, so both refer to one
  // object.
  inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
  config::Loaded loaded = config::start_hosted(inputs.config_path);
  // The settings and a possible read error are taken together, so the boot can run with the loaded
  // config and still report the error.
  inputs.config = std::move(loaded.config);
  inputs.config_read_error = std::move(loaded.error);
  inputs.left = std::move(left);
  inputs.right = std::move(right);
  inputs.surface = SurfaceKind::WorkbenchPane;
  inputs.keychain = std::move(keychain);
  return file_manager_boot(std::move(inputs));
}

}  // namespace app
