// Which documents are the application's own: file URIs that name a file
// inside its www folder.
//
// A file is read under its own name. The web process gives every file
// URI whose path has a link on the way the resolved path before the file
// is read (ownFileUri), so that the looks after the read see the name the
// file was read by; those looks then admit only such names, and a link
// turned between a look and the read brings nothing from elsewhere.
#pragma once
#include <string>
#include <string_view>

namespace tav::appfolder {

enum class Links {
  RESOLVED,  // the name may pass through links (a look before the read)
  REFUSED,   // the name must be the file's own (a look after the read)
};

// `folder` is canonical, without a trailing slash. Query and fragment are
// not part of the file's name.
bool fileUriInside(const char* uri, std::string_view folder, Links links);

// The file URI of what `uri` names once every link on its path is
// resolved, with its query and fragment; empty when `uri` is no file URI,
// names nothing, or is already the file's own name.
std::string ownFileUri(const char* uri);

}  // namespace tav::appfolder
