// The stand-in mega65_ftp of the tests, installed into a private folder: the card is the
// folder card/ beside it, each run's arguments are recorded, and a behaviour file makes a run
// hang, flood, leave a grandchild or print a chosen line.
#pragma once

#include "vessmer-transfer/src/mega65ftp/driver.hpp"

#include <string>
#include <vector>

namespace transfer_test {

class FakeMega65Ftp {
 public:
  FakeMega65Ftp();
  ~FakeMega65Ftp();
  FakeMega65Ftp(const FakeMega65Ftp&) = delete;
  FakeMega65Ftp& operator=(const FakeMega65Ftp&) = delete;

  // Empty when the fake could not be installed; otherwise its absolute path.
  [[nodiscard]] const std::string& program() const { return program_; }
  [[nodiscard]] const std::string& folder() const { return folder_; }
  // The host folder behind the card's root.
  [[nodiscard]] std::string card() const { return folder_ + "/card"; }
  // A tool for the card image target (the image path is only passed on) with a 10 s limit.
  [[nodiscard]] mega65_ftp::Mega65FtpTool tool() const;

  // Replaces the behaviour file: instructions one a line ("hang", "stdout <text>", …).
  void behave(const std::string& instructions) const;
  // The argument vectors of the runs so far, in order.
  [[nodiscard]] std::vector<std::vector<std::string>> runs() const;

  [[nodiscard]] std::string read(const std::string& path) const;
  void write(const std::string& path, const std::string& bytes) const;

 private:
  std::string folder_;
  std::string program_;
};

}  // namespace transfer_test
