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
#include <sys/types.h>
#include <time.h>

#include <string>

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
// writes through). 0, or the error number.
int ReplaceByTemp(const std::string& temp, const std::string& hostPath);
// The replacement keeps the old archive's owner and mode where the host has them (a
// new one gets the umask's mode); nothing on Windows, where a new file inherits its
// folder's permissions.
void KeepModeAndOwner(int fd, const std::string& oldPath);
bool RemoveFile(const std::string& hostPath);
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
