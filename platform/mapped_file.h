// A whole existing file mapped into memory for reading and writing, so a
// few bytes of a large file can be changed without reading the rest.
// Changes go to the file itself; they are written back at the latest
// when the mapping is closed.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/handle.h"

namespace tav::platform {

struct MappedFile;
void mappedFileClose(MappedFile* file);
using MappedFileHandle = Handle<MappedFile, mappedFileClose>;

// Maps the file at `path` whole. Null when it does not exist, is no
// regular file, is empty, or cannot be opened or mapped. On Windows the
// file is opened without sharing; on Linux a final link is not followed.
MappedFileHandle mapFileReadWrite(std::u16string_view path);
// The mapped bytes; valid while the handle lives.
std::span<std::uint8_t> mappedBytes(MappedFile& file);

}  // namespace tav::platform
