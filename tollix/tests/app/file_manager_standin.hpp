// The File Manager's side of the write guard, played by the test: it asks approval for its
// operations under request ids of its own, reports what they changed, and keeps every verdict
// the workbench sends back to its pane.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tollix/src/app/file_changes.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"

namespace tollix_test {

class FileManagerStandIn final : public fm_bridge::FileManagerPane {
 public:
  using Verdict = std::optional<std::string>;  // nothing: go ahead
  // What `verdict` gives for a request that may go ahead.
  static inline const std::optional<Verdict> kGoAhead{std::in_place};

  // Opens its pane in the workbench: verdicts come here from now on.
  static std::shared_ptr<FileManagerStandIn> open(tollix_app::Workbench& wb) {
    auto pane = std::make_shared<FileManagerStandIn>();
    wb.file_manager_pane = pane;
    return pane;
  }

  void answer_approval(std::uint64_t request, Verdict refusal) override {
    verdicts[request] = std::move(refusal);
  }
  // Its input side stays idle: no layer of its own, never busy, nothing done with events.
  bool has_modal_layer() const override { return false; }
  bool busy_guard() override { return false; }
  tollix_app::Task forward_event(const toolkit::Event&) override {
    return tollix_app::Task::none();
  }
  tollix_app::Task navigate(fm_bridge::NavigationRequest) override {
    return tollix_app::Task::none();
  }
  void set_theme(const theme::ResolvedTheme&) override {}

  // Asks for an operation under the next request id and gives the id back.
  std::uint64_t ask(tollix_app::Workbench& wb, std::uint8_t kind, std::optional<std::string> source,
                    std::optional<std::string> target) {
    const std::uint64_t id = next_id++;
    write_guard::check_file_operation(
        wb, id, approval::ApprovalRequest{std::move(source), std::move(target), 0, kind});
    return id;
  }
  // The verdict the request got; nothing while none came.
  [[nodiscard]] std::optional<Verdict> verdict(std::uint64_t request) const {
    const auto found = verdicts.find(request);
    if (found == verdicts.end()) return std::nullopt;
    return found->second;
  }
  // The operation ended having changed what the report says.
  [[nodiscard]] tollix_app::Task report(tollix_app::Workbench& wb, std::uint64_t request,
                                        fm_bridge::FileChangeSet changes = {}) {
    return write_guard::apply_file_operation(wb, request, std::move(changes));
  }

  std::map<std::uint64_t, Verdict> verdicts;
  std::uint64_t next_id = 1;
};

// One approved File Manager operation that takes `path` away, under way while this lives; its
// empty change report ends it.
class FileManagerOperation {
 public:
  FileManagerOperation(tollix_app::Workbench& wb, const std::filesystem::path& path)
      : wb_(wb), pane_(FileManagerStandIn::open(wb)) {
    request_ = pane_->ask(wb, approval::kDelete, path.string(), std::nullopt);
    EXPECT_EQ(pane_->verdict(request_), FileManagerStandIn::kGoAhead)
        << "the operation on " << path << " was not approved";
  }
  ~FileManagerOperation() { static_cast<void>(pane_->report(wb_, request_)); }
  FileManagerOperation(const FileManagerOperation&) = delete;
  FileManagerOperation& operator=(const FileManagerOperation&) = delete;

 private:
  tollix_app::Workbench& wb_;
  std::shared_ptr<FileManagerStandIn> pane_;
  std::uint64_t request_ = 0;
};

}  // namespace tollix_test
