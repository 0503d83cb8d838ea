// A large file deflated in chunks on several threads: what comes out is one raw deflate
// stream that inflates to the file byte for byte, with the file's CRC, whatever the
// file's size against the chunk's; a file that reads otherwise than listed, or fails to
// read, ends it.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "chunkdeflate.h"

namespace {

enum class Kind { Text, Random, Repeated };

std::vector<uint8_t> Content(Kind kind, size_t size)
{
    std::mt19937 rng(static_cast<unsigned>(size));
    std::vector<uint8_t> data(size);
    static const char* const Words[] = {"archive ", "deflate ", "chunk ", "window ", "the ", "of ", "\n"};
    for (size_t i = 0; i < size;) {
        if (kind == Kind::Text) {
            for (const char* w = Words[rng() % 7]; *w != '\0' && i < size; ++w)
                data[i++] = static_cast<uint8_t>(*w);
        } else if (kind == Kind::Random || i < 16384) {
            data[i++] = static_cast<uint8_t>(rng());
        } else {  // the first 16 KB again and again: matches only across a chunk's start
            data[i] = data[i - 16384];
            ++i;
        }
    }
    return data;
}

class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& data)
    {
        char name[] = "/tmp/chunkdeflateXXXXXX";
        Fd = mkstemp(name);
        Path = name;
        EXPECT_EQ(write(Fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        lseek(Fd, 0, SEEK_SET);
    }
    ~TempFile()
    {
        close(Fd);
        unlink(Path.c_str());
    }
    int Fd;
    std::string Path;
};

// Everything ReadDeflated gives, read as libzip reads, 8 KB at a time: false at -1.
bool ReadAll(ChunkDeflate* d, std::vector<uint8_t>& out)
{
    uint8_t buf[8192];
    int64_t n;
    while ((n = ReadDeflated(d, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    return n == 0;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, size_t expected, bool& complete)
{
    z_stream z = {};
    inflateInit2(&z, -MAX_WBITS);
    std::vector<uint8_t> out(expected + 1);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    complete = rc == Z_STREAM_END && z.avail_in == 0;  // the stream's end, and nothing after it
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

struct RoundTripCase {
    const char* Name;
    Kind What;
    size_t Size;
    int Level;
    unsigned Threads;
    size_t MostOut;  // the deflated size at most, 0: any
};
constexpr size_t C = DeflateChunk;
const RoundTripCase RoundTripCases[] = {
    {"empty", Kind::Text, 0, 6, 3, 0},
    {"one-byte", Kind::Text, 1, 6, 3, 0},
    {"a-chunk-less-a-byte", Kind::Text, C - 1, 6, 3, 0},
    {"exactly-a-chunk", Kind::Text, C, 6, 3, 0},
    {"a-chunk-and-a-byte", Kind::Text, C + 1, 6, 3, 0},
    {"exactly-five-chunks", Kind::Random, 5 * C, 6, 3, 0},
    {"five-chunks-and-a-byte", Kind::Random, 5 * C + 1, 6, 3, 0},
    {"text-maximal-one-thread", Kind::Text, 9 * C + 777, 9, 1, 0},
    {"text-fastest-eight-threads", Kind::Text, 9 * C + 777, 1, 8, 0},
    {"random-more-chunks-than-the-window", Kind::Random, 40 * C + 5, 6, 2, 0},
    // Each chunk but the first is matches into its dictionary, the chunk before's end:
    // deflated alone, each would hold 16 KB of literals.
    {"matches-across-chunks", Kind::Repeated, 12 * C, 6, 4, 16384 + 12 * 6144},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, InflatesToTheFileWithItsCrc)
{
    const RoundTripCase& t = GetParam();
    std::vector<uint8_t> data = Content(t.What, t.Size);
    TempFile f(data);
    ChunkDeflate* d = StartChunkDeflate(f.Fd, t.Size, t.Level, t.Threads);
    std::vector<uint8_t> deflated;
    ASSERT_TRUE(ReadAll(d, deflated)) << "failure " << ChunkFailure(d);
    EXPECT_EQ(ReadDeflated(d, deflated.data(), 1), 0) << "the end stays the end";
    EXPECT_EQ(BytesDeflated(d), t.Size);
    uint32_t crc = CrcOfDeflated(d);
    EndChunkDeflate(d);
    bool complete;
    std::vector<uint8_t> back = Inflate(deflated, t.Size, complete);
    EXPECT_TRUE(complete) << "one stream, ended once, at its last byte";
    EXPECT_TRUE(back == data) << "inflated " << back.size() << " of " << data.size() << " bytes";
    EXPECT_EQ(crc, crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
    if (t.What == Kind::Text && t.Size > C)
        EXPECT_LT(deflated.size(), t.Size / 3);
    if (t.MostOut != 0)
        EXPECT_LE(deflated.size(), t.MostOut);
}

INSTANTIATE_TEST_SUITE_P(ChunkDeflate, RoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& i) {
                             std::string name = i.param.Name;
                             for (char& ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });

// A file that reads shorter or longer than it was listed, whether the difference falls
// on a chunk's edge or not, and one whose read fails.
TEST(ChunkDeflate, AFileThatReadsOtherwiseThanListedFails)
{
    struct Case {
        const char* Name;
        size_t Real, Listed;
    } cases[] = {
        {"shorter within a chunk", 3 * C + 100, 3 * C + 200},
        {"shorter by a chunk", 3 * C, 4 * C},
        {"longer by a byte", 3 * C + 1, 3 * C},
        {"longer within the last chunk", 3 * C + 100, 3 * C + 50},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        TempFile f(Content(Kind::Text, t.Real));
        ChunkDeflate* d = StartChunkDeflate(f.Fd, t.Listed, 6, 3);
        std::vector<uint8_t> deflated;
        EXPECT_FALSE(ReadAll(d, deflated));
        EXPECT_EQ(ChunkFailure(d), 0);
        EXPECT_EQ(ReadDeflated(d, deflated.data(), 1), -1) << "a failure stays a failure";
        EndChunkDeflate(d);
    }
    // A directory opened for reading fails its first read.
    int dir = open("/tmp", O_RDONLY | O_DIRECTORY);
    ChunkDeflate* d = StartChunkDeflate(dir, 3 * C, 6, 3);
    std::vector<uint8_t> deflated;
    EXPECT_FALSE(ReadAll(d, deflated));
    EXPECT_EQ(ChunkFailure(d), EISDIR);
    EndChunkDeflate(d);
    close(dir);
}

// Ended before its stream has been read, or not read at all, it stops its threads.
TEST(ChunkDeflate, EndsAnywhere)
{
    TempFile f(Content(Kind::Random, 30 * C));
    for (int reads : {0, 1, 100}) {
        ChunkDeflate* d = StartChunkDeflate(f.Fd, 30 * C, 6, 4);
        uint8_t buf[8192];
        for (int i = 0; i < reads; ++i)
            ASSERT_GT(ReadDeflated(d, buf, sizeof buf), 0);
        EndChunkDeflate(d);
        lseek(f.Fd, 0, SEEK_SET);
    }
}

} // namespace
