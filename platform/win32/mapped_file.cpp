#include "platform/mapped_file.h"

#include <windows.h>

#include "platform/handle.h"
#include "platform/syscalls.h"
#include "text/wide.h"

namespace tav::platform {

namespace {
void unmapView(void* view) { ::UnmapViewOfFile(view); }
}  // namespace

// Members close in reverse order: the view, then the mapping, then the file.
struct MappedFile {
  // CreateFileW fails with INVALID_HANDLE_VALUE, CreateFileMappingW with null.
  FileHandle file;
  Handle<void, CloseHandle> mapping;
  Handle<void, unmapView> view;
  std::size_t size = 0;
};

void mappedFileClose(MappedFile* file) { delete file; }

MappedFileHandle mapFileReadWrite(std::u16string_view path) {
  std::u16string p(path);
  MappedFileHandle f(new MappedFile);
  f->file.reset(sys::createFileW(text::wide(p), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f->file) return nullptr;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(f->file.get(), &size) || size.QuadPart <= 0) return nullptr;
  if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) return nullptr;
  f->mapping.reset(::CreateFileMappingW(f->file.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
  if (!f->mapping) return nullptr;
  f->view.reset(::MapViewOfFile(f->mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
  if (!f->view) return nullptr;
  f->size = static_cast<std::size_t>(size.QuadPart);
  return f;
}

std::span<std::uint8_t> mappedBytes(MappedFile& file) {
  return {static_cast<std::uint8_t*>(file.view.get()), file.size};
}

}  // namespace tav::platform
