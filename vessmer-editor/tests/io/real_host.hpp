// The editor's host for end-to-end tests: the real read client with its helper process and
// the real save agent, wired to one editor window the way the workbench wires them.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/io/agent_bridge.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/save_agent/save_agent.hpp"

namespace io_test {

class RealHost {
 public:
  explicit RealHost(std::string helper_program)
      : client_(fs_agent::start(std::move(helper_program))), agent_(save_agent::new_agent()) {}

  // Hands the queued reads to the client and the queued saves to the agent.
  void drain(editor_app::EditorApp& app) {
    auto reads = std::move(app.outbox);
    app.outbox.clear();
    for (auto& request : reads) {
      if (!editor_app::read_wanted(app, request.id)) continue;
      auto admitted =
          fs_agent::admit_reads(*client_, editor_io::owner_key(request), std::move(request.body));
      if (admitted) {
        reads_[*admitted] = request.id;
      } else {
        deliver(app, editor_app::file_access::ReadFailed{
                         request.id, fs_agent::fmt_admission_refusal(admitted.error())});
      }
    }
    auto saves = std::move(app.save_outbox);
    app.save_outbox.clear();
    for (auto& job : saves) {
      const std::uint64_t id = job.id;
      auto started = save_agent::start_write(agent_, editor_io::save_request(std::move(job)));
      if (started) {
        saves_[*started] = id;
      } else {
        deliver(app, editor_app::file_access::SaveRefused{
                         id, save_agent::fmt_start_refusal(started.error())});
      }
    }
  }

  // Delivers what has come back; whether anything did.
  bool collect(editor_app::EditorApp& app) {
    bool any = false;
    for (auto& answer : fs_agent::take_answers(*client_)) {
      const auto found = reads_.find(answer.id);
      if (found == reads_.end()) continue;
      answer.id = found->second;
      reads_.erase(found);
      deliver(app, editor_app::file_access::ReadAnswered{std::move(answer)});
      any = true;
    }
    for (auto& write : save_agent::collect_finished(agent_)) {
      const auto found = saves_.find(write.save_id);
      if (found == saves_.end()) continue;
      const std::uint64_t job = found->second;
      saves_.erase(found);
      deliver(app, editor_app::file_access::SaveFinished{
                       job, editor_io::editor_outcome(std::move(write.outcome))});
      any = true;
    }
    return any;
  }

  // Runs the loop until no read or save of the window is outstanding.
  bool settle(editor_app::EditorApp& app,
              std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      drain(app);
      collect(app);
      if (app.outbox.empty() && app.save_outbox.empty() && reads_.empty() && saves_.empty())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  static void deliver(editor_app::EditorApp& app, editor_app::FileAccessCompletion completion) {
    auto payload = std::make_shared<editor_app::FileAccessPayload>(
        editor_app::FileAccessPayload{std::move(completion)});
    static_cast<void>(editor_app::update(app, editor_app::message::FileAccessEvent{payload}));
  }

  std::unique_ptr<fs_agent::ReadClient> client_;
  save_agent::SaveAgent agent_;
  std::map<std::uint64_t, std::uint64_t> reads_;  // client id -> editor id
  std::map<std::uint64_t, std::uint64_t> saves_;  // save id -> editor job id
};

}  // namespace io_test
