// The archiver's own calls to its host, beside the drive view of the host layer: the
// archive file and its atomic replacement, the files it reads, stamps, the console,
// stops and the processors it may use. One header, a source for each host:
// hostcalls_posix.cpp (Linux) and hostcalls_win32.cpp (Windows, the wide-character API
// through the Win32 modules of common/service/win32: host text, long paths, stamps,
// statuses, breaks).
//
// Files are C runtime descriptors on both hosts (on Windows over the handle CreateFileW
// opened), so that read() and close() serve both. Failures leave errno set.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>  // struct stat is a macro's name on Windows (_stat64): never declared ahead
#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>


// What separates the components of a host path: the drive view's host paths on
// Windows are "\\C:\\dir\\file" (the layer's one tree of drives).
#ifdef _WIN32
constexpr char HostSeparator = '\\';
#else
constexpr char HostSeparator = '/';
#endif

// The program's words as host text, its name first: argv on Linux; on Windows the
// command line as Windows gives it, read as a Linux shell would split it, the name
// without its directory, and the standard streams then written as bytes (no text
// mode), as on Linux.
std::vector<std::string> StartOnHost(int argc, char** argv);

// A file to read; a link (on Windows a reparse point) is refused unless followed.
int OpenToRead(const std::string& hostPath, bool followLinks);
// Like pread and pwrite: the bytes moved, -1 on an error (an interrupted call is retried).
ssize_t ReadAt(int fd, void* data, size_t len, uint64_t at);
ssize_t WriteAt(int fd, const void* data, size_t len, uint64_t at);

// A new file beside hostPath under a name no other file has (hostPath.XXXXXX), for
// writing; its name in temp.
int CreateBeside(const std::string& hostPath, std::string& temp);
// The file's data on disk.
bool SyncFile(int fd);
// temp takes hostPath's name, replacing any file there in one step, and the new name
// reaches the disk before this returns (the directory synced; on Windows MoveFileExW
// writes through). reading, the old file open for reading (or -1), is closed and set
// to -1 once replaced: on Linux after the rename, on Windows before it (an open file
// cannot be replaced there), so a failed replacement leaves it closed there. 0, or the
// error number.
int ReplaceByTemp(const std::string& temp, const std::string& hostPath, int& reading);
// The replacement keeps the old archive's owner and mode where the host has them (a
// new one gets the umask's mode); nothing on Windows, where a new file inherits its
// folder's permissions.
void KeepModeAndOwner(int fd, const std::string& oldPath);
bool RemoveFile(const std::string& hostPath);
// A whole file's bytes (a list file).
bool ReadHostFile(const std::string& hostPath, std::string& text);
// The size of an open file.
bool SizeOfOpen(int fd, uint64_t& size);
// The file a path names once the symbolic links of its last component are followed,
// each relative to the directory of the link: the archive is written there, so that a
// link to an archive stays a link and the file it points to is the one updated, as zip
// updates it. A path that is no link is itself; "" for a loop of links. Windows'
// reparse points are never followed: there the path is itself.
std::string LinkTarget(const std::string& path);
// The size and modification time of a file by its path; false when it cannot be read.
bool FileSizeAndTime(const std::string& hostPath, uint64_t& size, time_t& mtime);
// The file's modification time (and access time) set to t; false when it cannot be.
bool SetFileStamp(const std::string& hostPath, time_t t);

// The files the archiver names by their host paths (names a shell or find hands over,
// directories off the drive): an entry's details, links followed or not (on Windows a
// reparse point is neither a file nor a directory); false with errno when it cannot
// be had.
bool EntryStat(const std::string& hostPath, struct stat& st, bool followLinks);
// A path typed to an existing entry with its last name as the directory spells it: a
// Windows file system finds "A.TXT" for a.txt, whose name is stored as on Linux, where
// the typed name reaches it through its DOS name. On Linux the path as it is.
#ifdef _WIN32
std::string HostSpelling(const std::string& path);
#else
inline const std::string& HostSpelling(const std::string& path) { return path; }
#endif
// The real path of a directory, in the form the drive view holds host paths.
bool RealPath(const std::string& hostPath, std::string& real);
// Every name a directory holds but "." and "..", in the host's order.
bool ListNames(const std::string& dir, std::vector<std::string>& names);
// 0 when this process may write in dir (or it does not exist yet), else the error
// number; on Windows 0, the writes themselves tell.
int WriteRefusedIn(const std::string& dir);
// 0 when a file listed to archive opens for reading now (a link not followed, a pipe
// not waited for), else the error number.
int OpenRefused(const std::string& hostPath);
// An archive's stamps (access and modification) put back as they were before it was
// rewritten.
void RestoreStamps(const std::string& hostPath, const struct stat& before);
// Whether a write's error number is a full quota (Linux), which the run reports as a
// full disk.
bool IsQuotaError(int error);

// What tells one file from another (a file named twice, the archive itself among the
// files): device and inode on Linux, the volume and the file's index on Windows, whose
// stat gives neither. {0, 0} is no file.
struct FileKey {
    uint64_t Volume = 0, Index = 0;
    bool operator<(const FileKey& o) const { return Volume != o.Volume ? Volume < o.Volume : Index < o.Index; }
    bool operator==(const FileKey& o) const { return Volume == o.Volume && Index == o.Index; }
};
// The key of the file at hostPath whose details are st (on Linux st alone).
FileKey KeyOf(const std::string& hostPath, const struct stat& st);

// Whether a standard descriptor (0, 1, 2) is a terminal or console.
bool IsConsole(int fd);
// Typing on standard input hidden (false: true when it was), then shown as before (true).
bool ShowTyping(bool shown);

// How many processors this process may run on (its affinity), at least 1.
unsigned UsableProcessors();

// Calls onStop when the user asks the run to stop: SIGINT, SIGTERM, SIGHUP on Linux;
// Ctrl-C, Ctrl-Break, a closed console, a log-off or shut-down on Windows. onStop runs
// in a signal handler or on a thread of its own: it may only note the stop and call
// WakeReads. (ReadUnlessStopped of stop.h is the host's too, in the same sources.)
void WatchStops(void (*onStop)());
// Ends the wait of a ReadUnlessStopped under way or to come.
void WakeReads();
