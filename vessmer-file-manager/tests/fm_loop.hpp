// A File Manager booted on a temporary folder tree inside the toolkit's real loop: its jobs run
// on the runtime's worker threads and their answers come back through the loop's inbox, as in
// the workbench. Beside the host-folder provider the router holds two devices kept in memory
// whose listings a test can hold back or make throw: "memory", a disk image that waits as long
// as it takes, and "mount", a folder of a remote mount that the time-out guards.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/runtime.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"
#include "vessmer-file-manager/tests/memory_provider.hpp"

namespace fm_loop {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;

// The tree: root/{src/{main.asm, lib/}, docs/{readme.txt}, notes.txt}.
class FileManagerLoop : public ::testing::Test {
 protected:
  FileManagerLoop() : root(local_fixture::real(folder.path()) + "/tree") {
    for (const char* sub : {"", "/src", "/src/lib", "/docs"}) ::mkdir((root + sub).c_str(), 0700);
    platform::testing::write_text(root + "/src/main.asm", "lda #0\n");
    platform::testing::write_text(root + "/docs/readme.txt", "read me\n");
    platform::testing::write_text(root + "/notes.txt", "notes\n");
    local = std::make_shared<local::LocalProvider>(local_fixture::kLocal);
    router = std::make_shared<router::ProviderRouter>(local);
    device = std::make_shared<memory_provider::MemoryProvider>(
        memory_provider::MemoryProvider::all_capabilities(), provider::ProviderId{"memory"},
        provider::LocationKind::Image);
    device->add("", "games", "", provider::EntryKind::Directory);
    device->add(games(), "elite.prg", "ab");
    router->register_provider(device);
    remote = std::make_shared<memory_provider::MemoryProvider>(
        memory_provider::MemoryProvider::all_capabilities(), provider::ProviderId{"mount"},
        provider::LocationKind::Remote);
    remote->add("", "src", "", provider::EntryKind::Directory);
    router->register_provider(remote);
  }
  ~FileManagerLoop() override {
    // Held work ends before the loop joins its workers.
    device->faults.release_lists->store(true);
    remote->faults.release_lists->store(true);
  }

  // The device's folder "games".
  [[nodiscard]] static std::string games() {
    return memory_provider::MemoryProvider::child("", "games");
  }
  [[nodiscard]] provider::ProviderLocation on(memory_provider::MemoryProvider& p,
                                              const std::string& opaque) const {
    return *p.location({p.id(), opaque});
  }

  // Boots with the left pane on `left` and the right on `right` (both host folders of the
  // tree by default) and waits for both listings.
  void boot(std::optional<provider::ProviderLocation> left = {},
            std::optional<provider::ProviderLocation> right = {}) {
    app::BootInputs inputs;
    inputs.router = router;
    inputs.local_provider = local;
    inputs.left = left ? *left : at(root);
    inputs.right = right ? *right : at(root + "/src");
    inputs.config_path = local_fixture::real(folder.path()) + "/config.json";
    inputs.setup_path = local_fixture::real(folder.path()) + "/setup.json";
    if (adjust_boot) adjust_boot(inputs);
    application = std::make_unique<Application>(
        [inputs] { return app::file_manager_boot(inputs); },
        [this](FileManager& fm, FileManagerMessage m) {
          auto task = app::file_manager_update(fm, std::move(m));
          if (injected) {
            task = app::Task::batch({std::move(task), injected(fm)});
            injected = nullptr;
          }
          return task;
        },
        [this](const FileManager& fm) -> toolkit::Element<FileManagerMessage> {
          if (draw) return draw(fm);
          return toolkit::column<FileManagerMessage>();
        },
        [](const FileManager& fm) { return app::subscription(fm); });
    runtime = std::make_unique<toolkit::Runtime>(*application, host, cells, window);
    host.attach(*runtime);
    runtime->boot();
    settle([&] { return !loading(Side::Left) && !loading(Side::Right); });
  }

  // Runs the task as an update would return it, with the state as it is then.
  void run(std::function<app::Task(FileManager&)> make) {
    injected = std::move(make);
    send(app::message::Ignored{});
  }

  [[nodiscard]] provider::ProviderLocation at(const std::string& path) const {
    auto location = local::location_for_path(local_fixture::kLocal, path);
    EXPECT_TRUE(location.has_value()) << path;
    return *location;
  }
  [[nodiscard]] provider::EntryId entry(const std::string& folder, const std::string& name) const {
    return {at(folder).id, folder + "/" + name};
  }

  FileManager& fm() { return application->state(); }
  pane::Pane& pane(Side side) { return app::pane_of(fm(), side); }
  [[nodiscard]] bool loading(Side side) {
    return std::holds_alternative<pane::Loading>(pane(side).listing);
  }
  [[nodiscard]] std::vector<std::string> names(Side side) {
    std::vector<std::string> out;
    for (const auto& row : pane::visible_rows(pane(side))) out.push_back(row.entry->name);
    return out;
  }

  // Sends the message through the loop, as a view or a key would.
  void send(FileManagerMessage message) { runtime->send(toolkit::AnyMessage(std::move(message))); }
  // Runs what the workers handed back until `done` holds or a generous bound passes.
  bool settle(const std::function<bool()>& done,
              std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      runtime->drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Everything the host would take now, in order.
  std::vector<app::HostRequest> drain_requests() {
    std::vector<app::HostRequest> out;
    while (auto request = app::next_host_request(fm())) out.push_back(std::move(*request));
    return out;
  }
  [[nodiscard]] std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : fm().notices) out.push_back(n.text);
    return out;
  }

  using Application = toolkit::Application<FileManager, FileManagerMessage>;
  platform::testing::TempFolder folder;
  std::string root;
  std::shared_ptr<local::LocalProvider> local;
  std::shared_ptr<router::ProviderRouter> router;
  std::shared_ptr<memory_provider::MemoryProvider> device;
  std::shared_ptr<memory_provider::MemoryProvider> remote;
  std::function<app::Task(FileManager&)> injected;
  // The tree the loop lays out and operations walk; none drawn by default.
  std::function<toolkit::Element<FileManagerMessage>(const FileManager&)> draw;
  toolkit::Size window{800, 600};
  // Changes what the File Manager boots with (its surface, its keychain) before it boots.
  std::function<void(app::BootInputs&)> adjust_boot;
  std::unique_ptr<Application> application;
  toolkit::TestHost host;
  toolkit::FixedCellMeasurer cells;
  std::unique_ptr<toolkit::Runtime> runtime;
};

}  // namespace fm_loop
