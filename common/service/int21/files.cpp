// Files through their DOS handles.
#include "dos.h"
#include "int21.h"

namespace {

constexpr uint16_t IsDevice = 0x80;   // IOCTL device information: a character device

uint16_t PathCall(uint16_t function, StrView path, DosHandle* handle)
{
    AsciiPath p = MakePath(path);
    DosRegs r = Regs(function);
    r.edx = Near(p.Text);         // CX = 0: a new file gets no attributes
    uint16_t status = DosRun(r);
    if (status == 0 && handle != nullptr)
        *handle = DosHandle(r.eax);
    return status;
}

}  // namespace

uint16_t DosCreate(StrView path, DosHandle& handle) { return PathCall(0x3C00, path, &handle); }

uint16_t DosOpenReadWrite(StrView path, DosHandle& handle)
{
    return PathCall(0x3D02, path, &handle);
}

uint16_t DosErase(StrView path) { return PathCall(0x4100, path, nullptr); }

uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count)
{
    // A write of no bytes would cut the file at its position.
    if (count == 0)
        return 0;
    DosRegs r = Regs(0x4000);
    r.ebx = handle;
    r.ecx = count;
    r.edx = Near(data);
    uint16_t status = DosRun(r);
    if (status == 0 && uint16_t(r.eax) < count)
        return ShortWrite;
    return status;
}

uint16_t DosClose(DosHandle handle)
{
    DosRegs r = Regs(0x3E00);
    r.ebx = handle;
    return DosRun(r);
}

bool DosIsCharDevice(DosHandle handle)
{
    DosRegs r = Regs(0x4400);
    r.ebx = handle;
    return DosRun(r) == 0 && (r.edx & IsDevice) != 0;
}

uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp)
{
    DosRegs r = Regs(0x5701);
    r.ebx = handle;
    r.ecx = uint16_t(stamp);
    r.edx = uint16_t(stamp >> 16);
    return DosRun(r);
}
