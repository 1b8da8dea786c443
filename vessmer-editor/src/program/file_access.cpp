#include "vessmer-editor/src/program/file_access.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"
#include "vessmer-editor/src/io/agent_bridge.hpp"
#include "vessmer-editor/src/io/load.hpp"

namespace editor_program {

class AnswerBell {
 public:
  void ring() {
    std::lock_guard lock(mutex_);
    if (rung_) return;
    rung_ = true;
    if (wake_) wake_();
  }
  void connect(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    if (rung_ && wake_) wake_();
  }
  // The loop is looking now: the next arrival rings again.
  void heard() {
    std::lock_guard lock(mutex_);
    rung_ = false;
  }

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  bool rung_ = false;
};

namespace {

editor_app::EditorMessage completion(editor_app::FileAccessCompletion done) {
  return editor_app::message::FileAccessEvent{std::make_shared<editor_app::FileAccessPayload>(
      editor_app::FileAccessPayload{std::move(done)})};
}

// The client's events pass through a thread of ours that rings after each: the client itself
// only ever looks when asked. The thread ends once the helper's threads and the client are gone.
void relay_events(fs_agent::ReadClient& client, const std::shared_ptr<AnswerBell>& bell) {
  auto [to_client, from_relay] = platform::Channel<fs_agent::ClientEvent>::make();
  auto from_helper = std::make_shared<platform::Receiver<fs_agent::ClientEvent>>(
      std::exchange(client.events, std::move(from_relay)));
  auto relay = fs_agent::start_thread(
      "zqm-fs-relay", [from_helper, to_client = std::move(to_client), bell]() mutable {
        while (auto event = from_helper->recv()) {
          if (to_client.send(std::move(*event))) return;  // the client is gone
          bell->ring();
        }
      });
  if (!relay) {
    client.events = std::move(*from_helper);
    if (!client.failure) client.failure = "no thread to pass on its answers: " + relay.error();
  }
}

save_agent::SaveAgent ringing_agent(const std::shared_ptr<AnswerBell>& bell) {
  return save_agent::new_agent([bell](std::string name, std::function<void()> body) {
    // The writer has sent its outcome (or given up) when its body returns.
    return fs_agent::start_thread(std::move(name), [body = std::move(body), bell] {
      body();
      bell->ring();
    });
  });
}

}  // namespace

FileAccess::FileAccess(std::string helper_program)
    : FileAccess(fs_agent::start(std::move(helper_program))) {}

FileAccess::FileAccess(std::unique_ptr<fs_agent::ReadClient> client)
    : bell_(std::make_shared<AnswerBell>()),
      client_(std::move(client)),
      agent_(ringing_agent(bell_)) {
  relay_events(*client_, bell_);
}

FileAccess::~FileAccess() = default;

void FileAccess::on_answers(std::function<void()> wake) {
  bell_->connect(std::move(wake));
}

std::vector<editor_app::EditorMessage> FileAccess::route(editor_app::EditorApp& app) {
  std::vector<editor_app::EditorMessage> refused;
  for (auto it = reads_.begin(); it != reads_.end();) {
    if (editor_app::read_wanted(app, it->second)) {
      ++it;
      continue;
    }
    // Its made-up answer is for nobody.
    static_cast<void>(fs_agent::abandon_reads(*client_, it->first));
    it = reads_.erase(it);
  }
  if (std::exchange(app.forget_read_failure, false)) fs_agent::clear_failure(*client_);

  // Reads the client refused as too many waiting are held here, oldest first, and offered
  // again on every route, before the window's new ones: answers free room between routes. A
  // read held for a key puts every later read of that key behind it, so each key keeps its
  // order.
  auto reads = std::exchange(held_, {});
  for (auto& request : std::exchange(app.outbox, {})) reads.push_back(std::move(request));
  std::vector<fs_agent::OwnerKey> held_keys;
  for (auto& request : reads) {
    if (!editor_app::read_wanted(app, request.id)) continue;
    fs_agent::OwnerKey key = editor_io::owner_key(request);
    if (admission_key_) key = admission_key_(request.body, key);
    if (std::ranges::find(held_keys, key) != held_keys.end()) {
      held_.push_back(std::move(request));
      continue;
    }
    auto admitted = fs_agent::admit_reads(*client_, key, request.body);
    if (admitted) {
      reads_[*admitted] = request.id;
    } else if (std::holds_alternative<fs_agent::ReadRefusal::QueueFull>(admitted.error().value)) {
      held_keys.push_back(key);
      held_.push_back(std::move(request));
    } else {
      refused.push_back(completion(editor_app::file_access::ReadFailed{
          request.id, fs_agent::fmt_admission_refusal(admitted.error())}));
    }
  }
  auto saves = std::exchange(app.save_outbox, {});
  for (auto& job : saves) {
    const std::uint64_t id = job.id;
    auto started = save_agent::start_write(agent_, editor_io::save_request(std::move(job)));
    if (started) {
      saves_[*started] = id;
    } else {
      refused.push_back(completion(editor_app::file_access::SaveRefused{
          id, save_agent::fmt_start_refusal(started.error())}));
    }
  }
  return refused;
}

std::vector<editor_app::EditorMessage> FileAccess::collect() {
  bell_->heard();
  std::vector<editor_app::EditorMessage> arrived;
  for (auto& answer : fs_agent::take_answers(*client_)) {
    const auto found = reads_.find(answer.id);
    if (found == reads_.end()) continue;
    answer.id = found->second;
    reads_.erase(found);
    arrived.push_back(completion(editor_app::file_access::ReadAnswered{std::move(answer)}));
  }
  for (auto& write : save_agent::collect_finished(agent_)) {
    const auto found = saves_.find(write.save_id);
    if (found == saves_.end()) continue;
    const std::uint64_t job = found->second;
    saves_.erase(found);
    arrived.push_back(completion(editor_app::file_access::SaveFinished{
        job, editor_io::editor_outcome(std::move(write.outcome))}));
  }
  return arrived;
}

}  // namespace editor_program
