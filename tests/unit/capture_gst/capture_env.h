// What the capture tests share: GStreamer pointed at the test device
// plugin (set before the backend first starts GStreamer), the devices of
// a test, a private folder for the files it writes, and a JPEG reader.
#pragma once
// jpeglib.h needs FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/capture.h"

namespace capture_test {

// Failures are logged (TAVRINE_LOG=1, read once per process): set before
// anything can log.
inline const bool LOGGING = setenv("TAVRINE_LOG", "1", 1) == 0;

inline void useDevices(const char* description) {
  setenv("GST_PLUGIN_PATH", TAVRINE_TEST_PLUGIN_DIR, 1);
  setenv("GST_REGISTRY", TAVRINE_TEST_REGISTRY, 1);
  setenv("TAVRINE_TEST_DEVICES", description, 1);
}

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tavrine-capture-XXXXXX";
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::u16string file(const char* name) const {
    std::string p = (path / name).string();
    return std::u16string(p.begin(), p.end());
  }
};

inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Picture {
  bool ok = false;
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;  // packed rows, 3 bytes per pixel
  const unsigned char* at(unsigned x, unsigned y) const { return &rgb[(y * width + x) * 3]; }
};

struct JpegFail {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Decodes a JPEG file; ok false when it is not a whole JPEG picture.
inline Picture readJpeg(const std::filesystem::path& file) {
  Picture pic;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return pic;
  jpeg_decompress_struct info;
  JpegFail fail;
  info.err = jpeg_std_error(&fail.manager);
  fail.manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1);
  };
  if (setjmp(fail.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    pic.ok = false;
    return pic;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  pic.width = info.output_width;
  pic.height = info.output_height;
  pic.rgb.resize(static_cast<size_t>(pic.width) * pic.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &pic.rgb[static_cast<size_t>(info.output_scanline) * pic.width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  pic.ok = true;
  return pic;
}

}  // namespace capture_test
