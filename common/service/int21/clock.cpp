// The DOS clock.
#include "dos.h"
#include "int21.h"

DosDate DosGetDate()
{
    DosRegs r = Regs(0x2A00);
    DosCall(&r);
    // DOS returns the year in CX, month in DH, day in DL, weekday in AL (0 = Sunday).
    return DosDate{uint16_t(r.ecx), uint8_t(r.edx >> 8), uint8_t(r.edx), uint8_t(r.eax)};
}

DosTime DosGetTime()
{
    DosRegs r = Regs(0x2C00);
    DosCall(&r);
    // CH is the hour, CL minutes, DH seconds, DL hundredths.
    return DosTime{uint8_t(r.ecx >> 8), uint8_t(r.ecx), uint8_t(r.edx >> 8), uint8_t(r.edx)};
}
