#include "runner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "exec_log.h"
#include "target.h"

namespace e2e {

namespace {

constexpr const char* FaketimeBin = "/usr/bin/faketime";

// The stand-in archiver carries the oldest DOS stamp, so that KEEPUP's walk selects it
// only under a bound of 01/01/80 00:00.
constexpr Moment StandinStamp{1980, 1, 1, 0, 0, 0};

// Changes ASCII letters only, whatever the locale. hidden_ and CheckRun's sets hold paths in this
// form, so that names match without regard to case.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Cuts a DOS path at its backslashes and drops empty parts: "C:\DOS\\SUB\" gives DOS and SUB, and
// the root "\" gives an empty list, which HostPath turns into the drive directory itself.
std::vector<std::string> Components(const std::string& dos)
{
    std::vector<std::string> parts;
    std::string path = dos;
    // Any letter before the colon is dropped, not only C, so a caller that cares about the drive
    // looks at it beforehand, as HostPathList does.
    if (path.size() >= 2 && path[1] == ':')
        path = path.substr(2);
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Rebuilds the first count parts in the form in which hidden_ holds its entries: DOS and SUB with
// a count of 1 give "\DOS".
std::string DosJoin(const std::vector<std::string>& parts, size_t count)
{
    std::string p;
    for (size_t i = 0; i < count; ++i)
        p += "\\" + parts[i];
    return Upper(p);
}

// Contents that can be worked out again from the size alone: 12 gives "012345678901". Build writes
// them, and CheckRun makes them anew to see whether a file has changed.
std::string Pattern(long size)
{
    std::string s(size_t(size), '0');
    for (long i = 0; i < size; ++i)
        s[size_t(i)] = char('0' + i % 10);
    return s;
}

// Leaves out as it was when the file cannot be opened, so callers that ignore the result start
// with an empty string.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

// Takes the fields as UTC, in keeping with the TZ=UTC that Run sets and the gmtime_r in
// FormatTime. tm counts years from 1900 and months from 0, so January 1980 becomes 80 and 0.
time_t ToTime(const Moment& m)
{
    tm t{};
    t.tm_year = m.Year - 1900;
    t.tm_mon = m.Month - 1;
    t.tm_mday = m.Day;
    t.tm_hour = m.Hour;
    t.tm_min = m.Min;
    t.tm_sec = m.Sec;
    return timegm(&t);
}

std::string Format(const Moment& m)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", m.Year, m.Month, m.Day,
                  m.Hour, m.Min, m.Sec);
    return buf;
}

std::string FormatTime(time_t t)
{
    tm b{};
    gmtime_r(&t, &b);
    return Format({b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec});
}

bool SetStamp(const std::string& path, const Moment& m)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ToTime(m);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Makes each leading directory in turn: "/tmp/a" tries "/tmp/" and then "/tmp/a/". One that exists
// is accepted, a link to a directory included, so files can be placed below a system directory.
bool MakeDirs(const std::string& path)
{
    std::string sofar;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');) {
        sofar += part + "/";
        if (part.empty())
            continue;
        if (mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string Parent(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// Needs a walk with FTW_DEPTH, which reports a directory as FTW_DP after its contents, when rmdir
// can succeed. With FTW_PHYS a symbolic link is reported as itself, and unlink removes the link,
// not its target.
int RemoveEntry(const char* path, const struct stat*, int type, FTW*)
{
    if (type == FTW_DP)
        return rmdir(path);
    return unlink(path);
}

// Gives the owner write permission back, and search permission too on directories: the product is
// S_IXUSR for FTW_D and 0 for a file. Links are passed over, because chmod would act on their
// targets.
int MakeWritable(const char* path, const struct stat* st, int type, FTW*)
{
    if (type == FTW_D || type == FTW_F)
        chmod(path, st->st_mode | S_IWUSR | S_IXUSR * (type == FTW_D));
    return 0;
}

// Control characters shown as escapes, so that blanks and line ends can be seen.
std::string Visible(const std::string& s)
{
    std::string v = "\"";
    // unsigned char keeps bytes from 0x80 up positive: 0x82 prints as \x82, where a negative char
    // would be widened to eight hex digits.
    for (unsigned char c : s) {
        if (c == '\r')
            v += "\\r";
        else if (c == '\n')
            v += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            v += buf;
        } else {
            v += char(c);
        }
    }
    return v + "\"";
}

// Only the pair CR LF ends a line; a lone CR or LF stays inside its line. Text after the last pair
// goes to rest: "a\r\nb" gives the line a and the rest b.
std::vector<std::string> SplitCrLf(const std::string& text, std::string& rest)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    rest = text.substr(start);
    return lines;
}

// A line-by-line account of how actual differs from expected.
std::string Difference(const std::string& what, const std::string& expected,
                       const std::string& actual)
{
    std::string expRest, actRest;
    std::vector<std::string> exp = SplitCrLf(expected, expRest);
    std::vector<std::string> act = SplitCrLf(actual, actRest);
    std::ostringstream out;
    out << what << " differs (expected " << exp.size() << " lines, got " << act.size()
        << "; > marks a differing line):\n";
    size_t n = std::max(exp.size(), act.size());
    // Lines are paired by number, so one inserted line can mark those after it too.
    for (size_t i = 0; i < n; ++i) {
        bool same = i < exp.size() && i < act.size() && exp[i] == act[i];
        if (same) {
            out << "    " << i + 1 << "  " << Visible(act[i]) << "\n";
            continue;
        }
        out << "  > " << i + 1 << "  expected " << (i < exp.size() ? Visible(exp[i]) : "(none)")
            << "\n  > " << i + 1 << "       got " << (i < act.size() ? Visible(act[i]) : "(none)")
            << "\n";
    }
    if (!actRest.empty())
        out << "  after the last CR LF: " << Visible(actRest) << "\n";
    return out.str();
}

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

std::string Words(const std::string& text)
{
    std::string joined;
    for (const std::string& w : SplitArgs(text))
        joined += (joined.empty() ? "" : " ") + w;
    return joined;
}

}  // namespace

Sandbox::Sandbox()
{
    char tmpl[] = "/tmp/e2e.XXXXXX";
    char* made = mkdtemp(tmpl);
    char real[PATH_MAX];
    // realpath resolves links on the way, in case /tmp is one. An empty base_ means there is no
    // directory: Build reports it, and the destructor removes nothing.
    base_ = made != nullptr && realpath(made, real) != nullptr ? real : "";
    drive_ = base_ + "/drive";
    outside_ = base_ + "/outside";
    records_ = base_ + "/records";
    mkdir(drive_.c_str(), 0755);
    mkdir(outside_.c_str(), 0755);
    mkdir(records_.c_str(), 0755);
}

Sandbox::~Sandbox()
{
    if (base_.empty())
        return;
    // Build may have left directories read-only, which would keep their entries from being
    // removed, so a first walk restores permissions before the second deletes from the bottom up.
    // The 16 bounds how many directories nftw holds open.
    nftw(base_.c_str(), MakeWritable, 16, FTW_PHYS);
    nftw(base_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Looks up every prefix of the path in hidden_, so a hidden directory shows its dot in the paths
// of what it holds: with "\DOS" hidden, "\dos\A.TXT" becomes drive_ + "/.dos/A.TXT". The lookup
// ignores case, but the host name keeps the spelling given, which matters on a case-sensitive
// host.
std::string Sandbox::HostPath(const std::string& dos) const
{
    std::vector<std::string> parts = Components(dos);
    std::string host = drive_;
    for (size_t i = 0; i < parts.size(); ++i)
        host += (hidden_.count(DosJoin(parts, i + 1)) ? "/." : "/") + parts[i];
    return host;
}

// Where the target's separator is ":", "C:\DOS;;D:\X" becomes the drive's DOS directory, an empty
// entry and the not-on-drive path, with a ":" between each two.
std::string Sandbox::HostPathList(const std::string& dos) const
{
    std::string host, entry;
    std::stringstream in(dos);
    bool first = true;
    while (std::getline(in, entry, ';')) {
        host += first ? "" : std::string(1, TargetPathSeparator());
        first = false;
        bool onDrive = entry.rfind("C:", 0) == 0 || entry.rfind("c:", 0) == 0 ||
                       entry.rfind("\\", 0) == 0;
        if (!entry.empty())
            host += TargetPath(onDrive ? HostPath(entry) : outside_ + "/not-on-drive");
    }
    return host;
}

bool Sandbox::Build(const Scenario& s, std::string& error)
{
    if (base_.empty()) {
        error = "cannot make a temporary directory";
        return false;
    }
    // Hidden names are collected before anything is made, because HostPath gives the dot only to
    // names already in hidden_. A file made earlier would sit under a name that CheckRun does not
    // look for.
    for (const DirSpec& d : s.Dirs)
        if (d.Attrs.find('h') != std::string::npos)
            hidden_.insert(Upper(d.Path));
    for (const FileSpec& f : s.Files)
        if (f.Attrs.find('h') != std::string::npos)
            hidden_.insert(Upper(f.Path));

    // A system entry is a symbolic link out of the drive: the host layer never follows one.
    auto linkOut = [this](const std::string& host) {
        // Each link gets a numbered target of its own, which the caller has to make. symlink fails
        // when host exists, so a system directory must be listed ahead of the directories inside
        // it.
        std::string target = outside_ + "/" + std::to_string(++outsideCount_);
        return symlink(target.c_str(), host.c_str()) == 0 ? target : std::string();
    };
    for (const DirSpec& d : s.Dirs) {
        std::string host = HostPath(d.Path);
        bool ok = MakeDirs(Parent(host));
        if (ok && d.Attrs.find('s') != std::string::npos) {
            std::string target = linkOut(host);
            ok = !target.empty() && mkdir(target.c_str(), 0755) == 0;
        } else if (ok) {
            ok = MakeDirs(host);
        }
        if (!ok) {
            error = "cannot make directory " + host + ": " + std::strerror(errno);
            return false;
        }
    }
    for (const FileSpec& f : s.Files) {
        std::string host = HostPath(f.Path);
        bool ok = MakeDirs(Parent(host));
        std::string real = host;
        if (ok && f.Attrs.find('s') != std::string::npos) {
            real = linkOut(host);
            ok = !real.empty();
        }
        // The stamp follows the write, which would reset it. Read-only comes last, since that mode
        // could refuse the write, and chmod leaves the modification time alone.
        ok = ok && WriteFile(real, Pattern(f.Size)) && SetStamp(real, f.Stamp);
        if (ok && f.Attrs.find('r') != std::string::npos)
            ok = chmod(real.c_str(), 0444) == 0;
        if (!ok) {
            error = "cannot make file " + host + ": " + std::strerror(errno);
            return false;
        }
    }
    // Done ahead of the read-only pass at the end, so a directory with both a mode and the r
    // attribute ends up as 0555.
    for (const ModeSpec& m : s.Modes)
        if (chmod(HostPath(m.Path).c_str(), m.Mode) != 0) {
            error = "cannot set the mode of " + HostPath(m.Path) + ": " + std::strerror(errno);
            return false;
        }
    std::string standin, exits, talkers;
    if (!s.Pkzips.empty() && !ReadFile(RunTarget().Standin, standin)) {
        error = "cannot read the stand-in PKZIP " + RunTarget().Standin;
        return false;
    }
    for (const PkzipSpec& p : s.Pkzips) {
        std::string host = HostPath(p.Path);
        if (!MakeDirs(Parent(host)) || !WriteFile(host, standin) || chmod(host.c_str(), 0755) != 0 ||
            !SetStamp(host, StandinStamp)) {
            error = "cannot place the stand-in PKZIP at " + host;
            return false;
        }
        // The stand-in names itself as the target's programs name it.
        exits += std::to_string(p.Exit) + " " + TargetPath(host) + "\n";
        if (p.Talks)
            talkers += "0 " + TargetPath(host) + "\n";
    }
    if (!WriteFile(records_ + "/exits", exits) || !WriteFile(records_ + "/talkers", talkers)) {
        error = "cannot write the stand-in's exit codes";
        return false;
    }
    // Read-only directories last, once everything inside them exists.
    for (const DirSpec& d : s.Dirs)
        if (d.Attrs.find('r') != std::string::npos)
            chmod(HostPath(d.Path).c_str(), 0555);
    return true;
}

// Starts the program through the faketime wrapper and waits for it. Failure is set when the
// wrapper is missing, no child can be started or the child dies of a signal. A child that cannot
// finish its set-up or the exec ends with code 127, which arrives in Exit.
RunResult Sandbox::Run(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& cwd,
                       const Moment& clock, const std::string& stdoutPath, long fileRoom) const
{
    RunResult r;
    if (access(FaketimeBin, X_OK) != 0) {
        r.Failure = std::string(FaketimeBin) + " is missing: install the Debian package faketime";
        return r;
    }
    std::string outFile = stdoutPath.empty() ? records_ + "/stdout" : stdoutPath;
    std::string errFile = records_ + "/stderr";
    std::string clockText = Format(clock);

    // The wrapper's own arguments come first, then the target's launcher words, then the program.
    // A plain date and time after -f freezes the clock there; a leading "@" would let it run on.
    std::vector<std::string> argvText = {FaketimeBin, "-f", clockText};
    argvText.insert(argvText.end(), RunTarget().Launcher.begin(), RunTarget().Launcher.end());
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    // Built from nothing, so the caller's own settings do not leak into a run. NO_FAKE_STAT has
    // libfaketime leave file times as they are, so that the program sees the stamps that Build
    // set.
    std::vector<std::string> envText = {
        "DOSDRIVE=" + TargetPath(drive_), "TZ=UTC", "NO_FAKE_STAT=1",
        "PKZIP_STANDIN_DIR=" + TargetPath(records_), "DOSEXECLOG=" + TargetPath(records_ + "/exec"),
    };
    // A sanitized build's options reach the program too. Its test preset turns off the
    // allocator's timed release to the system: the allocator would read the clock while
    // holding a lock, before libfaketime has set itself up, and libfaketime's set-up
    // allocates, which deadlocks.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = getenv(name))
            envText.push_back(std::string(name) + "=" + value);
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        std::string name = e.substr(0, eq);
        // Wine makes a program's PATH of WINEPATH and its own system directories.
        bool path = Upper(name) == "PATH";
        envText.push_back(!path ? e : (RunTarget().Windows ? "WINEPATH=" : "PATH=") + HostPathList(e.substr(eq + 1)));
    }
    // The pointers go into the strings of argvText and envText, so neither vector may grow after
    // this: moving a short string moves its characters too. execve needs the null pointer at the
    // end of each array.
    std::vector<char*> argv, envp;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dir = HostPath(cwd);

    pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before chdir, so a relative stdoutPath counts from the caller's
        // directory and not from the scenario's.
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        struct rlimit room = {rlim_t(fileRoom), rlim_t(fileRoom)};
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(dir.c_str()) != 0 ||
            (fileRoom >= 0 && setrlimit(RLIMIT_FSIZE, &room) != 0))
            _exit(127);
        // The wrapper keeps its clock in a semaphore and a shared-memory object named
        // after its own process number, which it keeps across execve; one left by an
        // earlier wrapper that was killed under the same number makes it refuse to
        // start, so any such leftover goes first.
        for (const char* name : {"/dev/shm/sem.faketime_sem_%d", "/dev/shm/faketime_shm_%d"}) {
            char path[64];
            snprintf(path, sizeof path, name, int(getpid()));
            unlink(path);
        }
        execve(FaketimeBin, argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run and be written twice.
        _exit(127);
    }
    int status = 0;
    // pid is tested first, because waitpid with -1 would wait for any child of the caller.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        r.Failure = "cannot start " + program;
        return r;
    }
    if (WIFEXITED(status))
        r.Exit = WEXITSTATUS(status);
    else
        r.Failure = program + " died of signal " + std::to_string(WTERMSIG(status));
    if (stdoutPath.empty())
        ReadFile(outFile, r.Stdout);
    ReadFile(errFile, r.Stderr);
    return r;
}

std::string ProgramBinary(const std::string& program)
{
    return RunTarget().ProgramDir + "/" + program + RunTarget().ProgramSuffix;
}

std::vector<std::string> SplitArgs(const std::string& args)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise not be pushed.
    for (char c : args + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::string ExpectedStdout(const Scenario& s) { return JoinCrLf(ExpectedLines(s)); }

// Gathers faults instead of stopping at the first, so an empty result means the run met the
// scenario. Optional expectations are checked only when stated; the files of the tree are checked
// regardless.
std::vector<std::string> CheckRun(const Scenario& s, const Sandbox& box, const RunResult& r)
{
    std::vector<std::string> faults;
    if (!r.Failure.empty())
        faults.push_back(r.Failure + (r.Stderr.empty() ? "" : "; standard error: " + r.Stderr));
    if (s.Exit && r.Exit != *s.Exit)
        faults.push_back("exit code " + std::to_string(r.Exit) + ", expected " +
                         std::to_string(*s.Exit) +
                         (r.Stderr.empty() ? "" : "; standard error: " + r.Stderr));
    if (s.Stdout) {
        std::string expected = ExpectedStdout(s);
        if (s.StdoutRoom) {
            // What fitted in the room: the rest was the run's output as far as it went.
            size_t room = size_t(*s.StdoutRoom);
            // Output that fits does not reach the limit, so the scenario would not test it. With
            // 100 bytes expected and a room of 40, the first 40 are compared.
            if (expected.size() <= room)
                faults.push_back("the output (" + std::to_string(expected.size()) +
                                 " bytes) fits in the room of " + std::to_string(room));
            expected.resize(std::min(expected.size(), room));
        }
        if (r.Stdout != expected)
            faults.push_back(Difference("standard output", expected, r.Stdout));
    }

    std::set<std::string> absent, written, stamped;
    for (const std::string& a : s.Absent) {
        absent.insert(Upper(a));
        struct stat st;
        // lstat looks at the link itself, so a system entry counts as existing even when its
        // target has gone.
        if (lstat(box.HostPath(a).c_str(), &st) == 0)
            faults.push_back(a + " exists, expected absent");
    }
    for (const ContentSpec& c : s.Contents) {
        written.insert(Upper(c.Path));
        std::string bytes;
        if (!ReadFile(box.HostPath(c.Path), bytes))
            faults.push_back(c.Path + " is missing, expected content");
        else if (bytes != JoinCrLf(c.Lines))
            faults.push_back(Difference("content of " + c.Path, JoinCrLf(c.Lines), bytes));
    }
    for (const StampSpec& st : s.Stamps) {
        stamped.insert(Upper(st.Path));
        struct stat info;
        // stat follows a system file's link to the target, where Build put the stamp.
        if (stat(box.HostPath(st.Path).c_str(), &info) != 0)
            faults.push_back(st.Path + " is missing, expected stamp " + Format(st.Stamp));
        else if (info.st_mtime != ToTime(st.Stamp))
            faults.push_back(st.Path + " stamped " + FormatTime(info.st_mtime) + ", expected " +
                             Format(st.Stamp));
    }
    // Every other file of the tree keeps its contents, and its stamp unless one is expected.
    for (const FileSpec& f : s.Files) {
        std::string key = Upper(f.Path);
        // A file with expected content is left out altogether, so its stamp counts only if a stamp
        // expectation names it.
        if (absent.count(key) || written.count(key))
            continue;
        std::string host = box.HostPath(f.Path), bytes;
        struct stat info;
        if (!ReadFile(host, bytes) || stat(host.c_str(), &info) != 0) {
            faults.push_back(f.Path + " has gone");
            continue;
        }
        // A change that keeps the length is reported with two equal byte counts.
        if (bytes != Pattern(f.Size))
            faults.push_back(f.Path + " changed: " + std::to_string(bytes.size()) +
                             " bytes, expected its " + std::to_string(f.Size) + " bytes unchanged");
        if (!stamped.count(key) && info.st_mtime != ToTime(f.Stamp))
            faults.push_back(f.Path + " stamped " + FormatTime(info.st_mtime) +
                             ", expected unchanged " + Format(f.Stamp));
    }

    std::string tail, ran, list;
    bool didRun = ReadFile(box.Records() + "/ran", ran);
    ReadFile(box.Records() + "/tail", tail);
    if (s.PkzipRan) {
        if (*s.PkzipRan == "none" && didRun)
            faults.push_back("PKZIP ran (" + ran + "), expected no run");
        if (*s.PkzipRan != "none" && ran != TargetPath(box.HostPath(*s.PkzipRan)))
            faults.push_back("PKZIP that ran: " + (didRun ? ran : "(none)") + ", expected " +
                             TargetPath(box.HostPath(*s.PkzipRan)));
    }
    std::vector<ExecRecord> runs = ReadExecLog(box.Records() + "/exec");
    if (s.PkzipTail) {
        // The stand-in gets the tail as argument words, so its record shows blanks as
        // word boundaries only; the back-end's record shows the tail as handed over.
        if (!didRun)
            faults.push_back("PKZIP did not run, expected command tail " + Visible(*s.PkzipTail));
        else if (tail != Words(*s.PkzipTail))
            faults.push_back("PKZIP command tail " + Visible(tail) + ", expected the words of " +
                             Visible(*s.PkzipTail));
        // Exactly one hand-over is expected, and its tail must match blank for blank. After
        // several, the message shows the last.
        if (didRun && (runs.size() != 1 || runs[0].Tail != *s.PkzipTail))
            faults.push_back("command tail handed to PKZIP " +
                             (runs.empty() ? std::string("(none recorded)") : Visible(runs.back().Tail)) +
                             ", expected " + Visible(*s.PkzipTail));
    }
    // While PKZIP runs, KEEPUP keeps no more than the block it was loaded into.
    for (const ExecRecord& run : runs)
        if (run.Held > run.Loaded)
            faults.push_back("KEEPUP kept " + std::to_string(run.Held) +
                             " paragraphs while PKZIP ran; its load block is " +
                             std::to_string(run.Loaded));
    // Three cases in order: no run, no copy of the list in the records, and a copy with other
    // contents. An empty expected list asks for an empty file.
    if (s.PkzipList) {
        if (!didRun)
            faults.push_back("PKZIP did not run, expected it to read a list file");
        else if (!ReadFile(box.Records() + "/list", list))
            faults.push_back("PKZIP could not read the list file it was given");
        else if (list != JoinCrLf(*s.PkzipList))
            faults.push_back(Difference("list file seen by PKZIP", JoinCrLf(*s.PkzipList), list));
    }
    return faults;
}

std::string Slurp(const std::string& path)
{
    std::string bytes;
    ReadFile(path, bytes);
    return bytes;
}

}  // namespace e2e
