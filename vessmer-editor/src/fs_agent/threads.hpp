// Named, detached threads; a failure to create one is a value with the system's text.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace fs_agent {

// Linux keeps 15 bytes of a thread's name; longer names are cut to fit.
[[nodiscard]] std::expected<void, std::string> start_thread(std::string name,
                                                            std::function<void()> body);
void write_stderr_line(const std::string& line);

}  // namespace fs_agent
