#include "errors.h"

#include "console.h"
#include "text.h"

void CheckIoStatus(uint16_t status)
{
    if (status != 0)
        RaiseError(ErrIo, "IOErr ", View(LongStr(status)), " encountered!");
}
