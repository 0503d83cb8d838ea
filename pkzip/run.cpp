// The archive is written by libzip to a temporary file beside it (archivefile.h) and
// renamed over the old one only when complete; any failure, a full disk or a stop (stop.h) leaves the old archive
// as it was. An archive that an update would damage is not written at all (archivecheck.h).
// Originals of -m are deleted only after that rename.
#include "run.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <zip.h>

#include "archivecheck.h"
#include "archivefile.h"
#include "comment.h"
#include "compress.h"
#include "dos.h"
#include "driveview.h"
#include "exitcodes.h"
#include "hostcalls.h"
#include "password.h"
#include "progname.h"
#include "select.h"
#include "stamp.h"
#include "stop.h"

namespace {


// A message in words of its own, where the code's would not be true.
int SayWhy(int code, const std::string& text)
{
    fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
    return code;
}

int Say(int code, const std::string& detail)
{
    return SayWhy(code, ExitMessage(code) + (detail.empty() ? "" : ": " + detail));
}

// A new archive, or the one that replaces the old, is written beside it: a directory
// that cannot be written is said to be that, not a read-only archive.
int CannotWriteIn(const std::string& dir, int error)
{
    return SayWhy(ExitReadOnly, "cannot write in " + dir + ": " + strerror(error));
}

// The ending of a run that left out files it could not open or read whole, or
// directories -r could not read: each was named as it was found.
int CannotOpen(const std::vector<std::string>& problems)
{
    return SayWhy(ExitCannotOpen, std::to_string(problems.size())
                                      + (problems.size() == 1 ? " file or directory" : " files or directories")
                                      + " left out");
}

// How libzip is to take a stored name: UTF-8 with its flag where the host name is
// UTF-8 beyond ASCII; any other name as its own bytes, without the flag (libzip refuses
// a name flagged UTF-8 that is not).
zip_flags_t NameEncoding(const std::string& s)
{
    bool ascii = true;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
        if (more == 4 || i + more >= s.size())
            return ZIP_FL_ENC_GUESS;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return ZIP_FL_ENC_GUESS;
        ascii = ascii && more == 0;
        i += more + 1;
    }
    return ascii ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
}

uint32_t EntryStamp(zip_t* za, zip_uint64_t i)
{
    zip_stat_t st;
    return zip_stat_index(za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) ? HostStamp(st.mtime) : 0;
}

// Whether a file is no newer than the entry that holds it, for -u and -f: their DOS
// stamps compared, each made as this archiver makes one (an odd second rounded down).
// The entry's extended-time field (0x5455), where it has one, gives the time it was
// made from: zip rounds an odd second up in the DOS stamp it stores, so a file changed
// two seconds after zip stored it could show the same stamp as the entry.
bool NoNewerThanEntry(zip_t* za, zip_uint64_t i, const SourceFile& f)
{
    zip_uint16_t len = 0;
    const zip_uint8_t* ut = zip_file_extra_field_get_by_id(za, i, 0x5455, 0, &len, ZIP_FL_CENTRAL);
    if (ut != nullptr && len >= 5 && (ut[0] & 1) != 0) {
        uint32_t word = ut[1] | ut[2] << 8 | ut[3] << 16 | static_cast<uint32_t>(ut[4]) << 24;
        return f.Stamp <= HostStamp(static_cast<time_t>(static_cast<int32_t>(word)));
    }
    return f.Stamp <= EntryStamp(za, i);
}

// Where the archive is: its DOS name, resolved to its host file (the file itself is
// archivefile.h's).
struct ArchivePlace {
    std::string Dos, Host;
    bool Exists = false;
    struct stat St = {};
};

// Whether the last component of a path is a DOS name as it is typed, case aside: one
// that DOS would cut or refuse (backup-2026-12-25.zip) is a host name.
bool DosExact(const std::string& path) { return IsDosName(path.substr(path.find_last_of("\\/:") + 1)); }

// Where the archive named lies: the host path as typed when it exists; else the file
// the drive view finds (BACKUP.ZIP for a host backup.zip); else a new file named as
// typed, at the host path when it holds no DOS drive or "\\" and its directory exists,
// in the directory the drive view finds otherwise. A link is the file it points to
// (archivefile.h), a new archive made there. False when no directory is found, and for
// a loop of links.
bool LocateArchive(ArchivePlace& a)
{
    struct stat st;
    bool dosForm = a.Dos.find('\\') != std::string::npos || (a.Dos.size() >= 2 && a.Dos[1] == ':');
    std::string dir = DirectoryOf(a.Dos);
    FilePlace place;
    if (EntryStat(a.Dos, st, false)) {
        a.Host = a.Dos;
    } else if (DosExact(a.Dos) && (place = FindDriveFile(a.Dos)).Status == 0 && place.Exists) {
        // The summary names the file written where its name is not the one typed.
        a.Host = place.HostPath;
        std::string found = a.Host.substr(a.Host.rfind(HostSeparator) + 1);
        if (found != a.Dos.substr(a.Dos.find_last_of("\\/:") + 1))
            a.Dos += " (" + found + ")";
    } else if (!dosForm && EntryStat(dir, st, true) && S_ISDIR(st.st_mode)) {
        a.Host = a.Dos;
    } else {
        DirPlace d = FindDriveDir(a.Dos);
        if (d.Status != 0 || d.Last.empty())
            return false;
        a.Host = HostChild(d.HostDir, d.Last);
    }
    a.Host = LinkTarget(a.Host);
    if (a.Host.empty())
        return false;
    a.Exists = EntryStat(a.Host, a.St, true);
    return a.Exists || (EntryStat(DirectoryOf(a.Host), st, true) && S_ISDIR(st.st_mode));
}

// The names of all entries as stored, for -u and -f given no names.
std::vector<std::string> EntryNames(zip_t* za)
{
    std::vector<std::string> names;
    for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i)
        if (const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
            names.push_back(name);
    return names;
}

// The method column: Stored, or Deflated with the level its option bits name.
const char* MethodName(zip_t* za, zip_uint64_t i, const zip_stat_t& st)
{
    if (st.comp_method == ZIP_CM_STORE)
        return "Stored";
    if (st.comp_method != ZIP_CM_DEFLATE)
        return "Other";
    // libzip hands an entry's general-purpose flags only to a source reading it.
    zip_file_attributes_t attrs;
    zip_source_t* raw = zip_source_zip(za, za, i, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED, 0, -1);
    bool known = raw != nullptr && zip_source_get_file_attributes(raw, &attrs) == 0
                 && (attrs.valid & ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS);
    if (raw != nullptr)
        zip_source_free(raw);
    if (!known)
        return "Defl";
    static const char* const Names[] = {"DeflN", "DeflX", "DeflF", "DeflS"};
    return Names[(attrs.general_purpose_bit_flags & DeflateOptionMask) >> 1];
}

// The archive's comment under the listing, as unzip -z shows it: its lines as lines.
void ListComment(zip_t* za)
{
    int length = 0;
    const char* comment = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
    if (comment == nullptr || length == 0)
        return;
    std::string text(comment, static_cast<size_t>(length));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    printf("Comment:\n%s\n", text.c_str());
}

int ListArchive(const ArchivePlace& a)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = OpenArchive(a.Host, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (za == nullptr)
        return Say(ExitDamaged, a.Dos);
    std::string fault = RewriteFault(za, a.Host);
    if (!fault.empty())
        fprintf(stderr, "%s: warning: %s: %s; it is refused for writing\n", ProgramName(), a.Dos.c_str(), fault.c_str());
    // The length and size columns are 7 wide, wider where a number needs it (the
    // totals' too), so that every column stays under its heading.
    uint64_t total = 0, packed = 0;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) == 0) {
            total += st.size;
            packed += st.comp_size;
        }
    }
    int width = std::max<int>(7, static_cast<int>(std::to_string(std::max(total, packed)).size()));
    std::string pad(static_cast<size_t>(width - 7), ' ');
    printf("%s Length  Method   %sSize  Ratio   Date    Time    CRC-32  Attr  Name\n", pad.c_str(), pad.c_str());
    printf("%s ------  ------   %s----  -----   ----    ----    ------  ----  ----\n", pad.c_str(), pad.c_str());
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) != 0)
            continue;
        DateTime t = UnpackStamp(HostStamp(st.mtime));
        zip_uint8_t os;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, i, 0, &os, &attr);
        unsigned ratio = st.size == 0 ? 0 : unsigned(100 - std::min<uint64_t>(100, st.comp_size * 100 / st.size));
        printf("%*llu  %-6s %*llu  %3u%%  %02u-%02u-%02u  %02u:%02u  %08x  %c%c   %s\n", width,
               (unsigned long long)st.size, MethodName(za, static_cast<zip_uint64_t>(i), st), width,
               (unsigned long long)st.comp_size, ratio, t.Month, t.Day, t.Year % 100, t.Hour, t.Min,
               st.crc, attr & 1 ? 'r' : 'w', st.encryption_method != ZIP_EM_NONE ? '*' : '-', st.name);
    }
    unsigned ratio = total == 0 ? 0 : unsigned(100 - std::min<uint64_t>(100, packed * 100 / total));
    printf("%s ------          %s------  -----                                  ----\n", pad.c_str(), pad.c_str());
    printf("%*llu         %*llu  %3u%%                                  %lld\n", width, (unsigned long long)total, width,
           (unsigned long long)packed, ratio, (long long)n);
    ListComment(za);
    zip_discard(za);
    return ExitDone;
}

// The names of a list file (@list, -x@list) after those already in names; false when
// it is not found or cannot be read.
bool ReadList(const std::string& list, std::vector<std::string>& names)
{
    FilePlace lp = FindDriveFile(list);
    std::string text;
    if (lp.Status != 0 || !lp.Exists || !ReadHostFile(lp.HostPath, text))
        return false;
    for (std::string& line : ListLines(text))
        names.push_back(std::move(line));
    return true;
}

// The progress line, on a terminal only, redrawn in place a few times a second while
// libzip writes: the files and the bytes handed to it so far, so that a large file's
// bytes count up as it goes. libzip's own progress calls come between entries only.
class ProgressLine {
public:
    ProgressLine(Compressor* source, uint64_t files, uint64_t bytes)
        : Source(source), Files(files), Bytes(bytes)
    {
        if (Source != nullptr && IsConsole(STDOUT_FILENO))
            Ticker = std::thread([this] { Run(); });
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { End(); }
    // The last state shows where the run ended (the totals when complete).
    void End()
    {
        if (!Ticker.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(Lock);
            Ending = true;
        }
        Wake.notify_one();
        Ticker.join();
        Tick();
        printf("\n");
    }

private:
    static constexpr std::chrono::milliseconds Period{250};
    Compressor* Source;
    uint64_t Files, Bytes;
    std::thread Ticker;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Ending = false;

    void Tick()
    {
        CompressProgress p = ProgressOf(Source);
        printf("\r  %llu of %llu files, %llu of %llu KB", (unsigned long long)p.Files, (unsigned long long)Files,
               (unsigned long long)(p.Bytes >> 10), (unsigned long long)(Bytes >> 10));
        fflush(stdout);
    }
    void Run()
    {
        std::unique_lock<std::mutex> hold(Lock);
        while (!Wake.wait_for(hold, Period, [this] { return Ending; }))
            Tick();
    }
};

int Cancel(zip_t*, void*) { return StopRequested() ? 1 : 0; }

void SetExtras(zip_t* za, zip_uint64_t i, const SourceFile& f)
{
    zip_file_set_dostime(za, i, static_cast<zip_uint16_t>(f.Stamp & 0xFFFF), static_cast<zip_uint16_t>(f.Stamp >> 16), 0);
    // A replaced entry keeps the old one's extra fields: every time among them goes, or
    // a reader that prefers it to the DOS stamp (7z does) shows the old file's date.
    // NTFS, PKWARE Unix, extended timestamp, Info-ZIP's old Unix field.
    for (zip_uint16_t id : {0x000A, 0x000D, 0x5455, 0x5855})
        zip_file_extra_field_delete_by_id(za, i, id, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    // The exact modification time beside the DOS stamp's 2 seconds (extended timestamp).
    uint32_t t = static_cast<uint32_t>(f.Mtime);
    zip_uint8_t ut[5] = {1, zip_uint8_t(t), zip_uint8_t(t >> 8), zip_uint8_t(t >> 16), zip_uint8_t(t >> 24)};
    zip_file_extra_field_set(za, i, 0x5455, ZIP_EXTRA_FIELD_NEW, ut, sizeof ut, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    // Unix mode above, the DOS attributes below: read-only is bit 0.
    zip_uint32_t attr = static_cast<zip_uint32_t>(f.Mode & 0xFFFF) << 16 | ((f.Mode & 0222) == 0 ? 0x01 : 0) | 0x20;
    zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, attr);
}

// The archive being written and the workers feeding it. However the run ends, an
// archive not closed is discarded, leaving the old one as it was, and the workers stop
// after it: libzip's sources point into them until then.
class Writing {
public:
    zip_t* Archive;
    Compressor* Workers = nullptr;
    explicit Writing(zip_t* za) : Archive(za) {}
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    ~Writing() { Finish(); }
    // After a successful zip_close, which has freed the archive.
    void Closed()
    {
        Archive = nullptr;
        Finish();
    }
    // The old archive opened again, for another try.
    void Restart(zip_t* za)
    {
        Finish();
        Archive = za;
    }

private:
    void Finish()
    {
        if (Archive != nullptr)
            zip_discard(Archive);
        Archive = nullptr;
        if (Workers != nullptr)
            StopCompressor(Workers);
        Workers = nullptr;
    }
};

// A file to write and the entry it replaces (-1: a new one).
struct Placed {
    SourceFile* File;
    zip_int64_t At;
};

// The files in the order libzip writes their entries, which is the order their jobs
// are queued in: by index, a replaced entry keeping its own before the new ones, which
// follow in the order they are added.
void InWriteOrder(std::vector<Placed>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const Placed& x, const Placed& y) {
        return static_cast<zip_uint64_t>(x.At) < static_cast<zip_uint64_t>(y.At);  // -1 last
    });
}

// Gives the archive its newest entry's date (-o), one without entries keeping its
// own: the number of entries, -1 when it cannot be read.
zip_int64_t DateByNewestEntry(const std::string& host)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = OpenArchive(host, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (za == nullptr)
        return -1;
    time_t newest = 0;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) == 0)
            newest = std::max(newest, st.mtime);
    }
    zip_discard(za);
    if (n > 0)
        SetFileStamp(host, newest);
    return n;
}

// Adds each file as an entry that new workers feed, replacing the entry it had (Placed);
// false and why when libzip refuses one (out of memory, a name it will not take).
bool AddEntries(Writing& w, const std::vector<Placed>& order, const Options& opts, const std::string& password,
                std::string& why)
{
    zip_t* za = w.Archive;
    Compressor* c = w.Workers = StartCompressor(opts.Level);
    // A file below the working directory is opened by its path from there: the kernel
    // looks up fewer names than for the whole path.
    char here[PATH_MAX];
    std::string cwd = getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" : std::string();
    size_t jobs = 0;
    for (const Placed& p : order) {
        const SourceFile& f = *p.File;
        zip_int64_t at = p.At;
        bool below = !cwd.empty() && f.HostPath.size() > cwd.size() && f.HostPath.compare(0, cwd.size(), cwd) == 0;
        AddJob(c, CompressJob{f.HostPath.c_str() + (below ? cwd.size() : 0), f.Size, f.Mtime});
        zip_source_t* src = SourceOf(c, za, jobs++);
        zip_int64_t i = -1;
        if (src && at >= 0)
            i = zip_file_replace(za, static_cast<zip_uint64_t>(at), src, 0) == 0 ? at : -1;
        else if (src)
            i = zip_file_add(za, f.Stored.c_str(), src, NameEncoding(f.Stored));
        if (i < 0) {
            why = f.DosPath + ": " + zip_strerror(za);
            if (src)
                zip_source_free(src);
            return false;
        }
        PlaceEntry(c, za, jobs - 1, static_cast<zip_uint64_t>(i));  // before any other change
        SetExtras(za, i, f);
        // A replaced entry keeps the old one's encryption until told otherwise, and
        // libzip, given no password, could not write it: without -s it goes plain.
        zip_file_set_encryption(za, i, opts.Encrypt ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE,
                                opts.Encrypt ? password.c_str() : nullptr);
    }
    EndJobs(c);
    return true;
}

// After a try that met files it could not open or read whole: those files, and any
// other of the rest that cannot be opened now, become problems and leave the order.
// Files are not opened in advance of the workers on the first try, which costs an open
// per file.
void LeaveOutLost(std::vector<Placed>& order, const std::vector<LostFile>& lost, std::vector<std::string>& problems)
{
    std::vector<Placed> kept;
    size_t next = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        std::string why;
        if (next < lost.size() && lost[next].Job == k) {
            why = lost[next++].Why;
        } else {
            if (int error = OpenRefused(order[k].File->HostPath))
                why = strerror(error);
        }
        if (why.empty()) {
            kept.push_back(order[k]);
            continue;
        }
        problems.push_back(order[k].File->DosPath + ": " + why);
        fprintf(stderr, "%s: %s\n", ProgramName(), problems.back().c_str());
    }
    order = std::move(kept);
}

int CloseFailure(zip_t* za, Compressor* c, const std::string& host)
{
    zip_error_t* e = zip_get_error(za);
    int sys = zip_error_code_system(e);
    std::string read = c ? FailureOf(c) : std::string();
    if (StopRequested())
        return Say(ExitBreak, "the archive is unchanged");
    if (sys == ENOSPC || IsQuotaError(sys))
        return Say(ExitDiskFull, "the archive is unchanged");
    if (!read.empty())
        return Say(ExitCannotOpen, read + "; the archive is unchanged");
    if (sys == EACCES || sys == EROFS || sys == EPERM)
        return CannotWriteIn(DirectoryOf(host), sys);
    return Say(ExitDamaged, zip_error_strerror(e));
}

} // namespace

int RunArchiver(const Options& opts)
{
    ArchivePlace a;
    a.Dos = opts.ZipFile;
    if (!LocateArchive(a))
        return Say(ExitNotFound, a.Dos + ": path not found");
    if (a.Exists && S_ISDIR(a.St.st_mode))
        return SayWhy(ExitDamaged, a.Dos + " is a directory, not an archive");
    if (opts.Act == Action::List) {
        if (!a.Exists)
            return Say(ExitNotFound, a.Dos);
        return ListArchive(a);
    }
    if (!a.Exists && (opts.Act == Action::Freshen || opts.Act == Action::Delete))
        return Say(ExitNotFound, a.Dos);
    if (a.Exists && (a.St.st_mode & 0222) == 0)
        return Say(ExitReadOnly, a.Dos);
    // -o with no names only dates the archive, as zip -o does: nothing is rewritten.
    bool named = !opts.Files.empty() || !opts.Lists.empty() || opts.NamesFromInput;
    if (opts.DateFromNewest && opts.Act == Action::Add && !named && !opts.Comment) {
        if (!a.Exists)
            return Say(ExitNotFound, a.Dos);
        zip_int64_t entries = DateByNewestEntry(a.Host);
        if (entries <= 0)
            return entries < 0 ? Say(ExitDamaged, a.Dos) : Say(ExitNothingToDo, "");
        printf("%s: %s: dated by its newest entry\n", ProgramName(), a.Dos.c_str());
        return ExitDone;
    }

    // Found before any file is read; a directory that becomes read-only later is found
    // when the archive is written.
    if (int error = WriteRefusedIn(DirectoryOf(a.Host)))
        return CannotWriteIn(DirectoryOf(a.Host), error);

    // Encryption never goes on without a password the user typed: an empty one
    // would lock nothing.
    std::string password = opts.Password;
    if (opts.Encrypt && password.empty() && opts.Act != Action::Delete) {
        std::string why;
        bool typed = AskPassword(password, why);
        if (StopRequested())
            return Say(ExitBreak, "");
        if (!typed)
            return Say(ExitBadParameters, why);
    }

    if (opts.NamesFromInput && opts.Comment)
        return Say(ExitBadParameters, "-@ and -z both read standard input");

    // The names: the command line's, then each list file's lines; the same for -x.
    std::vector<std::string> patterns = opts.Files, excludes = opts.Excludes;
    for (const std::string& list : opts.Lists)
        if (!ReadList(list, patterns))
            return Say(ExitNotFound, "list file " + list);
    for (const std::string& list : opts.ExcludeLists)
        if (!ReadList(list, excludes))
            return Say(ExitNotFound, "list file " + list);
    if (opts.NamesFromInput) {
        std::string input;
        char chunk[65536];
        ssize_t got;
        while ((got = ReadUnlessStopped(STDIN_FILENO, chunk, sizeof chunk)) > 0)
            input.append(chunk, static_cast<size_t>(got));
        if (StopRequested())
            return Say(ExitBreak, "");
        for (std::string& line : ListLines(input))
            patterns.push_back(std::move(line));
    }

    std::string comment, whyNot;
    if (opts.Comment && !ReadComment(a.Dos, comment, whyNot))
        return StopRequested() ? Say(ExitBreak, "") : Say(ExitBadParameters, whyNot);

    zip_error_t openError;
    zip_error_init(&openError);
    zip_t* za = OpenArchive(a.Host, ZIP_CREATE, &openError);
    if (za == nullptr) {
        int err = zip_error_code_zip(&openError);
        std::string why = zip_error_strerror(&openError);
        zip_error_fini(&openError);
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ)
            return Say(ExitReadOnly, a.Dos);
        return Say(ExitDamaged, a.Dos + " is damaged, left as it is (" + why + ")");
    }
    zip_error_fini(&openError);
    Writing w(za);
    std::string fault = a.Exists ? RewriteFault(za, a.Host) : "";
    if (!fault.empty())
        return Say(ExitDamaged, a.Dos + ": " + fault + "; left as it is");

    std::vector<std::string> warnings, problems;
    Selection sel;
    std::vector<Placed> order;  // the files written
    size_t deleted = 0;

    if (opts.Act == Action::Delete) {
        zip_int64_t n = zip_get_num_entries(za, 0);
        for (const std::string& pattern : patterns) {
            bool any = false;
            for (zip_int64_t i = 0; i < n; ++i) {
                const char* name = zip_get_name(za, i, 0);
                if (name == nullptr)
                    continue;
                if (Excluded(excludes, name))
                    continue;
                if (MatchesEntry(pattern, name)) {
                    if (zip_delete(za, i) == 0)
                        ++deleted;
                    any = true;
                }
            }
            if (!any)
                warnings.push_back("no entry matches " + pattern);
        }
    } else {
        DosDate today = DosGetDate();
        unsigned todayWord = PackStamp(DateTime{today.Year, today.Month, today.Day, 0, 0, 0}) >> 16;
        FileKey archive = a.Exists ? KeyOf(a.Host, a.St) : FileKey{};
        // All files are looked for first: workers reading files while the names are
        // resolved in the same directories only slow both down. -u and -f given no
        // names act on every entry, as zip's and PKZIP's do.
        Options chosen = opts;  // with the names of the -x@ lists
        chosen.Excludes = excludes;
        sel = !named && opts.Act != Action::Add ? SelectEntries(EntryNames(za), chosen, todayWord, archive)
                                                : SelectFiles(patterns, chosen, todayWord, archive);
        std::vector<std::string>().swap(patterns);  // a list's lines are not needed while it is written
        if (StopRequested())
            return Say(ExitBreak, "the archive is unchanged");
        // An archive that kept one file of a stored name would miss the other: nothing
        // is written (libzip writes only at zip_close).
        if (!sel.Clashes.empty()) {
            for (const std::string& clash : sel.Clashes)
                fprintf(stderr, "%s: %s\n", ProgramName(), clash.c_str());
            return Say(ExitBadParameters, std::to_string(sel.Clashes.size())
                                              + (sel.Clashes.size() == 1 ? " file" : " files")
                                              + " would share a stored name with another, nothing written"
                                              + (opts.Paths == PathMode::Given ? "" : "; give -P to store their paths"));
        }
        warnings = sel.Warnings;
        problems = sel.Problems;
        // The archive's entries by their names as stored, byte for byte: libzip looks
        // a name up as it reads it, one without the UTF-8 flag as code page 437, so
        // the same bytes from the host would not find it.
        std::unordered_map<std::string, zip_uint64_t> entries;
        for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i)
            if (const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
                entries.emplace(name, static_cast<zip_uint64_t>(i));
        order.reserve(sel.Files.size());  // one for each at most, not twice that by growing
        for (SourceFile& f : sel.Files) {
            auto found = entries.find(f.Stored);
            zip_int64_t at = found == entries.end() ? -1 : static_cast<zip_int64_t>(found->second);
            if (opts.Act == Action::Freshen && at < 0)
                continue;
            if ((opts.Act == Action::Update || opts.Act == Action::Freshen) && at >= 0
                && NoNewerThanEntry(za, static_cast<zip_uint64_t>(at), f))
                continue;
            order.push_back(Placed{&f, at});
        }
        InWriteOrder(order);
        std::string why;
        // No archive that lacks a file libzip refused.
        if (!AddEntries(w, order, opts, password, why))
            return Say(ExitCannotOpen, why + "; the archive is unchanged");
    }
    for (const std::string& w : warnings)
        fprintf(stderr, "%s: warning: %s\n", ProgramName(), w.c_str());
    for (const std::string& p : problems)
        fprintf(stderr, "%s: %s\n", ProgramName(), p.c_str());

    // A file that cannot be opened or read whole is found by its worker: the archive is
    // written again without it, the rest opened in advance then, and again without each
    // one that fails so in that pass, until a pass succeeds. Each pass leaves out at
    // least one more file, so the passes end.
    for (;;) {
        if (opts.Comment)
            zip_set_archive_comment(w.Archive, comment.data(), static_cast<zip_uint16_t>(comment.size()));
        if (order.empty() && deleted == 0 && !(opts.Comment && a.Exists))
            return problems.empty() ? Say(ExitNothingToDo, "") : CannotOpen(problems);
        uint64_t bytes = 0;
        for (const Placed& p : order)
            bytes += p.File->Size;
        ProgressLine progress(w.Workers, order.size(), bytes);
        zip_register_cancel_callback_with_state(w.Archive, Cancel, nullptr, nullptr);
        int closed = zip_close(w.Archive);
        progress.End();
        if (closed == 0)
            break;
        std::vector<LostFile> lost = w.Workers && !StopRequested() ? LostFilesOf(w.Workers) : std::vector<LostFile>();
        if (lost.empty())
            return CloseFailure(w.Archive, w.Workers, a.Host);
        LeaveOutLost(order, lost, problems);
        zip_error_t again;
        zip_error_init(&again);
        w.Restart(OpenArchive(a.Host, ZIP_CREATE, &again));
        zip_error_fini(&again);
        std::string why;
        if (w.Archive == nullptr)
            return Say(ExitDamaged, a.Dos);
        if (!AddEntries(w, order, opts, password, why))
            return Say(ExitCannotOpen, why + "; the archive is unchanged");
    }
    w.Closed();
    size_t replaced = 0;
    for (const Placed& p : order)
        replaced += p.At >= 0;

    // The archive's date: its own as before (-k), or its newest entry's (-o).
    if (opts.KeepDate && a.Exists) {
        RestoreStamps(a.Host, a.St);
    } else if (opts.DateFromNewest) {
        DateByNewestEntry(a.Host);
    }
    if (opts.Move)
        for (const Placed& p : order)
            if (!RemoveFile(p.File->HostPath))
                fprintf(stderr, "%s: warning: %s not deleted: %s\n", ProgramName(), p.File->DosPath.c_str(), strerror(errno));

    printf("%s: %s: %zu added, %zu replaced, %zu deleted%s\n", ProgramName(), a.Dos.c_str(), order.size() - replaced, replaced,
           deleted, opts.Comment ? ", comment written" : "");
    struct stat left;
    if (deleted > 0 && !EntryStat(a.Host, left, true))
        printf("%s: %s held no more entries and is removed\n", ProgramName(), a.Dos.c_str());
    if (!problems.empty())
        return CannotOpen(problems);
    return ExitDone;
}
