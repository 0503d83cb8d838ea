// One large file deflated on several threads, as pigz does it: the file is read in
// chunks in order, each chunk deflated on its own with the 32 KB before it as its
// dictionary, so that matches reach across the cut as in one stream, and ends on a
// byte boundary (a sync flush; the last one finishes the stream). The chunks' output,
// joined in order, is one raw deflate stream, and their CRCs join into the file's.
// Only a window of chunks is held at once, whatever the file's size; the one reader
// of the result (libzip's writer) takes the chunks in order as they are done.
#pragma once

#include <stddef.h>
#include <stdint.h>

class ChunkDeflate;

// Bytes of input per chunk.
constexpr size_t DeflateChunk = 256u << 10;

// Starts deflating the file open for reading at fd from its current position: size
// bytes, as it was listed, at zlib level 1 to 9 on the given number of threads. One
// more thread reads the file with read(), in order; fd stays the caller's, open until
// EndChunkDeflate.
ChunkDeflate* StartChunkDeflate(int fd, uint64_t size, int level, unsigned threads);
// Copies the next deflated bytes into buf: how many, 0 after the stream's last byte,
// -1 at a failure (ChunkFailure) or at a stop (stop.h). A wait sees a stop within
// StopPoll.
int64_t ReadDeflated(ChunkDeflate* d, void* buf, size_t len);
// After -1: errno of the read that failed, 0 where the file ended before its size or
// went on after it, EINTR at a stop.
int ChunkFailure(ChunkDeflate* d);
// The input bytes whose deflated data has been read so far.
uint64_t BytesDeflated(ChunkDeflate* d);
// The file's CRC-32, once ReadDeflated has returned 0.
uint32_t CrcOfDeflated(ChunkDeflate* d);
// Stops the threads, at once or after the end, and frees everything.
void EndChunkDeflate(ChunkDeflate* d);
