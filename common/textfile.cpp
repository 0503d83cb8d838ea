#include "textfile.h"

namespace {

// DOS's own handles (input, output, error, auxiliary, printer) stay open when their
// stream is closed: the run-failure report is still written to handle 1 afterwards.
constexpr DosHandle LastStandardHandle = 4;

}  // namespace

void TextFlush(TextFile& file)
{
    if (!file.IsOpen || file.Count == 0 || file.Status != 0)
        return;
    // Ctrl-C ends the run from inside the write, and the run's end closes the stream,
    // which flushes again. On a file DOS sees the break on entry to the write, before
    // anything is stored: the block stays in the buffer for the close to write. A
    // character device may see it part way, with part of the block already shown: that
    // block is handed over once only, so that nothing after the ^C repeats it.
    uint8_t count = file.Count;
    if (file.LineFlush)
        file.Count = 0;
    file.Status = DosWrite(file.Handle, file.Buffer, count);
    file.Count = 0;
}

void TextBind(TextFile& file, DosHandle handle)
{
    file.Handle = handle;
    file.Status = 0;
    file.IsOpen = true;
    file.LineFlush = DosIsCharDevice(handle);
    file.Count = 0;
}

uint16_t TextCreate(TextFile& file, StrView path)
{
    DosHandle handle = 0;
    uint16_t status = DosCreate(path, handle);
    if (status == 0) {
        TextBind(file, handle);
    } else {
        file.IsOpen = false;
        file.Count = 0;
        file.Status = status;
    }
    return status;
}

void TextWrite(TextFile& file, StrView text)
{
    // A failed stream stays failed: what follows is dropped.
    if (!file.IsOpen || file.Status != 0)
        return;
    // Copied a buffer's room at a time; a full buffer goes out before the next character.
    for (uint8_t at = 0; at < text.Len && file.Status == 0;) {
        uint8_t room = uint8_t(sizeof file.Buffer - file.Count);
        uint8_t n = uint8_t(text.Len - at) < room ? uint8_t(text.Len - at) : room;
        __builtin_memcpy(file.Buffer + file.Count, text.Text + at, n);
        file.Count = uint8_t(file.Count + n);
        at = uint8_t(at + n);
        if (file.Count == sizeof file.Buffer)
            TextFlush(file);
    }
}

void TextWriteLn(TextFile& file)
{
    TextWrite(file, View("\r\n"));
    if (file.LineFlush)
        TextFlush(file);
}

uint16_t TextClose(TextFile& file)
{
    if (!file.IsOpen)
        return file.Status;
    TextFlush(file);
    file.IsOpen = false;
    file.Count = 0;
    if (file.Handle > LastStandardHandle) {
        uint16_t status = DosClose(file.Handle);
        if (file.Status == 0)
            file.Status = status;
    }
    return file.Status;
}
