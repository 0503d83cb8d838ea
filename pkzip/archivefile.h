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

// The directory that holds a path's last component ("." for a bare name).
std::string DirectoryOf(const std::string& path);
