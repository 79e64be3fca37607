# Media types: the registry on Windows; on Linux GIO's shared MIME
# database, in the module tavrine-mime.
if(NOT WIN32)
  tavrine_add_module(mime SOURCES linux/mime/mime_module.cpp linux/mime/mime.cpp
                     LIBS PkgConfig::GLIB)
endif()
