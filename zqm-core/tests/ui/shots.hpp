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

inline bool save_shot(const QImage& image, const std::string& name) {
  const std::filesystem::path dir(ZQM_UI_SHOTS);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return image.save(QString::fromStdString((dir / name).string()), "PNG");
}

}  // namespace zqm_ui::testing
