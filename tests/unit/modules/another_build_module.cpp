// A media type module as another build of the program makes it: the same
// table, another build's identifier. It knows one media type of its own,
// so a program that takes it shows it.
#include "platform/linux/modules.h"

namespace {

std::optional<std::u16string> mediaTypeForExtension(std::u16string_view) {
  return u"text/x-another-build";
}

const tav::platform::modules::Mime TABLE{.mediaTypeForExtension = mediaTypeForExtension};

}  // namespace

extern "C" __attribute__((visibility("default")))
const char tavrine_module_build[] = "another build";

extern "C" __attribute__((visibility("default"))) const void* tavrine_module_entry(
    const tav::platform::modules::Host*) {
  return &TABLE;
}
