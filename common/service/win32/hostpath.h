// Host paths as the host layer holds them on Windows. The layer sees one tree of host
// directories, as on Linux, whose root "/" the program drive Z: shows; so every drive
// is a directory of that root: "C:\dir\sub" is "\C:\dir\sub", C:'s root "\C:". A share
// stays "\\server\share\dir" (drive C: may be one; the program drive shows none).
// LongPath (longpath.h) takes this form as it takes the others.
#pragma once

#include <string>

// The layer's form of a Win32 path in any form GetFinalPathNameByHandleW gives
// ("\\?\C:\dir", "\\?\UNC\server\share\dir", "C:\dir").
std::string LayerPath(const std::wstring& path);
// A host path as Windows users write it, for messages: "\C:\dir" is "C:\dir", "\C:" "C:\".
std::string ShownPath(const std::string& hostPath);
// Whether a host path is the root of that tree: the directory of the drives.
bool IsDrivesRoot(const std::string& hostPath);
