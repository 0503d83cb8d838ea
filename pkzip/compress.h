// Parallel compression for libzip. libzip writes the entries one after another and
// sets up a compressor for each, so small files cost it more in set-up than in work.
// Here worker threads read and deflate the files ahead of the writer, in the order
// libzip will ask for them, and each entry's libzip source hands the finished data
// over with its CRC and sizes, which libzip then copies as they are. Only a bounded
// window of entries is held in memory at once; files larger than a window's share are
// not read ahead but streamed, deflated in chunks on as many threads as there are
// workers (chunkdeflate.h), stored by libzip at level 0.
#pragma once

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

#include <zip.h>

struct CompressJob {
    const char* HostPath;  // the caller's, in place until StopCompressor
    uint64_t Size = 0;
    time_t Mtime = 0;
};

// Progress, read by the caller while the archive is written: files and bytes handed
// to libzip so far.
struct CompressProgress {
    uint64_t Files = 0, Bytes = 0;
};

// Bits 1 and 2 of a deflated entry's general-purpose flags, as PKZIP sets them: 0 normal,
// 1 maximal (-ex), 2 fast (-ef), 3 super-fast (-es).
constexpr uint16_t DeflateOptionMask = 0x0006;
uint16_t DeflateOptionBits(int level);

class Compressor;

// Starts the workers; level 0 stores.
Compressor* StartCompressor(int level);
// Adds the next job; the workers start on it while more are found. Jobs added in the
// order libzip will read the sources (their entries' order) are read ahead usefully;
// one asked for out of that order is taken at once, so that no order can stall the
// writer. EndJobs says that no more come. A stop (stop.h) fails every source's next
// read, so that libzip abandons the archive it is writing.
void AddJob(Compressor* c, const CompressJob& job);
void EndJobs(Compressor* c);
// The libzip source of job i, to be added to the archive; libzip owns it.
zip_source_t* SourceOf(Compressor* c, zip_t* archive, size_t i);
// Says which archive entry job i's source was added as, and gives that entry its method
// before the archive is written. A file read ahead is stored at level 0, or where
// deflate does not make it smaller: its source says so once libzip has read it, and
// libzip writes the method its source names then. Called before any other change to
// the entry: libzip sets a replaced entry's method back to its old one (a stored entry
// stored again) only while nothing else of it has changed, else it deflates.
void PlaceEntry(Compressor* c, zip_t* archive, size_t i, zip_uint64_t entry);
CompressProgress ProgressOf(Compressor* c);
// The first read failure ("" when none): the file and what went wrong.
std::string FailureOf(Compressor* c);
// Where the first failure was a file that could not be opened or read whole (a read
// failed, or it read shorter or longer than listed): the jobs whose files failed so,
// with why, in job order, so that the run may write the archive again without them.
// Empty after any other failure.
struct LostFile {
    size_t Job;
    std::string Why;
};
std::vector<LostFile> LostFilesOf(Compressor* c);
// Stops the workers and frees everything; after zip_close or zip_discard.
void StopCompressor(Compressor* c);
