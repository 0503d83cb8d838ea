#include "compress.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <zlib.h>

namespace {

// The window: at most this many bytes of input and entries read ahead of the writer.
constexpr uint64_t WindowBytes = 64u << 20;
constexpr size_t WindowEntries = 1024;
// A file above this is streamed by libzip instead of read ahead whole.
constexpr uint64_t StreamAbove = 8u << 20;

volatile sig_atomic_t Cancelled = 0;

enum class State { Waiting, Working, Ready, Failed, Released };

struct Slot {
    State St = State::Waiting;
    std::vector<uint8_t> Data;  // deflated (or stored) bytes
    uint32_t Crc = 0;
    uint64_t CompSize = 0;
    bool Streamed = false;
};

} // namespace

class Compressor {
public:
    const std::vector<CompressJob>& Jobs;
    int Level;
    std::vector<Slot> Slots;
    std::mutex Lock;
    std::condition_variable Changed;
    size_t NextJob = 0;       // the next job a worker takes
    size_t Consumed = 0;      // jobs released by the writer, in order
    uint64_t BytesAhead = 0;  // input bytes of jobs taken and not released
    bool Stopping = false;
    std::string Failure;
    CompressProgress Progress;
    std::vector<std::thread> Workers;

    Compressor(const std::vector<CompressJob>& jobs, int level)
        : Jobs(jobs), Level(level), Slots(jobs.size())
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            Slots[i].Streamed = jobs[i].Size > StreamAbove;
    }

    bool ReadAndCompress(size_t i, Slot& out, std::string& error);
    void Work();
    bool Await(size_t i);
    void Release(size_t i);
};

namespace {

bool ReadAll(int fd, uint64_t size, std::vector<uint8_t>& data)
{
    data.resize(size);
    uint64_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, data.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<uint64_t>(n);
    }
    uint8_t extra;
    return read(fd, &extra, 1) == 0;  // the file must not have grown since it was listed
}

bool Deflate(const std::vector<uint8_t>& in, int level, std::vector<uint8_t>& out)
{
    z_stream z = {};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace

bool Compressor::ReadAndCompress(size_t i, Slot& out, std::string& error)
{
    const CompressJob& job = Jobs[i];
    int fd = open(job.HostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = job.HostPath + ": " + strerror(errno);
        return false;
    }
    std::vector<uint8_t> raw;
    bool ok = ReadAll(fd, job.Size, raw);
    close(fd);
    if (!ok) {
        error = job.HostPath + ": changed or unreadable while being read";
        return false;
    }
    out.Crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size())));
    if (Level == 0) {
        out.Data = std::move(raw);
        return true;
    }
    if (!Deflate(raw, Level, out.Data)) {
        error = job.HostPath + ": compression failed";
        return false;
    }
    return true;
}

void Compressor::Work()
{
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        // The next job, once the window has room for it.
        Changed.wait(hold, [&] {
            if (Stopping || NextJob >= Jobs.size())
                return true;
            uint64_t size = Slots[NextJob].Streamed ? 0 : Jobs[NextJob].Size;
            bool roomy = NextJob < Consumed + WindowEntries
                         && (BytesAhead + size <= WindowBytes || NextJob == Consumed);
            return roomy;
        });
        if (Stopping || NextJob >= Jobs.size())
            return;
        size_t i = NextJob++;
        Slot& slot = Slots[i];
        if (slot.Streamed) {
            slot.St = State::Ready;  // read by libzip itself when its turn comes
            Changed.notify_all();
            continue;
        }
        BytesAhead += Jobs[i].Size;
        slot.St = State::Working;
        hold.unlock();
        Slot done;
        std::string error;
        bool ok = !Cancelled && ReadAndCompress(i, done, error);
        hold.lock();
        slot.Data = std::move(done.Data);
        slot.CompSize = slot.Data.size();
        slot.Crc = done.Crc;
        slot.St = ok ? State::Ready : State::Failed;
        if (!ok && Failure.empty())
            Failure = Cancelled ? "interrupted" : error;
        Changed.notify_all();
    }
}

bool Compressor::Await(size_t i)
{
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [&] { return Slots[i].St != State::Waiting && Slots[i].St != State::Working; });
    return Slots[i].St != State::Failed;
}

void Compressor::Release(size_t i)
{
    std::lock_guard<std::mutex> hold(Lock);
    Slot& slot = Slots[i];
    if (slot.St == State::Released)
        return;
    if (!slot.Streamed)
        BytesAhead -= Jobs[i].Size;
    slot.St = State::Released;
    slot.Data = std::vector<uint8_t>();  // the CRC and the sizes stay for later stats
    while (Consumed < Slots.size() && Slots[Consumed].St == State::Released)
        ++Consumed;
    Changed.notify_all();
}

namespace {

// One entry's source: libzip asks for its stat, opens, reads and frees it.
struct EntrySource {
    Compressor* C;
    size_t Index;
    zip_error_t Error;
    uint64_t At = 0;  // read position in the data
    int Fd = -1;      // a streamed file
};

zip_int64_t Fail(EntrySource& s, int zipError, int sysError)
{
    zip_error_set(&s.Error, zipError, sysError);
    return -1;
}

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    EntrySource& s = *static_cast<EntrySource*>(state);
    Compressor& c = *s.C;
    const CompressJob& job = c.Jobs[s.Index];
    Slot& slot = c.Slots[s.Index];
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t))
            return Fail(s, ZIP_ER_INVAL, 0);
        if (!c.Await(s.Index))
            return Fail(s, ZIP_ER_READ, EIO);
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = job.Size;
        st->mtime = job.Mtime;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        if (!slot.Streamed) {
            st->crc = slot.Crc;
            st->comp_size = slot.CompSize;
            st->comp_method = c.Level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (Cancelled || !c.Await(s.Index))
            return Fail(s, ZIP_ER_READ, Cancelled ? EINTR : EIO);
        s.At = 0;
        if (slot.Streamed) {
            s.Fd = open(job.HostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (s.Fd < 0) {
                std::lock_guard<std::mutex> hold(c.Lock);
                if (c.Failure.empty())
                    c.Failure = job.HostPath + ": " + strerror(errno);
                return Fail(s, ZIP_ER_OPEN, errno);
            }
        }
        return 0;
    case ZIP_SOURCE_READ: {
        if (Cancelled)
            return Fail(s, ZIP_ER_READ, EINTR);
        zip_int64_t n;
        if (slot.Streamed) {
            do
                n = read(s.Fd, data, len);
            while (n < 0 && errno == EINTR && !Cancelled);
            if (n < 0)
                return Fail(s, ZIP_ER_READ, errno);
        } else {
            n = static_cast<zip_int64_t>(std::min<uint64_t>(len, slot.Data.size() - s.At));
            memcpy(data, slot.Data.data() + s.At, static_cast<size_t>(n));
        }
        s.At += static_cast<uint64_t>(n);
        std::lock_guard<std::mutex> hold(c.Lock);
        c.Progress.Bytes += static_cast<uint64_t>(n) * (slot.Streamed || c.Level == 0 ? 1 : 0);
        return n;
    }
    case ZIP_SOURCE_CLOSE: {
        // libzip reads each entry once: its data goes, its stat stays.
        if (s.Fd >= 0)
            close(s.Fd);
        s.Fd = -1;
        {
            std::lock_guard<std::mutex> hold(c.Lock);
            ++c.Progress.Files;
            if (!slot.Streamed && c.Level != 0)
                c.Progress.Bytes += job.Size;
        }
        c.Release(s.Index);
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.Error, data, len);
    case ZIP_SOURCE_FREE:
        if (s.Fd >= 0)
            close(s.Fd);
        zip_error_fini(&s.Error);
        delete &s;
        return 0;
    default:
        return Fail(s, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

Compressor* StartCompressor(const std::vector<CompressJob>& jobs, int level)
{
    Compressor* c = new Compressor(jobs, level);
    unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned i = 0; i < n; ++i)
        c->Workers.emplace_back([c] { c->Work(); });
    return c;
}

zip_source_t* SourceOf(Compressor* c, zip_t* archive, size_t i)
{
    EntrySource* s = new EntrySource{c, i, {}, 0, -1};
    zip_error_init(&s->Error);
    zip_source_t* src = zip_source_function(archive, Callback, s);
    if (src == nullptr) {
        zip_error_fini(&s->Error);
        delete s;
    }
    return src;
}

CompressProgress ProgressOf(Compressor* c)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    return c->Progress;
}

std::string FailureOf(Compressor* c)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    return c->Failure;
}

void StopCompressor(Compressor* c)
{
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        c->Stopping = true;
    }
    c->Changed.notify_all();
    for (std::thread& t : c->Workers)
        t.join();
    delete c;
}

void CancelCompression() { Cancelled = 1; }
bool CompressionCancelled() { return Cancelled != 0; }
