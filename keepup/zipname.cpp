#include "zipname.h"

#include "backup.h"
#include "console.h"
#include "errors.h"
#include "text.h"

void TakeZipParms(Str& work)
{
    uint8_t open = Pos('"', View(work));
    if (open == 0)
        return;
    Delete(work, open, 1);
    uint8_t close = Pos('"', View(work));
    if (close == 0)
        RaiseError(ErrNoQuote, "Right quote (\") not entered with parms!");
    Assign(Backup.ZipParms, Copy(View(work), open, uint8_t(close - open)));
    Delete(work, open, uint8_t(close - open + 1));
}

void TakeZipName(StrView rest)
{
    Assign(Backup.ZipName, rest);
    DefaultZipName();
}

ShortStr<13> GeneratedZipName(const DosDate& date, const DosTime& time)
{
    ShortStr<13> name;
    Assign(name, View(ZeroPad(date.Month, 2)));
    Append(name, View(ZeroPad(date.Day, 2)));
    Append(name, View(ZeroPad(time.Hour, 2)));
    Append(name, View(ZeroPad(time.Min, 2)));
    Append(name, '.');
    // Two digits of the year: from 2000 on, year - 1900 would give a four-character
    // extension, which no DOS file has (DOS would cut it, and PKZIP make another name).
    Append(name, View(ZeroPad(uint16_t(date.Year % 100), 2)));
    Append(name, 'Z');
    return name;
}

void DefaultZipName()
{
    Str& name = Backup.ZipName;
    ShortStr<2> drive;
    drive.Len = 0;
    if (name.Len == 2 && Pos(':', View(name)) == 2) {
        Assign(drive, View(name));
        name.Len = 0;
    }
    if (name.Len == 0) {
        DosDate date = DosGetDate();
        DosTime time = DosGetTime();
        Assign(name, View(drive));
        Append(name, View(GeneratedZipName(date, time)));
    }
}
