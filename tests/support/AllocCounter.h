#pragma once
#include <cstddef>

// Counts heap allocations made by the calling thread while a scope is open.
namespace testsupport
{
std::size_t allocationCount() noexcept;

class AllocationScope
{
public:
    AllocationScope() noexcept;
    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace testsupport
