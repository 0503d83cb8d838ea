// The memory arena's pages (host/memory.cpp) over mmap: address space reserved with no
// access and no swap set aside, made usable by mprotect, given back by madvise.
#include <sys/mman.h>

#include "backend.h"

void* ReservePages(uint32_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p != MAP_FAILED ? p : nullptr;
}

bool UsePages(void* at, uint32_t bytes) { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }

void DropPages(void* at, uint32_t bytes)
{
    mprotect(at, bytes, PROT_NONE);
    madvise(at, bytes, MADV_DONTNEED);
}
