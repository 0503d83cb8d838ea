// The archive file under libzip: read in place, written to a temporary file beside it
// that replaces it by a rename only when libzip has written everything and the data is
// on disk, with the old archive's mode and owner. The writes go
// through one large buffer: libzip writes each entry's header, its data, then seeks
// back to finish the header, and through a plain file each of those steps is a system
// call of its own.
#pragma once

#include <string>

#include <zip.h>

// The archive at hostPath (which need not exist yet under ZIP_CREATE), for listing as
// for writing, so that an empty file is an archive without entries to both; null with
// error set when it cannot be opened.
zip_t* OpenArchive(const std::string& hostPath, int flags, zip_error_t* error);

// The file a path names once the symbolic links of its last component are followed,
// each relative to the directory of the link: the archive is written there, so that a
// link to an archive stays a link and the file it points to is the one updated, as zip
// updates it. A path that is no link is itself; "" for a loop of links.
std::string LinkTarget(const std::string& path);

// The directory that holds a path's last component ("." for a bare name).
std::string DirectoryOf(const std::string& path);
