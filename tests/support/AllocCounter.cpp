/*
 * Replaces the global new and delete operators so every allocation through them bumps a per-thread
 * counter. AllocationScope records that counter when constructed, and count() returns how many
 * allocations the thread has made since.
 */
#include "AllocCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Kept per thread so allocations on other threads never show up in a test's count.
thread_local std::size_t allocations = 0;

void* countedAlloc (std::size_t size)
{
    ++allocations;
    // Zero is raised to one because malloc(0) may return null, which would otherwise throw.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::size_t align)
{
    ++allocations;
    if (size == 0)
        size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment, so 10 bytes at 16 becomes
    // 16.
    size = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace testsupport
{
std::size_t allocationCount() noexcept { return allocations; }
AllocationScope::AllocationScope() noexcept : start (allocations) {}
std::size_t AllocationScope::count() const noexcept { return allocations - start; }
} // namespace testsupport

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Counted even if the allocation fails; returns null rather than throwing.
    ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, (std::size_t) a); }
// Plain free fits every form, since each new above uses malloc or aligned_alloc.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
