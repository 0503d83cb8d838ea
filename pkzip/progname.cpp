/*
 * Reduces argv[0] to a display name and keeps it in one shared string for messages.
 */
#include "progname.h"

namespace {

std::string& Name()
{
    static std::string name = "PKZIP";
    return name;
}

} // namespace

std::string ProgramNameOf(const std::string& argv0)
{
    // With no slash, npos + 1 wraps to 0 and the whole word is kept.
    std::string base = argv0.substr(argv0.rfind('/') + 1);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    size_t n = base.size();
    // Needs more than four characters, so a bare ".exe" is not cut to nothing.
    bool exe = n > 4 && base[n - 4] == '.' && lower(base[n - 3]) == 'e' && lower(base[n - 2]) == 'x'
               && lower(base[n - 1]) == 'e';
    if (base.empty())
        return "PKZIP";
    if (!exe)
        return base;
    base.resize(n - 4);
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return base;
}

void SetProgramName(const char* argv0)
{
    if (argv0 != nullptr)
        Name() = ProgramNameOf(argv0);
}

// The pointer is good only until SetProgramName next changes the string.
const char* ProgramName() { return Name().c_str(); }
