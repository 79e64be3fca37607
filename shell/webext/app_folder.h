// Which documents are the application's own: file URIs that name a file
// inside its www folder once every link on the way is resolved.
#pragma once
#include <string_view>

namespace tav::appfolder {

// `folder` is canonical, without a trailing slash. Query and fragment are
// not part of the file's name.
bool fileUriInside(const char* uri, std::string_view folder);

}  // namespace tav::appfolder
