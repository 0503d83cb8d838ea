// mkzip OUT.ZIP "YYYY-MM-DD HH:MM:SS" MANIFEST: the DOS distribution archive.
//
// Each manifest line is "NAME KIND SOURCE": the 8.3 name inside the archive, "binary"
// (the bytes as they are) or "text" (ASCII with LF line ends, written with CR LF), and
// the host file. The archive holds the entries in the manifest's order, stored
// uncompressed, every one with the given DOS stamp and the archive attribute, so the
// same sources give the same bytes whatever the host's clock, time zone, umask or the
// sources' own stamps, and any PKUNZIP can unpack it.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>

#include "stamp.h"

namespace {

constexpr zip_uint32_t ArchiveAttribute = 0x20;

[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "mkzip: " << message << "\n";
    std::exit(1);
}

bool IsDosNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string("_-$~!#%&@^").find(c) != std::string::npos;
}

bool IsDosName(const std::string& name)
{
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty()))
        return false;
    for (char c : base + ext)
        if (!IsDosNameChar(c))
            return false;
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// DOS text: printable ASCII and tabs, every line ended by CR LF.
std::string DosText(const std::string& text, const std::string& path)
{
    std::string out;
    size_t line = 1;
    for (char c : text) {
        if (c == '\n') {
            out += "\r\n";
            ++line;
        } else if (c == '\t' || (c >= 0x20 && c <= 0x7e)) {
            out += c;
        } else {
            Fail(path + ":" + std::to_string(line) + ": not printable ASCII");
        }
    }
    if (!text.empty() && text.back() != '\n')
        Fail(path + ": the last line has no line end");
    return out;
}

// "YYYY-MM-DD HH:MM:SS" as the two words of a DOS directory entry.
void DosStamp(const std::string& text, zip_uint16_t& date, zip_uint16_t& time)
{
    int y, mo, d, h, mi, s;
    char tail;
    if (sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6
        || y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59
        || s > 59)
        Fail("bad stamp " + text);
    PackedStamp p = PackStamp(DateTime{uint16_t(y), uint16_t(mo), uint16_t(d), uint16_t(h),
                                       uint16_t(mi), uint16_t(s)});
    date = zip_uint16_t(p >> 16);
    time = zip_uint16_t(p);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: mkzip OUT.ZIP \"YYYY-MM-DD HH:MM:SS\" MANIFEST");
    zip_uint16_t date, time;
    DosStamp(argv[2], date, time);

    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        Fail(std::string("cannot create ") + argv[1]);
    // libzip reads the entries' bytes only when it writes the archive.
    std::list<std::string> contents;
    std::istringstream manifest(ReadFile(argv[3]));
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, kind, source;
        fields >> name >> kind;
        std::getline(fields >> std::ws, source);
        if (!IsDosName(name) || (kind != "binary" && kind != "text") || source.empty())
            Fail("bad manifest line: " + line);
        std::string bytes = ReadFile(source);
        contents.push_back(kind == "text" ? DosText(bytes, source) : bytes);
        zip_source_t* data = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        zip_int64_t index = data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, 0);
        if (index < 0
            || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0
            || zip_file_set_dostime(archive, zip_uint64_t(index), time, date, 0) != 0
            || zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS,
                                                ArchiveAttribute) != 0)
            Fail(name + ": " + zip_strerror(archive));
    }
    if (zip_close(archive) != 0)
        Fail(std::string(argv[1]) + ": " + zip_strerror(archive));
    return 0;
}
