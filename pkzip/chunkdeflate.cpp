#include "chunkdeflate.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

#include "stop.h"

namespace {

// Deflate's window: the most a match reaches back.
constexpr size_t Dictionary = 32u << 10;
static_assert(DeflateChunk >= Dictionary, "a chunk's dictionary lies within the chunk before it");
// Chunks taken ahead of the one being read, per thread: enough that no thread waits for
// the writer while it copies one chunk out.
constexpr size_t AheadPerThread = 2;

struct Chunk {
    enum { Empty, Read, Deflating, Ready } St = Empty;
    std::vector<uint8_t> In, Dict;  // its input and the Dictionary bytes before it
    std::vector<uint8_t> Out;       // deflated
    uint32_t Crc = 0;               // of its input
    size_t Length = 0;              // input bytes
};

// Reads exactly len bytes, or one byte more to see that the file ends (len 0 at its
// end): 0 for the count expected, else errno of a failed read, or -1 for a file shorter
// or longer than that.
int ReadExactly(int fd, uint8_t* to, size_t len, bool atEnd)
{
    size_t got = 0;
    while (got < len || atEnd) {
        uint8_t extra;
        ssize_t n = got < len ? read(fd, to + got, len - got) : read(fd, &extra, 1);
        if (n < 0 && errno == EINTR && !StopRequested())
            continue;
        if (n < 0)
            return errno;
        if (got == len)
            return n == 0 ? 0 : -1;
        if (n == 0)
            return -1;
        got += static_cast<size_t>(n);
    }
    return 0;
}

// One chunk as a piece of a raw deflate stream, primed with what came before it.
bool DeflateChunkOf(z_stream& z, const std::vector<uint8_t>& in, const std::vector<uint8_t>& dict, bool last,
                    std::vector<uint8_t>& out)
{
    if (deflateReset(&z) != Z_OK)
        return false;
    if (!dict.empty() && deflateSetDictionary(&z, dict.data(), static_cast<uInt>(dict.size())) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    // A sync flush adds an empty stored block (5 bytes) beyond deflate's bound.
    out.resize(deflateBound(&z, in.size()) + 16);
    size_t have = 0;
    int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        z.next_out = out.data() + have;
        z.avail_out = static_cast<uInt>(out.size() - have);
        int rc = deflate(&z, flush);
        have = out.size() - z.avail_out;
        if (rc == Z_STREAM_ERROR)
            return false;
        // A sync flush is complete once it leaves room unused.
        if (last ? rc == Z_STREAM_END : z.avail_out > 0)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(have);
    out.shrink_to_fit();  // held in the ring until written: its bound would be twice text's
    return true;
}

} // namespace

class ChunkDeflate {
public:
    int Fd;
    uint64_t Size;
    int Level;
    uint64_t Count;           // chunks in the file, at least one
    std::vector<Chunk> Ring;  // chunk k at k % Ring.size()
    std::mutex Lock;
    // The reader thread waits for room in the ring, the deflating threads for a chunk
    // read, the caller for the chunk it is on.
    std::condition_variable Room, Work, Done;
    uint64_t Read = 0;    // chunks read from the file
    uint64_t Taken = 0;   // chunks taken to be deflated
    uint64_t Handed = 0;  // the chunk the caller is on
    size_t At = 0;        // the caller's place in its output
    bool Stopping = false;
    int Failure = -1;     // errno, 0 for a file changed while read; -1 none yet
    uint64_t Deflated = 0;
    uint32_t Crc = 0;
    std::vector<std::thread> Threads;

    ChunkDeflate(int fd, uint64_t size, int level, size_t ring)
        : Fd(fd), Size(size), Level(level), Count(std::max<uint64_t>(1, (size + DeflateChunk - 1) / DeflateChunk)),
          Ring(ring)
    {
    }

    bool Over() const { return Stopping || Failure >= 0 || StopRequested(); }
    void Fail(int why)
    {
        if (Failure < 0)
            Failure = why;
        Room.notify_all();
        Work.notify_all();
        Done.notify_all();
    }
    void ReadFile();
    void DeflateChunks();
};

// One thread reads the file, in order, as a program reading it alone would: each chunk
// then takes the end of the one before as its dictionary.
void ChunkDeflate::ReadFile()
{
    std::vector<uint8_t> tail;  // the last Dictionary bytes read
    for (uint64_t k = 0; k < Count; ++k) {
        {
            std::unique_lock<std::mutex> hold(Lock);
            auto ready = [&] { return Over() || k < Handed + Ring.size(); };
            while (!Room.wait_for(hold, StopPoll, ready)) {
            }
            if (Over())
                return;
        }
        // The slot is this thread's until it is marked read.
        Chunk& c = Ring[k % Ring.size()];
        bool last = k + 1 == Count;
        c.In.resize(last ? Size - k * DeflateChunk : DeflateChunk);
        int status = ReadExactly(Fd, c.In.data(), c.In.size(), last);
        c.Dict.swap(tail);
        size_t keep = std::min(Dictionary, c.In.size());
        tail.assign(c.In.end() - static_cast<ptrdiff_t>(keep), c.In.end());
        std::lock_guard<std::mutex> hold(Lock);
        if (status != 0) {
            Fail(status > 0 ? status : 0);
            return;
        }
        c.St = Chunk::Read;
        ++Read;
        Work.notify_one();
    }
}

void ChunkDeflate::DeflateChunks()
{
    z_stream z = {};
    if (deflateInit2(&z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::lock_guard<std::mutex> hold(Lock);
        Fail(ENOMEM);
        return;
    }
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        auto ready = [&] { return Over() || Taken == Count || Taken < Read; };
        while (!Work.wait_for(hold, StopPoll, ready)) {
        }
        if (Over() || Taken == Count)
            break;
        uint64_t k = Taken++;
        Chunk& c = Ring[k % Ring.size()];
        c.St = Chunk::Deflating;
        hold.unlock();
        bool deflated = DeflateChunkOf(z, c.In, c.Dict, k + 1 == Count, c.Out);
        c.Length = c.In.size();
        c.Crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), c.In.data(), static_cast<uInt>(c.In.size())));
        c.In = std::vector<uint8_t>();
        c.Dict = std::vector<uint8_t>();
        hold.lock();
        if (!deflated) {
            Fail(ENOMEM);
            break;
        }
        c.St = Chunk::Ready;
        if (k == Handed)
            Done.notify_one();
    }
    hold.unlock();
    deflateEnd(&z);
}

ChunkDeflate* StartChunkDeflate(int fd, uint64_t size, int level, unsigned threads)
{
    threads = std::max(1u, threads);
    ChunkDeflate* d = new ChunkDeflate(fd, size, level, threads * AheadPerThread);
    d->Threads.emplace_back([d] { d->ReadFile(); });
    for (unsigned i = 0; i < threads && i < d->Count; ++i)
        d->Threads.emplace_back([d] { d->DeflateChunks(); });
    return d;
}

int64_t ReadDeflated(ChunkDeflate* d, void* buf, size_t len)
{
    std::unique_lock<std::mutex> hold(d->Lock);
    size_t ring = d->Ring.size();
    for (;;) {
        if (d->Handed == d->Count)
            return 0;
        Chunk& c = d->Ring[d->Handed % ring];
        auto ready = [&] { return d->Over() || c.St == Chunk::Ready; };
        while (!d->Done.wait_for(hold, StopPoll, ready)) {
        }
        if (StopRequested() && d->Failure < 0)
            d->Failure = EINTR;
        if (d->Over())
            return -1;
        if (d->At < c.Out.size()) {
            size_t n = std::min(len, c.Out.size() - d->At);
            memcpy(buf, c.Out.data() + d->At, n);
            d->At += n;
            return static_cast<int64_t>(n);
        }
        d->Crc = static_cast<uint32_t>(crc32_combine(d->Crc, c.Crc, static_cast<z_off_t>(c.Length)));
        d->Deflated += c.Length;
        c = Chunk();
        d->At = 0;
        ++d->Handed;
        d->Room.notify_one();
    }
}

int ChunkFailure(ChunkDeflate* d)
{
    std::lock_guard<std::mutex> hold(d->Lock);
    return d->Failure;
}

uint64_t BytesDeflated(ChunkDeflate* d)
{
    std::lock_guard<std::mutex> hold(d->Lock);
    return d->Deflated;
}

uint32_t CrcOfDeflated(ChunkDeflate* d)
{
    std::lock_guard<std::mutex> hold(d->Lock);
    return d->Crc;
}

void EndChunkDeflate(ChunkDeflate* d)
{
    {
        std::lock_guard<std::mutex> hold(d->Lock);
        d->Stopping = true;
    }
    d->Room.notify_all();
    d->Work.notify_all();
    for (std::thread& t : d->Threads)
        t.join();
    delete d;
}
