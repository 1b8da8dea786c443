// The editor window's file access, as every host of the editor wires it: the read client with
// its helper process and the save agent with its writer threads. After each update the
// window's queued reads and saves go out; what comes back returns as editor messages. The
// helper's reader threads and the writers ring a bell when something arrives, so a host's
// loop takes answers when told instead of looking for them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/save_agent/save_agent.hpp"

namespace editor_program {

// Rung from any thread; tells the loop once until the loop has looked.
class AnswerBell;

class FileAccess {
 public:
  // Starts the read client over `helper_program` (an absolute path to this program).
  explicit FileAccess(std::string helper_program);
  // Over a client whose background half the caller plays (tests).
  explicit FileAccess(std::unique_ptr<fs_agent::ReadClient> client);
  ~FileAccess();
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  // The key a read is admitted under: given the request and the key the window chose, the
  // host's answer (a host that knows its roots files a path under the root holding it).
  using AdmissionKey =
      std::function<fs_agent::OwnerKey(const fs_agent::RequestBody& body, fs_agent::OwnerKey key)>;
  void set_admission_key(AdmissionKey choose) { admission_key_ = std::move(choose); }

  // Starts the read helper ahead of the first read, so that read does not wait for the
  // program to load.
  void prepare_helper() { fs_agent::prepare_helper(*client_); }

  // From now on `wake` runs (on a helper or writer thread) when an answer or a finished write
  // may be waiting; at once when one arrived before. Runs once until `collect` is called.
  void on_answers(std::function<void()> wake);

  // Abandons admitted reads the window no longer waits for, then hands the window's queued
  // reads to the client and its saves to the agent. A read the client has no room for yet is
  // kept and offered again on the next route; what was refused otherwise comes back as
  // messages.
  [[nodiscard]] std::vector<editor_app::EditorMessage> route(editor_app::EditorApp& app);
  // The answers and finished writes that arrived, reads first, as messages for the window.
  [[nodiscard]] std::vector<editor_app::EditorMessage> collect();
  // Nothing admitted, held or being written.
  [[nodiscard]] bool idle() const { return reads_.empty() && held_.empty() && saves_.empty(); }

 private:
  std::shared_ptr<AnswerBell> bell_;
  AdmissionKey admission_key_;
  std::unique_ptr<fs_agent::ReadClient> client_;
  save_agent::SaveAgent agent_;
  std::map<std::uint64_t, std::uint64_t> reads_;  // client id -> window request id
  std::vector<editor_app::OutboxRequest> held_;   // refused for room, offered again in order
  std::map<std::uint64_t, std::uint64_t> saves_;  // save id -> window job id
};

}  // namespace editor_program
