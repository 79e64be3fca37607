// Photos as JPEG files with GDI+, started and shut down around each
// photo. The picture is a 24-bit bitmap over the caller's rows (GDI+ takes
// the top row's address and a signed stride as they are), encoded into
// memory with the "image/jpeg" encoder and one EncoderQuality value, and
// then written in one piece: a failed encoding leaves no file behind, an
// existing file is replaced, and a link at the path is never followed.
#include <windows.h>
#include <objbase.h>
// clang-format off
#include <gdiplus.h>
// clang-format on
#include <wrl/client.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/syscalls.h"
#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

namespace gp = Gdiplus::DllExports;
using Microsoft::WRL::ComPtr;

struct GdiPlus {
  ULONG_PTR token = 0;
  bool ok = false;
  GdiPlus() {
    Gdiplus::GdiplusStartupInput input;
    ok = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }
  GdiPlus(const GdiPlus&) = delete;
  GdiPlus& operator=(const GdiPlus&) = delete;
  ~GdiPlus() {
    if (ok) Gdiplus::GdiplusShutdown(token);
  }
};

bool jpegEncoder(CLSID& out) {
  UINT count = 0, bytes = 0;
  if (gp::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (gp::GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
      out = codecs[i].Clsid;
      return true;
    }
  return false;
}

void disposeImage(Gdiplus::GpBitmap* bitmap) { gp::GdipDisposeImage(bitmap); }

constexpr const char* WHAT = "Capture photo";

// The JPEG file's bytes, or nothing and why in `why`.
std::vector<unsigned char> encode(uint32_t width, uint32_t height, const uint8_t* firstRow,
                                  ptrdiff_t stride, int quality, std::string& why) {
  std::vector<unsigned char> out;
  CLSID encoder;
  if (!jpegEncoder(encoder)) {
    why = "GDI+ has no image/jpeg encoder";
    return out;
  }
  Gdiplus::GpBitmap* raw = nullptr;
  // GDI+ only reads the rows of a bitmap it saves.
  if (Gdiplus::GpStatus made = gp::GdipCreateBitmapFromScan0(
          static_cast<INT>(width), static_cast<INT>(height), static_cast<INT>(stride),
          PixelFormat24bppRGB, const_cast<BYTE*>(firstRow), &raw);
      made != Gdiplus::Ok) {
    why = "GDI+ cannot make the bitmap (status " + std::to_string(made) + ")";
    return out;
  }
  Handle<Gdiplus::GpBitmap, disposeImage> bitmap(raw);
  why = "encoding failed";
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return out;
  LONG value = quality;
  Gdiplus::EncoderParameters parameters;
  parameters.Count = 1;
  parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  parameters.Parameter[0].Value = &value;
  if (gp::GdipSaveImageToStream(bitmap.get(), stream.Get(), &encoder, &parameters) != Gdiplus::Ok)
    return out;
  STATSTG stat{};
  LARGE_INTEGER zero{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
      stat.cbSize.QuadPart > 0x7fffffff || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return out;
  out.resize(static_cast<size_t>(stat.cbSize.QuadPart));
  ULONG read = 0;
  if (FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read)) || read != out.size())
    out.clear();
  return out;
}

}  // namespace

bool writeJpegFile(const std::u16string& path, uint32_t width, uint32_t height,
                   const uint8_t* firstRow, ptrdiff_t stride, int quality) {
  std::string p = text::utf16ToUtf8(path);
  if (width == 0 || height == 0 || !firstRow || path.empty()) {
    logFailure(WHAT, p, "no picture");
    return false;
  }
  std::vector<unsigned char> bytes;
  std::string why;
  {
    GdiPlus gdiplus;
    if (!gdiplus.ok) {
      logFailure(WHAT, p, "GDI+ cannot start");
      return false;
    }
    bytes = encode(width, height, firstRow, stride, quality, why);
  }
  if (bytes.empty()) {
    logFailure(WHAT, p, why);
    return false;
  }
  // A path that is a link is not written: it is refused when seen, and
  // opened as the link itself (never its target) when it becomes one in
  // between.
  DWORD attributes = GetFileAttributesW(text::wide(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    logFailure(WHAT, p, "a link stands at the name");
    return false;
  }
  FileHandle file(sys::createFileW(text::wide(path), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    logFailure(WHAT, path, Status::lastError(Operation::OPEN));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) {
    logFailure(WHAT, path, Status::lastError(Operation::LOOK_UP));
    return false;
  }
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    logFailure(WHAT, p, "a link or a folder stands at the name");
    return false;
  }
  if (!SetEndOfFile(file.get())) {
    logFailure(WHAT, path, Status::lastError(Operation::SET_END));
    return false;
  }
  if (Status written = writeAll(file.get(), bytes.data(), bytes.size()); !written) {
    file.reset();
    DeleteFileW(text::wide(path));
    logFailure(WHAT, path, written);
    return false;
  }
  return true;
}

}  // namespace tav::platform
