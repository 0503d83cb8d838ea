#include "attributes.h"

#include "dos.h"

uint8_t DosAttributes(DWORD attributes)
{
    uint8_t dos = 0;
    if (attributes & FILE_ATTRIBUTE_HIDDEN)
        dos |= AttrHidden;
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return dos | AttrSystem;
    if (attributes & FILE_ATTRIBUTE_SYSTEM)
        dos |= AttrSystem;
    // On a directory the read-only bit is the shell's mark of a customised folder
    // (Explorer sets it), not a refusal to change it.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return dos | AttrDirectory;
    dos |= AttrArchive;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        dos |= AttrReadOnly;
    return dos;
}
