/*
 * Reports a refused create on standard error and gives back AccessDenied as the status to return.
 */
#include "filerules.h"

#include "dos.h"
#include "errline.h"

uint16_t RefuseCreate(const char* program, StrView path, const std::string& hostPath)
{
    ErrorLine("%s: %.*s not created: the host file %s is not a DOS file of that name; rename or move it\n",
              program, int(path.Len), path.Text, hostPath.c_str());
    return AccessDenied;
}
