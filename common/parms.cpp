#include "parms.h"

#include "cmdline.h"
#include "console.h"
#include "program.h"
#include "run.h"
#include "text.h"

namespace {

void DeleteAll(Str& text, char c)
{
    for (uint8_t at = Pos(c, View(text)); at != 0; at = Pos(c, View(text)))
        Delete(text, at, 1);
}

bool Holds(const Str& text, const char* sequence) { return Pos(View(sequence), View(text)) != 0; }

// Takes the first occurrence of a two-character switch out of text.
bool TakeSwitch(Str& text, const char* sequence)
{
    uint8_t at = Pos(View(sequence), View(text));
    if (at != 0)
        Delete(text, at, 2);
    return at != 0;
}

// The switch and the fixed-width window behind it go into value; absent: fallback.
void TakeWindow(Str& text, const char* sequence, uint8_t width, Str& value, const char* fallback)
{
    uint8_t at = Pos(View(sequence), View(text));
    if (at == 0) {
        Assign(value, fallback);
        return;
    }
    Delete(text, at, 2);
    Assign(value, Copy(View(text), at, width));
    Delete(text, at, width);
}

// Three numbers of at least two digits each, joined by separator: 06/01/92, 14:30:08.
Str PaddedFields(uint16_t first, uint16_t second, uint16_t third, char separator)
{
    Str text = ZeroPad(first, 2);
    Append(text, separator);
    Append(text, View(ZeroPad(second, 2)));
    Append(text, separator);
    Append(text, View(ZeroPad(third, 2)));
    return text;
}

// The two-character field at a fixed position of a time text.
ParsedInt Field(const Str& text, uint8_t at) { return ParseInt(Copy(View(text), at, 2)); }

// The field read at a fixed position must be the number the time reader accepted: it
// cuts at the separators, and where the two see different fields (00P05) the text would
// stamp a moment nobody typed.
bool SameField(ParsedInt read, int16_t accepted) { return read.Ok && read.Value == accepted; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr uint8_t DateWindow = ShortDateLen;

// The width of the date window starting at position at: 8 characters, widened over
// every digit that follows the two-digit year field at once, so that a longer year
// (06/01/2025, 06/01/1979) is read or refused whole, never split into a year and a
// stray word.
uint8_t DateWidth(const Str& text, uint8_t at)
{
    const char* d = text.Text + at - 1;
    int room = text.Len - (at - 1);
    if (room <= DateWindow || !IsDigit(d[6]) || !IsDigit(d[7]))
        return DateWindow;
    uint8_t width = DateWindow;
    while (width < room && IsDigit(d[width]))
        ++width;
    return width;
}

void TakeRest(StrView rest)
{
    if (Program->TakeRest != nullptr)
        Program->TakeRest(rest);
}

void WriteSetting(const char* label, StrView value)
{
    Write(label);
    WriteLn(value);
}

StrView Flag(bool on) { return View(on ? "TRUE" : "FALSE"); }

// DateParm as the date of the moment asked for, the time 00:00:00; error 5 when bad.
DateTime ResolveDate()
{
    DateTime moment{0, 0, 0, 0, 0, 0};
    Str& parm = ThisRun.Settings.DateParm;
    if (Equal(View(parm), View("TODAY"))) {
        DosDate today = DosGetDate();
        moment.Year = today.Year;
        moment.Month = today.Month;
        moment.Day = today.Day;
        parm = PaddedFields(today.Month, today.Day, uint16_t(today.Year - 1900), '/');
        return moment;
    }
    // A window of 10 holds a four-digit year, one of 8 or less a two-digit year; any
    // other width is a year of the wrong length, which ReadDate refuses.
    DateFields typed;
    if (!ReadDate(View(parm), typed))
        RaiseError(ErrBadDate, "Invalid date=", View(parm), "!");
    moment.Month = uint16_t(typed.Month);
    moment.Day = uint16_t(typed.Day);
    moment.Year = uint16_t(typed.Year);
    return moment;
}

// TimeParm as the time of the day that ResolveDate gave; error 6 when bad.
PackedStamp ResolveTime(DateTime moment)
{
    Str& parm = ThisRun.Settings.TimeParm;
    if (Program->TimeNow && Equal(View(parm), View("NOW"))) {
        DosTime now = DosGetTime();
        moment.Hour = now.Hour;
        moment.Min = now.Min;
        moment.Sec = now.Sec;
        parm = PaddedFields(now.Hour, now.Min, now.Sec, ':');
    } else {
        // The seconds and hundredths fields are always added before the test, and the
        // dump and the error message show the time in this form.
        Append(parm, ":00:00");
        TimeFields typed;
        if (!ReadTime(View(parm), typed) || !SameField(Field(parm, 1), typed.Hour) ||
            !SameField(Field(parm, 4), typed.Min))
            RaiseError(ErrBadTime, "Invalid time=", View(parm), "!");
        moment.Hour = uint16_t(typed.Hour);
        moment.Min = uint16_t(typed.Min);
    }
    return PackStamp(moment);
}

}  // namespace

PackedStamp ParseParms()
{
    Str env;
    DosGetEnv(View(Program->EnvName), env);
    ThisRun.Settings.WholeDrive = Equal(View(UpperStr(View(env))), View("GLOBAL"));

    Str word;
    ParamStr(1, word);  // empty when there are no words
    if (Program->TakeFirstWord != nullptr)
        Program->TakeFirstWord(View(word));

    ThisRun.Settings.LogOnly = false;

    uint8_t count = ParamCount();
    if (count == 0) {
        Assign(ThisRun.Settings.DateParm, "TODAY");
        DateTime day = ResolveDate();
        Assign(ThisRun.Settings.TimeParm, Program->DefaultTime);
        PackedStamp stamp = ResolveTime(day);
        TakeRest(View(""));
        return stamp;
    }

    // The words joined by single spaces: runs of blanks and tabs become one space.
    Str work = word;
    for (uint8_t n = 2; n <= count; ++n) {
        ParamStr(n, word);
        Append(work, ' ');
        Append(work, View(word));
    }

    if (Program->TakeJoined != nullptr)
        Program->TakeJoined(work);

    DeleteAll(work, ' ');
    DeleteAll(work, '=');
    work = UpperStr(View(work));

    // Each search sees the text as the steps before it left it, so a switch that only
    // comes together through an earlier deletion is found by the later searches only.
    if (Holds(work, "/H") || Holds(work, "/?"))
        RaiseError(ErrHelp, "Display help only.");
    if (TakeSwitch(work, "/G"))
        ThisRun.Settings.WholeDrive = true;
    if (TakeSwitch(work, "/L"))
        ThisRun.Settings.LogOnly = true;
    uint8_t date = Pos(View("/D"), View(work));
    uint8_t window = date != 0 ? DateWidth(work, uint8_t(date + 2)) : DateWindow;
    TakeWindow(work, "/D", window, ThisRun.Settings.DateParm, "TODAY");
    DateTime day = ResolveDate();
    TakeWindow(work, "/T", 5, ThisRun.Settings.TimeParm, Program->DefaultTime);
    PackedStamp stamp = ResolveTime(day);
    if (Pos('/', View(work)) != 0)
        RaiseError(ErrTooManyParms, "Too many parameters!");

    TakeRest(View(work));
    return stamp;
}

void DumpSettings()
{
    WriteSetting("fLog     =", Flag(ThisRun.Settings.LogOnly));
    WriteSetting("fGlobal  =", Flag(ThisRun.Settings.WholeDrive));
    WriteSetting("DateParm =", View(ThisRun.Settings.DateParm));
    WriteSetting("TimeParm =", View(ThisRun.Settings.TimeParm));
    const SettingLine* line = Program->ExtraSettings;
    for (; line != nullptr && line->Label != nullptr; ++line)
        WriteSetting(line->Label, View(*line->Value));
}
