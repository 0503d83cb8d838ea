// The archive file under libzip: read in place, written to a temporary file beside it
// that replaces it by a rename only when libzip has written everything. The writes go
// through one large buffer: libzip writes each entry's header, its data, then seeks
// back to finish the header, and through a plain file each of those steps is a system
// call of its own.
#pragma once

#include <string>

#include <zip.h>

// A libzip source for the archive at hostPath (which need not exist yet); null with
// error set when none can be made. Free it with zip_source_free unless an archive took it.
zip_source_t* ArchiveSource(const std::string& hostPath, zip_error_t* error);
