// The system clipboard as the GUI layer sees it: a port the host fills in. Widgets reach it
// through the event shell (paste must read at once); tasks reach it through the runner.
#pragma once

#include <optional>
#include <string>

namespace toolkit {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text, or nothing when it holds none.
  virtual std::optional<std::string> read() const = 0;
  virtual void write(std::string text) = 0;
};

// A clipboard in memory, for tests and headless use.
class MemoryClipboard final : public Clipboard {
 public:
  std::optional<std::string> read() const override { return text_; }
  void write(std::string text) override { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};

}  // namespace toolkit
