/*
 * Turns the words of the command line into a ParseResult and writes the usage text. ParseOptions
 * goes through the words once: option words go to ParseLetters, the first other word names the
 * archive, and later ones are list files or names, so options may stand before or after names.
 * Whether an action was chosen is remembered across words, so that "-a -d" clashes just as "-ad"
 * does. The first error returns before Ok is set, with Opts perhaps half filled. Rules about
 * combinations wait until all words are read, so their order doesn't matter.
 */
#include "options.h"

#include <ctype.h>
#include <string.h>

#include "stamp.h"

namespace {

// "-" and "/" lead options, but a word that holds a second "/" is a host path
// ("/home/me/notes.txt"; a file in the host's root directory is "//vmlinuz"): no option
// letter is a "/".
bool IsOption(const std::string& w)
{
    // A lone "-" or "/" is too short to be an option and counts as a name. The second slash
    // matters only after a leading "/": "-sa/b" is still an option.
    return w.size() >= 2 && (w[0] == '-' || (w[0] == '/' && w.find('/', 1) == std::string::npos));
}

// mmddyy after -t or -T; years 80-99 are 1980-1999, below 80 they are 2000-2079.
bool ParseDate(const std::string& digits, unsigned& word)
{
    // Needs at least six characters, all digits; the caller has checked that. word is written only
    // for a date that exists.
    unsigned v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = unsigned(digits[2 * i] - '0') * 10 + unsigned(digits[2 * i + 1] - '0');
    unsigned month = v[0], day = v[1], year = v[2] >= 80 ? 1900 + v[2] : 2000 + v[2];
    // February has 29 here, and the leap year test below refuses the 29th in other years: 022900
    // is 29 February 2000 and passes, 022901 fails.
    static const unsigned Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1])
        return false;
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (month == 2 && day == 29 && !leap)
        return false;
    // The time is midnight, and the shift keeps just the upper 16 bits of the stamp, which hold
    // the date.
    word = PackStamp(DateTime{uint16_t(year), uint16_t(month), uint16_t(day), 0, 0, 0}) >> 16;
    return true;
}

bool SetAction(Options& o, Action a, bool& actionSet, std::string& error)
{
    // The same action given twice is accepted. The default action doesn't clash, since actionSet
    // is false until a letter sets it.
    if (actionSet && o.Act != a) {
        error = "only one of -a, -u, -f, -d and -v may be given";
        return false;
    }
    o.Act = a;
    actionSet = true;
    return true;
}

// One word of option letters after its lead character.
bool ParseLetters(const std::string& w, Options& o, bool& actionSet, std::string& error)
{
    // Letters can be run together, as in "-rk". An option with a value moves i past it or takes
    // the rest of the word. Case counts: p and P, t and T differ.
    for (size_t i = 1; i < w.size(); ++i) {
        char c = w[i];
        switch (c) {
        case 'a': if (!SetAction(o, Action::Add, actionSet, error)) return false; break;
        case 'u': if (!SetAction(o, Action::Update, actionSet, error)) return false; break;
        case 'f': if (!SetAction(o, Action::Freshen, actionSet, error)) return false; break;
        case 'd': if (!SetAction(o, Action::Delete, actionSet, error)) return false; break;
        case 'v': if (!SetAction(o, Action::List, actionSet, error)) return false; break;
        case 'm': o.Move = true; break;
        case 'p': o.Paths = PathMode::Recursed; break;
        case 'P': o.Paths = PathMode::Given; break;
        case 'r': o.Recurse = true; break;
        case 'k': o.KeepDate = true; break;
        case 'o': o.DateFromNewest = true; break;
        case '8': o.DosNames = true; break;
        case 'h':
        case '?': o.Help = true; break;
        case 'e': {
            // -ex maximal, -en normal, -ef fast, -es super-fast, -e0 store; -e alone maximal
            static const struct { char Letter; int Level; } Levels[] = {
                {'x', 9}, {'n', 6}, {'f', 3}, {'s', 1}, {'0', 0}};
            // The next letter is used up only if the table has it: "-exr" is level 9 and then -r,
            // and "-er" is too. "-ef" is therefore level 3, never -e with -f.
            o.Level = 9;
            if (i + 1 < w.size())
                for (const auto& l : Levels)
                    if (w[i + 1] == l.Letter) {
                        o.Level = l.Level;
                        ++i;
                        break;
                    }
            break;
        }
        case 't':
        case 'T': {
            DateBound& b = c == 't' ? o.After : o.Before;
            // Cleared first, so that a later date replaces an earlier one whole, its Today mark
            // included.
            b = DateBound{};
            b.Set = true;
            size_t digits = 0;
            while (i + 1 + digits < w.size() && isdigit(static_cast<unsigned char>(w[i + 1 + digits])))
                ++digits;
            // All the digits are counted, so seven are an error rather than a date and a stray
            // digit. ParseDate runs only when there are exactly six.
            if (digits == 0) {
                b.Today = true;
            } else if (digits != 6 || !ParseDate(w.substr(i + 1, 6), b.Word)) {
                error = std::string("-") + c + " takes a date as mmddyy: " + w;
                return false;
            }
            // Stops on the last digit, and the loop's own step moves on: in "-t010199r" i goes
            // from 1 to 7, and r at 8 is read next.
            i += digits;
            break;
        }
        case 'x': {
            // -x<name> or -x@<listfile>: the rest of the word, as with -s
            std::string name = w.substr(i + 1);
            bool list = !name.empty() && name[0] == '@';
            // The least length is 0 without "@" and 1 with it, so both "-x" and "-x@" are refused.
            if (name.size() == size_t(list)) {
                error = std::string("-x takes a name or @listfile: ") + w;
                return false;
            }
            (list ? o.ExcludeLists : o.Excludes).push_back(list ? name.substr(1) : name);
            return true;
        }
        case 'w': {
            // -wH hidden, -wS system, -wHS both
            size_t kinds = 0;
            // Either case is accepted, and the loop ends at the first other letter: "-wHSr" sets
            // both kinds and then reads r as an option.
            for (; i + 1 < w.size() && strchr("HhSs", w[i + 1]) != nullptr; ++i, ++kinds)
                (toupper(static_cast<unsigned char>(w[i + 1])) == 'H' ? o.Hidden : o.System) = true;
            if (kinds == 0) {
                error = std::string("-w takes H, S or HS: ") + w;
                return false;
            }
            break;
        }
        case 'z': o.Comment = true; break;
        case 's':
            o.Encrypt = true;
            // Anything after s belongs to the password, so other letters go before it: "-rsabc"
            // recurses with password "abc", while "-sr" has password "r". "-s" alone leaves it
            // empty.
            o.Password = w.substr(i + 1);
            return true;  // the rest of the word is the password
        default:
            error = std::string("unknown option -") + c + " in " + w;
            return false;
        }
    }
    return true;
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& words)
{
    ParseResult r;
    bool actionSet = false, optionsEnded = false;
    for (const std::string& w : words) {
        if (w.empty())
            continue;
        // This word and the long options must be caught before IsOption, which would accept them
        // and have their second "-" refused as an unknown letter.
        if (!optionsEnded && w == "--") {
            optionsEnded = true;  // every word after it is a name, "-x.txt" too
            continue;
        }
        if (!optionsEnded && (w == "--help" || w == "--version")) {
            (w == "--help" ? r.Opts.Help : r.Opts.Version) = true;
            continue;
        }
        // Only as a word of its own; inside a group of letters "@" is an unknown option.
        if (!optionsEnded && (w == "-@" || w == "/@")) {
            r.Opts.NamesFromInput = true;
            continue;
        }
        if (!optionsEnded && IsOption(w)) {
            if (!ParseLetters(w, r.Opts, actionSet, r.Error))
                return r;
        } else if (r.Opts.ZipFile.empty()) {
            // The first name is the archive even if it starts with "@"; only later words are taken
            // as list files.
            r.Opts.ZipFile = w;
        } else if (w[0] == '@') {
            if (w.size() == 1) {
                r.Error = "@ without a list file name";
                return r;
            }
            r.Opts.Lists.push_back(w.substr(1));
        } else {
            r.Opts.Files.push_back(w);
        }
    }
    // Comes before the test for an archive, so that "--help" alone is enough. A bad option among
    // the words has already returned its error.
    if (r.Opts.Help || r.Opts.Version) {
        r.Ok = true;
        return r;
    }
    if (r.Opts.ZipFile.empty()) {
        r.Error = "no archive named";
        return r;
    }
    if (r.Opts.Move && (r.Opts.Act == Action::Delete || r.Opts.Act == Action::List)) {
        r.Error = "-m moves files into the archive: not with -d or -v";
        return r;
    }
    r.Opts.ZipFile = WithZipExtension(r.Opts.ZipFile);
    r.Ok = true;
    return r;
}

std::string WithZipExtension(const std::string& name)
{
    size_t last = name.find_last_of("\\/:");
    // Only the last part of the path is searched, so the dot in "a.b/c" doesn't count and it
    // becomes "a.b/c.zip". A dot at the very end does count, and the name stays as it is.
    size_t start = last == std::string::npos ? 0 : last + 1;
    if (name.find('.', start) != std::string::npos)
        return name;
    // A name in DOS's upper case (BACKUP, as KEEPUP hands it over) gets DOS's ".ZIP",
    // a host name with a lower-case letter zip's ".zip".
    for (size_t i = start; i < name.size(); ++i)
        if (name[i] >= 'a' && name[i] <= 'z')
            return name + ".zip";
    // Reached when the last part has no lower-case letter a to z: "/home/me/BACKUP" gets ".ZIP",
    // and so does "2024".
    return name + ".ZIP";
}

// The text ends with a newline of its own, so it is printed without adding one. It is written by
// hand: a letter changed in ParseLetters has to be changed here too.
std::string UsageText(const std::string& name)
{
    return "Usage: " + name + " [options] zipfile [@listfile ...] [files ...]\n"
           "  -a add (default)   -u update   -f freshen   -m move (-mu, -mf)   -d delete\n"
           "  -v list the archive\n"
           "  -e[x|n|f|s|0] compression: maximal, normal (default), fast, super-fast, store;\n"
           "                -e alone is maximal\n"
           "  -p store recursed paths   -P store paths as given   -r recurse subdirectories\n"
           "  -t[mmddyy] files on or after the date   -T[mmddyy] files before the date\n"
           "  -k keep the archive's date   -o archive date = newest entry\n"
           "  -s[password] encrypt   -8 store DOS 8.3 names   -h, -? or --help this text\n"
           "  -x<name> or -x@listfile leave out   -wH hidden, -wS system files, -wHS both\n"
           "  -z the archive's comment from standard input   --version name and version\n"
           "  -@ names from standard input, one a line   -- ends the options\n"
           "Names are host paths as the shell gives them (my notes.txt, /home/me/a.c), else\n"
           "DOS paths on drive C: (C:\\WORK\\*.TXT); \"-\" or \"/\" starts options, a word\n"
           "with a second \"/\" is a host path.\n";
}
