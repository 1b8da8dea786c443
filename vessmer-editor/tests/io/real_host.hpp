// The editor's real file access (the read client with its helper process and the save agent)
// for end-to-end tests, with the test as the loop: the queued work goes out after every
// update, and answers are taken when the file access rings.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "vessmer-editor/src/program/file_access.hpp"

namespace io_test {

class RealHost {
 public:
  explicit RealHost(std::string helper_program) : files_(std::move(helper_program)) {
    files_.on_answers([this] {
      std::lock_guard lock(mutex_);
      rung_ = true;
      rung_changed_.notify_one();
    });
  }
  ~RealHost() { files_.on_answers({}); }

  // Runs the loop until no read or save of the window is outstanding.
  bool settle(editor_app::EditorApp& app,
              std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (auto refused = files_.route(app); !refused.empty(); refused = files_.route(app))
        deliver(app, std::move(refused));
      if (app.outbox.empty() && app.save_outbox.empty() && files_.idle()) return true;
      std::unique_lock lock(mutex_);
      if (!rung_changed_.wait_until(lock, end, [this] { return rung_; })) return false;
      rung_ = false;
      lock.unlock();
      deliver(app, files_.collect());
    }
  }

 private:
  static void deliver(editor_app::EditorApp& app, std::vector<editor_app::EditorMessage> messages) {
    for (auto& m : messages) static_cast<void>(editor_app::update(app, std::move(m)));
  }

  std::mutex mutex_;
  std::condition_variable rung_changed_;
  bool rung_ = false;
  editor_program::FileAccess files_;
};

}  // namespace io_test
