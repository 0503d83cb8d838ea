#include "newer.h"

#include "backup.h"
#include "console.h"
#include "listfile.h"
#include "run.h"
#include "text.h"

namespace {

constexpr uint8_t NameWidth = 12;  // an 8.3 name with its dot
constexpr uint8_t SizeWidth = 7;

// The spaces that fill a text of length used to width (none when it is longer).
void AppendFill(Str& line, uint8_t used, uint8_t width)
{
    for (; used < width; ++used)
        Append(line, ' ');
}

// Padded with spaces to width; a longer text is kept whole.
void AppendLeftAligned(Str& line, StrView text, uint8_t width)
{
    Append(line, text);
    AppendFill(line, text.Len, width);
}

void AppendRightAligned(Str& line, StrView text, uint8_t width)
{
    AppendFill(line, text.Len, width);
    Append(line, text);
}

}  // namespace

bool IsNewer(StrView, const DirEntry& entry)
{
    // A packed stamp holds the date word above the time word, so it orders as the
    // unsigned number it is; a file stamped at the bound itself counts.
    return entry.Time >= Backup.LowerBound;
}

Str QueueFields(StrView name, PackedStamp stamp, uint32_t size)
{
    DateTime t = UnpackStamp(stamp);
    Str fields;
    fields.Len = 0;
    AppendLeftAligned(fields, name, NameWidth);
    Append(fields, " D:");
    Append(fields, View(ZeroPad(t.Month, 2)));
    Append(fields, '/');
    Append(fields, View(ZeroPad(t.Day, 2)));
    Append(fields, '/');
    Append(fields, View(ZeroPad(uint16_t(t.Year - 1900), 2)));  // 100 from 2000 on
    Append(fields, "  T:");
    Append(fields, View(ZeroPad(t.Hour, 2)));
    Append(fields, ':');
    Append(fields, View(ZeroPad(t.Min, 2)));
    Append(fields, "  S:");
    AppendRightAligned(fields, View(WideStr(size)), SizeWidth);  // unsigned 32 bits
    return fields;
}

bool QueueFile(StrView dir, StrView name, const DirEntry& entry)
{
    Backup.TotalSize += entry.Size;
    // The directory is written apart from the fields behind it: a path of up to 255
    // characters and the fields would not fit in one text together.
    Write("QUEUE: ");
    Write(dir);
    WriteLn(View(QueueFields(name, entry.Time, entry.Size)));
    if (!ThisRun.Settings.LogOnly)
        ListFile(dir, name);
    return true;
}
