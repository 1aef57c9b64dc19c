#ifndef NODLOG_TESTS_HEADLESS_CHROMIUM_H_
#define NODLOG_TESTS_HEADLESS_CHROMIUM_H_

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process.h"

namespace nodlog::testing {

// The environment the tests run outside tools in (tmux, Chromium, which).
inline const std::vector<std::string> kToolEnv = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                                  "LC_ALL=C.UTF-8"};

// Headless Chromium with its own profile directory, nothing fetched from the network.
inline std::vector<std::string> ChromiumFlags(const std::string& profile) {
  std::vector<std::string> flags = {NODLOG_CHROMIUM,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile};
  if (geteuid() == 0) flags.push_back("--no-sandbox");
  return flags;
}

// A PNG file's pixels, 8-bit RGB rows from the top; empty when it cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // The colour at (x, y) as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 |
           rgb[i + 2];
  }
};

inline Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) {
    p.rgb.clear();
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_HEADLESS_CHROMIUM_H_
