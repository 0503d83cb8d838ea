#include "parms.h"

#include "console.h"
#include "path.h"
#include "program.h"
#include "text.h"

RunSettings Settings;

namespace {

// Two-digit years from 80 on are 19YY, below 80 they are 20YY, so that the
// century turn can be given.
constexpr int16_t CenturyPivot = 80;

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

// The two-character field at a fixed position of an accepted date or time text.
ParsedInt Field(const Str& text, uint8_t at) { return ParseInt(Copy(View(text), at, 2)); }

// The validator cuts a date at its separators, but the date is then read at fixed
// positions, and the two can see different fields: 012-1/90 passes as 12/1/90 yet
// reads as month 1, day -1, which would stamp a date nobody asked for. The fields as
// read must therefore make a valid date too.
bool ValidFields(const Str& text)
{
    Str fields;
    Assign(fields, Copy(View(text), 1, 2));
    Append(fields, '/');
    Append(fields, Copy(View(text), 4, 2));
    Append(fields, '/');
    Append(fields, Copy(View(text), 7, 2));
    return ValidDate(View(fields));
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
    Str& parm = Settings.DateParm;
    if (Equal(View(parm), View("TODAY"))) {
        DosDate today = DosGetDate();
        moment.Year = today.Year;
        moment.Month = today.Month;
        moment.Day = today.Day;
        parm = PaddedFields(today.Month, today.Day, uint16_t(today.Year - 1900), '/');
        return moment;
    }
    ParsedInt month = Field(parm, 1);
    ParsedInt day = Field(parm, 4);
    ParsedInt year = Field(parm, 7);
    if (!ValidDate(View(parm)) || !month.Ok || !day.Ok || !year.Ok || !ValidFields(parm))
        RaiseError(ErrBadDate, "Invalid date=", View(parm), "!");
    moment.Month = uint16_t(month.Value);
    moment.Day = uint16_t(day.Value);
    bool nextCentury = year.Value >= 0 && year.Value < CenturyPivot;
    moment.Year = uint16_t(year.Value + (nextCentury ? 2000 : 1900));
    return moment;
}

// TimeParm as the time of the day that ResolveDate gave; error 6 when bad.
PackedStamp ResolveTime(DateTime moment)
{
    Str& parm = Settings.TimeParm;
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
        ParsedInt hour = Field(parm, 1);
        ParsedInt min = Field(parm, 4);
        if (!ValidTime(View(parm)) || !hour.Ok || !min.Ok)
            RaiseError(ErrBadTime, "Invalid time=", View(parm), "!");
        moment.Hour = uint16_t(hour.Value);
        moment.Min = uint16_t(min.Value);
    }
    return PackStamp(moment);
}

}  // namespace

PackedStamp ParseParms()
{
    Str env;
    DosGetEnv(View(Program->EnvName), env);
    Settings.WholeDrive = Equal(View(UpperStr(View(env))), View("GLOBAL"));

    Str word;
    ParamStr(1, word);  // empty when there are no words
    if (Program->TakeFirstWord != nullptr)
        Program->TakeFirstWord(View(word));

    Settings.LogOnly = false;

    uint8_t count = ParamCount();
    if (count == 0) {
        Assign(Settings.DateParm, "TODAY");
        DateTime day = ResolveDate();
        Assign(Settings.TimeParm, Program->DefaultTime);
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
        Settings.WholeDrive = true;
    if (TakeSwitch(work, "/L"))
        Settings.LogOnly = true;
    TakeWindow(work, "/D", 8, Settings.DateParm, "TODAY");
    DateTime day = ResolveDate();
    TakeWindow(work, "/T", 5, Settings.TimeParm, Program->DefaultTime);
    PackedStamp stamp = ResolveTime(day);
    if (Pos('/', View(work)) != 0)
        RaiseError(ErrTooManyParms, "Too many parameters!");

    TakeRest(View(work));
    return stamp;
}

void DumpSettings()
{
    WriteSetting("fLog     =", Flag(Settings.LogOnly));
    WriteSetting("fGlobal  =", Flag(Settings.WholeDrive));
    WriteSetting("DateParm =", View(Settings.DateParm));
    WriteSetting("TimeParm =", View(Settings.TimeParm));
    const SettingLine* line = Program->ExtraSettings;
    for (; line != nullptr && line->Label != nullptr; ++line)
        WriteSetting(line->Label, View(*line->Value));
}
