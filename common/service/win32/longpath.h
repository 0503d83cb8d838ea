// Host paths as the wide API takes them past MAX_PATH (260 characters): the "\\?\"
// form, which Windows passes to the file system as it stands. Win32's own reading of a
// path is then skipped, and that is wanted: a name such as CON or NUL inside a tree is a
// file there, never a device, and a name ending in a dot or a blank keeps it. What that
// reading did for the path must be done here: "/" is read as "\", repeated separators
// as one, "." and ".." components are taken out (".." stops at the root).
//
//   C:\dir\file          \\?\C:\dir\file
//   \C:\dir\file, \C:     \\?\C:\dir\file, \\?\C:\ (the drives as one tree: hostpath.h)
//   \\server\share\dir   \\?\UNC\server\share\dir
//   \\?\... and \\.\...  as they are: already the API's own form
//   \dir                 from the root of the base directory's drive or share
//   dir, C:dir           from the base directory (C:dir from C:\ when base is elsewhere)
#pragma once

#include <string>

// The "\\?\" form of path, a relative one counting from base, an absolute directory in
// any of the forms above. Empty when neither leads to a drive or a share (\\server alone).
std::wstring LongPath(const std::wstring& path, const std::wstring& base);
// The same from the process's current directory; "D:dir" from that of drive D: as
// the command prompt keeps it.
std::wstring LongPath(const std::wstring& path);
