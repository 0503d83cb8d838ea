#include "cmdline.h"

#include "dos.h"
#include "text.h"

uint8_t ParamCount()
{
    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    uint8_t count = 0;
    for (uint8_t at = 0; NextWord(View(tail), at).Len != 0;)
        ++count;
    return count;
}

void ParamStr(uint8_t n, Str& word)
{
    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    StrView w{tail.Text, 0};
    uint8_t at = 0;
    for (uint8_t i = 0; i < n; ++i)
        if ((w = NextWord(View(tail), at)).Len == 0)
            break;
    Assign(word, w);
}
