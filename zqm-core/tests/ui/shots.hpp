// Screenshots of views for people to look at, written to the build's shots folder.
#pragma once

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

#ifndef ZQM_UI_SHOTS
#define ZQM_UI_SHOTS "shots"
#endif

namespace zqm_ui::testing {

// A name may lead with folders under the shots folder ("strip/tab-strip.png"): a program that
// joins the view tests of several groups keeps each group's pictures where they were.
inline bool save_shot(const QImage& image, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(ZQM_UI_SHOTS) / name;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace zqm_ui::testing
