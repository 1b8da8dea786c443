// The whole process a user's copy of every file out of a disk image costs, for timing beside the
// peer's whole run (hyperfine): boots the router and the transfer queue, copies every file of
// the image into the folder through the queue and exits. `image_copy_driver --make FOLDER`
// writes the three full images into FOLDER first.
#include <cstdio>
#include <cstring>
#include <string>

#include "vessmer-file-manager/bench/image_copy.hpp"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
    for (auto kind : {image_copy::Image::D64, image_copy::Image::D81, image_copy::Image::Adf}) {
      if (!image_copy::make_image(argv[2], kind)) {
        std::fprintf(stderr, "cannot make %s\n", image_copy::file_name(kind));
        return 1;
      }
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IMAGE FOLDER | --make FOLDER\n", argv[0]);
    return 2;
  }
  queue::TransferQueue jobs;
  jobs.router = image_copy::make_router();
  jobs.bell = std::make_shared<platform::Doorbell>();
  auto job = image_copy::prepare(*jobs.router, argv[1], argv[2]);
  if (!job) {
    std::fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return image_copy::run_job(jobs, std::move(*job)) ? 0 : 1;
}
