// Whether an archive already there may be rewritten. libzip rewrites every entry's
// local header from its central one and copies the data the central directory
// names: an archive whose two headers disagree, whose data has bytes no entry
// accounts for, or whose names libzip would store otherwise, would come out of an
// update as something that other readers accept less than the archive it was.
#pragma once

#include <string>

#include <zip.h>

// Empty when za, the archive at hostPath as libzip opened it, may be rewritten;
// otherwise what stands in the way, for a message.
std::string RewriteFault(zip_t* za, const std::string& hostPath);
