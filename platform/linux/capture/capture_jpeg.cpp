// Photos as JPEG files with libjpeg-turbo: the picture is encoded in
// memory and then written in one piece, so a failed encoding leaves no
// file behind.
// jpeglib.h needs FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <string>

#include "platform/capture.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/syscalls.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

constexpr const char* WHAT = "Capture photo";

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jumpOut(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  error->manager.format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Encodes into a buffer that the caller frees with free(); false on any
// error of the library, whose message is left in `error`. No object with
// a destructor lives in here, as the library's errors leave by longjmp.
bool encode(uint32_t width, uint32_t height, const uint8_t* firstRow, ptrdiff_t stride, int quality,
            unsigned char** bytes, unsigned long* size, JpegError& error) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jumpOut;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, bytes, size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(firstRow +
                                        static_cast<ptrdiff_t>(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool writeJpegFile(const std::u16string& path, uint32_t width, uint32_t height,
                   const uint8_t* firstRow, ptrdiff_t stride, int quality) {
  std::string p = text::utf16ToUtf8(path);
  if (width == 0 || height == 0 || !firstRow) {
    logFailure(WHAT, p, "no picture");
    return false;
  }
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  JpegError error;
  bool encoded = encode(width, height, firstRow, stride, quality, &raw, &size, error);
  Handle<void, ::free> bytes(raw);
  if (!encoded) {
    logFailure(WHAT, p, std::string("encoding failed: ") + error.message);
    return false;
  }
  Fd fd(sys::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) {
    logFailure(WHAT, path, Status::lastError(Operation::OPEN));
    return false;
  }
  if (Status written = writeAll(fd.get(), bytes.get(), size); !written) {
    fd.reset();
    ::unlink(p.c_str());
    logFailure(WHAT, path, written);
    return false;
  }
  if (::close(fd.release()) != 0) {
    Status failure = Status::lastError(Operation::CLOSE);
    ::unlink(p.c_str());
    logFailure(WHAT, path, failure);
    return false;
  }
  return true;
}

}  // namespace tav::platform
