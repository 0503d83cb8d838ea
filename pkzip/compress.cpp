#include "compress.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <zlib.h>

#include "chunkdeflate.h"
#include "hostcalls.h"
#include "stop.h"

namespace {

// The window: at most this many bytes of input and entries read ahead of the writer.
constexpr uint64_t WindowBytes = 32u << 20;
constexpr size_t WindowEntries = 256;
// A file above this is streamed by libzip instead of read ahead whole.
constexpr uint64_t StreamAbove = 8u << 20;
// A streamed file is read in blocks of this size (libzip asks for 8 KB at a time).
constexpr size_t StreamBlock = 128u << 10;
// A worker keeps buffers up to this size from one file to the next; a larger one, made
// for a large file, goes when it is done, so that the workers' memory stays small.
constexpr size_t ScratchKept = 1u << 20;
// A worker takes up to this many jobs, or this many bytes, at once.
constexpr size_t BatchJobs = 64;
constexpr uint64_t BatchBytes = 1u << 20;
// A file that reads longer or shorter than it was listed: stored, it would be neither
// its old content nor its new.
constexpr const char* ChangedWhileRead = ": changed or unreadable while being read";
constexpr int OtherThanListed = -1;  // a Slot's Lost: the file read other than listed

enum class State { Waiting, Working, Ready, Failed, Released };

struct Slot {
    State St = State::Waiting;
    std::unique_ptr<uint8_t[]> Data;  // CompSize deflated (or stored) bytes
    uint32_t Crc = 0;
    uint64_t CompSize = 0;
    // Why its file is left out of the archive, when it is: errno of the open or of a
    // read, or OtherThanListed.
    int Lost = 0;
    bool Streamed = false;
    bool Stored = false;        // deflate would not have made it smaller
};

// A buffer that keeps its room from one file to the next and is never zero-filled:
// set-up per file costs more than the work for a small one.
class Scratch {
public:
    uint8_t* Room(size_t n)
    {
        if (n > Cap) {
            Cap = std::max(n, Cap * 2);
            Buf.reset(new uint8_t[Cap]);
        }
        return Buf.get();
    }
    void Trim()
    {
        if (Cap > ScratchKept) {
            Buf.reset();
            Cap = 0;
        }
    }

private:
    std::unique_ptr<uint8_t[]> Buf;
    size_t Cap = 0;
};

// What a worker keeps between files: one deflate state, reset for each, and buffers.
struct WorkerState {
    z_stream Z = {};
    bool Deflating = false;
    Scratch In, Out;
    WorkerState() = default;
    WorkerState(const WorkerState&) = delete;
    WorkerState& operator=(const WorkerState&) = delete;
    ~WorkerState()
    {
        if (Deflating)
            deflateEnd(&Z);
    }
};

} // namespace

class Compressor {
public:
    // Jobs are added while the workers run; a deque keeps the earlier ones in place.
    std::deque<CompressJob> Jobs;
    std::deque<Slot> Slots;
    int Level;
    size_t Pending = 0;       // jobs added since the workers were last woken
    std::mutex Lock;
    // Workers wait for room in the window, the writer for the entry it needs; each is
    // woken only for that, as one wake-up per entry is all either needs.
    std::condition_variable Room, Done;
    size_t Awaited = SIZE_MAX;  // the entry the writer waits for
    unsigned Idle = 0;          // workers waiting for room
    size_t NextJob = 0;       // the next job a worker takes
    size_t Consumed = 0;      // jobs released by the writer, in order
    uint64_t BytesAhead = 0;  // input bytes of jobs taken and not released
    bool Stopping = false;
    std::string Failure;
    bool FailedToRead = false;  // the first failure was a file that could not be read whole
    std::atomic<uint64_t> FilesDone{0}, BytesDone{0};
    std::vector<std::thread> Workers;

    explicit Compressor(int level) : Level(level) {}

    bool ReadAndCompress(const CompressJob& job, WorkerState& w, Slot& out, std::string& error);
    void Work();
    bool Await(size_t i);
    void Release(size_t i);
    // Keeps the first failure, which the run reports.
    void NoteFailure(const std::string& why, bool fileLost = false)
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Failure.empty()) {
            Failure = why;
            FailedToRead = fileLost;
        }
    }
};

namespace {

bool ReadAll(int fd, uint64_t size, uint8_t* data)
{
    uint64_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<uint64_t>(n);
    }
    uint8_t extra;
    return read(fd, &extra, 1) == 0;  // the file must not have grown since it was listed
}

// The size deflated into w.Out, or -1.
int64_t Deflate(WorkerState& w, const uint8_t* in, size_t size, int level)
{
    z_stream& z = w.Z;
    if (!w.Deflating) {
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return -1;
        w.Deflating = true;
    } else if (deflateReset(&z) != Z_OK) {
        return -1;
    }
    size_t bound = deflateBound(&z, size);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = w.Out.Room(bound);
    z.avail_out = static_cast<uInt>(bound);
    return deflate(&z, Z_FINISH) == Z_STREAM_END ? static_cast<int64_t>(z.total_out) : -1;
}

std::unique_ptr<uint8_t[]> CopyOf(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size > 0)
        memcpy(copy.get(), data, size);
    return copy;
}

} // namespace

bool Compressor::ReadAndCompress(const CompressJob& job, WorkerState& w, Slot& out, std::string& error)
{
    int fd = OpenToRead(job.HostPath, false);
    if (fd < 0) {
        out.Lost = errno;
        error = std::string(job.HostPath) + ": " + strerror(errno);
        return false;
    }
    // Stored data is read where it stays; data to deflate into the worker's buffer.
    size_t size = static_cast<size_t>(job.Size);
    std::unique_ptr<uint8_t[]> stored(Level == 0 ? new uint8_t[size] : nullptr);
    uint8_t* raw = Level == 0 ? stored.get() : w.In.Room(size);
    bool ok = ReadAll(fd, size, raw);
    close(fd);
    if (!ok) {
        out.Lost = OtherThanListed;
        error = std::string(job.HostPath) + ChangedWhileRead;
        return false;
    }
    out.Crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), raw, static_cast<uInt>(size)));
    out.CompSize = size;
    out.Stored = true;
    if (Level == 0) {
        out.Data = std::move(stored);
        return true;
    }
    int64_t packed = Deflate(w, raw, size, Level);
    if (packed < 0) {
        error = std::string(job.HostPath) + ": compression failed";
        return false;
    }
    // Stored, as PKZIP does, where deflate gains nothing.
    out.Stored = static_cast<uint64_t>(packed) >= size;
    if (!out.Stored)
        out.CompSize = static_cast<uint64_t>(packed);
    out.Data = CopyOf(out.Stored ? raw : w.Out.Room(0), static_cast<size_t>(out.CompSize));
    w.In.Trim();
    w.Out.Trim();
    return true;
}

void Compressor::Work()
{
    std::unique_lock<std::mutex> hold(Lock);
    auto roomFor = [&](size_t i) {
        return i < Consumed + WindowEntries && (BytesAhead + Jobs[i].Size <= WindowBytes || i == Consumed);
    };
    // The job the writer waits for is taken at once, whatever the window holds: left to
    // its turn, it could lie past a window full of entries that the writer reaches
    // only after it, and both would wait for good.
    auto wanted = [&] { return Awaited < Slots.size() && Slots[Awaited].St == State::Waiting; };
    auto next = [&] {
        while (NextJob < Jobs.size() && Slots[NextJob].St != State::Waiting)
            ++NextJob;  // streamed, or taken early for the writer
        return NextJob < Jobs.size() && roomFor(NextJob);
    };
    auto ready = [&] { return Stopping || StopRequested() || wanted() || next(); };
    WorkerState state;
    for (;;) {
        if (!ready()) {
            ++Idle;
            while (!Room.wait_for(hold, StopPoll, ready)) {
            }
            --Idle;
        }
        if (Stopping || StopRequested())
            return;
        // A run of jobs at once: small files cost more in hand-overs than in work.
        std::vector<size_t> batch;
        uint64_t batchBytes = 0;
        auto take = [&](size_t i) {
            BytesAhead += Jobs[i].Size;
            batchBytes += Jobs[i].Size;
            Slots[i].St = State::Working;
            batch.push_back(i);
        };
        if (wanted())
            take(Awaited);
        while (batch.size() < BatchJobs && batchBytes < BatchBytes && next())
            take(NextJob++);
        if (Idle > 0 && ready())
            Room.notify_one();
        std::vector<CompressJob> run;
        for (size_t i : batch)
            run.push_back(Jobs[i]);
        hold.unlock();
        std::vector<Slot> done(batch.size());
        std::vector<std::string> errors(batch.size());
        std::vector<bool> ok(batch.size());
        for (size_t k = 0; k < run.size(); ++k)
            ok[k] = !StopRequested() && ReadAndCompress(run[k], state, done[k], errors[k]);
        hold.lock();
        bool awaited = false;
        for (size_t k = 0; k < batch.size(); ++k) {
            Slot& slot = Slots[batch[k]];
            slot.Data = std::move(done[k].Data);
            slot.CompSize = done[k].CompSize;
            slot.Crc = done[k].Crc;
            slot.Stored = done[k].Stored;
            slot.Lost = done[k].Lost;
            slot.St = ok[k] ? State::Ready : State::Failed;
            if (!ok[k] && Failure.empty()) {
                Failure = StopRequested() ? "interrupted" : errors[k];
                FailedToRead = !StopRequested() && done[k].Lost != 0;
            }
            awaited = awaited || batch[k] == Awaited;
        }
        if (awaited)
            Done.notify_one();
    }
}

bool Compressor::Await(size_t i)
{
    std::unique_lock<std::mutex> hold(Lock);
    auto done = [&] { return StopRequested() || (Slots[i].St != State::Waiting && Slots[i].St != State::Working); };
    if (!done()) {
        Awaited = i;
        if (Slots[i].St == State::Waiting && Idle > 0)
            Room.notify_one();
        while (!Done.wait_for(hold, StopPoll, done)) {
        }
        Awaited = SIZE_MAX;
    }
    return !StopRequested() && Slots[i].St != State::Failed;
}

void Compressor::Release(size_t i)
{
    std::lock_guard<std::mutex> hold(Lock);
    Slot& slot = Slots[i];
    if (slot.St == State::Released)
        return;
    if (!slot.Streamed)
        BytesAhead -= Jobs[i].Size;  // never taken into the window
    slot.St = State::Released;
    slot.Data.reset();  // the CRC and the sizes stay for later stats
    while (Consumed < Slots.size() && Slots[Consumed].St == State::Released)
        ++Consumed;
    // Workers sleep until half the window is free, then take runs of jobs again: woken
    // for every entry, they would take one job per wake-up.
    if (Idle > 0 && NextJob - Consumed <= WindowEntries / 2 && BytesAhead <= WindowBytes / 2)
        Room.notify_one();  // a worker that takes a run wakes the next
}

namespace {

// What a streamed file needs while libzip reads it.
struct Streaming {
    int Fd = -1;
    // Its block read ahead of libzip's reads: bytes From to To of Block.
    std::unique_ptr<uint8_t[]> Block;
    size_t From = 0, To = 0;
    ChunkDeflate* Chunks = nullptr;  // the file being deflated here
};

// One entry's source: libzip asks for its stat, opens, reads and frees it. Every entry
// has one from the start, so a streamed file's state is made only when it is opened.
struct EntrySource {
    Compressor* C;
    size_t Index;
    const CompressJob* Job;  // in place while the compressor lives
    Slot* Entry;
    zip_error_t Error;
    uint64_t At = 0;    // read position in the data
    bool Read = false;  // its data has been handed over
    std::unique_ptr<Streaming> Stream;  // from the open of a streamed file to its close
};

zip_int64_t Fail(EntrySource& s, int zipError, int sysError)
{
    zip_error_set(&s.Error, zipError, sysError);
    return -1;
}

// A streamed file's deflated data: libzip copies it as it is, on one thread, while the
// file is deflated on as many as the workers.
zip_int64_t ReadChunks(EntrySource& s, void* data, zip_uint64_t len)
{
    zip_int64_t n = ReadDeflated(s.Stream->Chunks, data, len);
    if (n < 0) {
        int why = ChunkFailure(s.Stream->Chunks);
        if (why != EINTR) {
            s.Entry->Lost = why == 0 ? OtherThanListed : why;
            s.C->NoteFailure(std::string(s.Job->HostPath) + (why == 0 ? ChangedWhileRead : std::string(": ") + strerror(why)),
                             true);
        }
        return Fail(s, ZIP_ER_READ, why == 0 ? EIO : why);
    }
    uint64_t done = BytesDeflated(s.Stream->Chunks);
    s.C->BytesDone += done - s.At;
    s.At = done;
    return n;
}

// Ends a streamed file's reading: its CRC, where it was deflated here, is known then.
void EndStream(EntrySource& s)
{
    Streaming* f = s.Stream.get();
    if (f == nullptr)
        return;
    if (f->Chunks != nullptr) {
        s.Entry->Crc = CrcOfDeflated(f->Chunks);
        EndChunkDeflate(f->Chunks);
    }
    if (f->Fd >= 0)
        close(f->Fd);
    s.Stream.reset();
}

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    EntrySource& s = *static_cast<EntrySource*>(state);
    Compressor& c = *s.C;
    const CompressJob& job = *s.Job;
    Slot& slot = *s.Entry;
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // Deflate's option bits 1 and 2 name the level as PKZIP does; they win over the
        // ones libzip's own compressor gives a streamed file.
        zip_file_attributes_t* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &s.Error);
        if (a == nullptr)
            return -1;
        a->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        a->general_purpose_bit_flags = slot.Stored ? 0 : DeflateOptionBits(c.Level);
        a->general_purpose_bit_mask = DeflateOptionMask;
        return 0;
    }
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
            // The entry's method (PlaceEntry) until the data has been read, so that
            // libzip copies it as it is; then the method the data has. libzip writes
            // the entry's header from the stat it takes after the data, as it does for
            // the store-or-deflate choice of its own compressor.
            st->comp_method = s.Read && slot.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
        } else if (c.Level != 0) {
            // Deflated here (ReadChunks): its CRC is known once it has been read.
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = slot.Crc;
            st->valid |= ZIP_STAT_COMP_METHOD | (s.Read ? ZIP_STAT_CRC : 0);
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (!c.Await(s.Index))
            return Fail(s, ZIP_ER_READ, StopRequested() ? EINTR : EIO);
        s.At = 0;
        if (slot.Streamed) {
            int fd = OpenToRead(job.HostPath, false);
            if (fd < 0) {
                int why = errno;
                slot.Lost = why;
                c.NoteFailure(std::string(job.HostPath) + ": " + strerror(why), true);
                return Fail(s, ZIP_ER_OPEN, why);
            }
            s.Stream.reset(new Streaming);
            s.Stream->Fd = fd;
            if (c.Level != 0)
                s.Stream->Chunks = StartChunkDeflate(fd, job.Size, c.Level, static_cast<unsigned>(c.Workers.size()));
        }
        return 0;
    case ZIP_SOURCE_READ: {
        if (StopRequested())
            return Fail(s, ZIP_ER_READ, EINTR);
        if (s.Stream && s.Stream->Chunks != nullptr)
            return ReadChunks(s, data, len);
        zip_int64_t n;
        if (Streaming* f = s.Stream.get()) {
            if (f->From == f->To) {
                // Up to the size listed, then one byte more to see that the file ends there.
                uint64_t left = job.Size - s.At;
                if (!f->Block)
                    f->Block.reset(new uint8_t[StreamBlock]);
                ssize_t got;
                do
                    got = read(f->Fd, f->Block.get(), left > 0 ? std::min<uint64_t>(StreamBlock, left) : 1);
                while (got < 0 && errno == EINTR && !StopRequested());
                if (got < 0) {
                    int why = errno;
                    if (!StopRequested()) {
                        slot.Lost = why;
                        c.NoteFailure(std::string(job.HostPath) + ": " + strerror(why), true);
                    }
                    return Fail(s, ZIP_ER_READ, why);
                }
                if ((got == 0) != (left == 0)) {
                    slot.Lost = OtherThanListed;
                    c.NoteFailure(std::string(job.HostPath) + ChangedWhileRead, true);
                    return Fail(s, ZIP_ER_READ, EIO);
                }
                f->From = 0;
                f->To = static_cast<size_t>(got);
            }
            n = static_cast<zip_int64_t>(std::min<uint64_t>(len, f->To - f->From));
            memcpy(data, f->Block.get() + f->From, static_cast<size_t>(n));
            f->From += static_cast<size_t>(n);
        } else {
            n = static_cast<zip_int64_t>(std::min<uint64_t>(len, slot.CompSize - s.At));
            if (n > 0)  // an empty file's data is no buffer at all
                memcpy(data, slot.Data.get() + s.At, static_cast<size_t>(n));
        }
        s.At += static_cast<uint64_t>(n);
        if (slot.Streamed || c.Level == 0)
            c.BytesDone += static_cast<uint64_t>(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE: {
        // libzip reads each entry once: its data goes, its stat stays.
        EndStream(s);
        s.Read = true;
        ++c.FilesDone;
        if (!slot.Streamed && c.Level != 0)
            c.BytesDone += job.Size;
        c.Release(s.Index);
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.Error, data, len);
    case ZIP_SOURCE_FREE:
        EndStream(s);
        zip_error_fini(&s.Error);
        delete &s;
        return 0;
    default:
        return Fail(s, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

uint16_t DeflateOptionBits(int level)
{
    int option = level >= 8 ? 1 : level == 1 || level == 2 ? 3 : level >= 3 && level <= 4 ? 2 : 0;
    return static_cast<uint16_t>(level == 0 ? 0 : option << 1);
}

Compressor* StartCompressor(int level)
{
    Compressor* c = new Compressor(level);
    // One worker for each processor the process may run on.
    unsigned n = std::max(1u, std::min(UsableProcessors(), 8u));
    for (unsigned i = 0; i < n; ++i)
        c->Workers.emplace_back([c] { c->Work(); });
    return c;
}

void AddJob(Compressor* c, const CompressJob& job)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    c->Jobs.push_back(job);
    c->Slots.emplace_back();
    if (job.Size > StreamAbove) {
        c->Slots.back().Streamed = true;
        c->Slots.back().St = State::Ready;  // read by libzip itself when its turn comes
    }
    // The workers are woken for runs of jobs, not for each one.
    if (++c->Pending >= BatchJobs && c->Idle > 0) {
        c->Pending = 0;
        c->Room.notify_one();
    }
}

void EndJobs(Compressor* c)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    c->Pending = 0;
    c->Room.notify_all();
}

zip_source_t* SourceOf(Compressor* c, zip_t* archive, size_t i)
{
    const CompressJob* job;
    Slot* slot;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        job = &c->Jobs[i];
        slot = &c->Slots[i];
    }
    EntrySource* s = new EntrySource{c, i, job, slot, {}, 0, false, nullptr};
    zip_error_init(&s->Error);
    zip_source_t* src = zip_source_function(archive, Callback, s);
    if (src == nullptr) {
        zip_error_fini(&s->Error);
        delete s;
    }
    return src;
}

void PlaceEntry(Compressor* c, zip_t* archive, size_t i, zip_uint64_t entry)
{
    bool streamed;
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        streamed = c->Slots[i].Streamed;
    }
    // Data read ahead is handed over as it is to be written, which libzip does only
    // with data of the entry's method: deflate, the one method that a replaced entry
    // keeps when its old entry had it too (libzip then falls back to its default,
    // deflate). Data that turns out stored says so once read (Callback).
    zip_set_file_compression(archive, entry, streamed && c->Level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(c->Level));
}

CompressProgress ProgressOf(Compressor* c)
{
    return CompressProgress{c->FilesDone, c->BytesDone};
}

std::string FailureOf(Compressor* c)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    return c->Failure;
}

std::vector<LostFile> LostFilesOf(Compressor* c)
{
    std::lock_guard<std::mutex> hold(c->Lock);
    std::vector<LostFile> list;
    if (c->FailedToRead)
        for (size_t i = 0; i < c->Slots.size(); ++i)
            if (int why = c->Slots[i].Lost)
                list.push_back(LostFile{i, why == OtherThanListed ? ChangedWhileRead + 2 : strerror(why)});
    return list;
}

void StopCompressor(Compressor* c)
{
    {
        std::lock_guard<std::mutex> hold(c->Lock);
        c->Stopping = true;
    }
    c->Room.notify_all();
    for (std::thread& t : c->Workers)
        t.join();
    delete c;
}
