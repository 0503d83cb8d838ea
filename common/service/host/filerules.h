// The rules a DOS program's files keep on every host, around the back-end's own opens:
// a file DOS creates or truncates is found on the host by the name DOS gave it, as a
// host program handed that name (PKZIP given @KEEPUP.DAT) looks for it. An existing
// host file is replaced only when its host name is that DOS name exactly: one that DOS
// shows under it upper-cased (keepup.dat) or as an alias (Long File Name.txt) is a host
// user's own file, which a DOS program cannot mean, and is neither truncated nor
// renamed. Neither is the host file a new name would fall on (KEEPUP.DAT beside
// keepup.dat, both shown as aliases): a new file is created exclusively.
#pragma once

#include <string>

#include "driveview.h"
#include "shortstr.h"

// Whether a create may go ahead by the name rule (else RefuseCreate).
inline bool MayReplace(const FilePlace& file) { return !file.Renamed; }

// The refusal of a create: access denied, with a line on standard error that names the
// host file, since the DOS status alone cannot.
uint16_t RefuseCreate(const char* program, StrView path, const std::string& hostPath);
