// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProcessScheduling.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The kernel's own layout of sched_attr; glibc 2.36 has no declaration.
struct SchedAttr
{
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilMin;
    std::uint32_t utilMax;
};

} // namespace

// Kernels without custom slices accept the request and ignore it.
void ProcessScheduling::askForShortSlices()
{
    constexpr std::uint64_t SliceNs = 500'000;
    SchedAttr attr;
    std::memset(&attr, 0, sizeof attr);
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0)
        return;
    // Only for the ordinary policy, and never longer than what is already set.
    if (attr.policy != SCHED_OTHER || (attr.runtime != 0 && attr.runtime <= SliceNs))
        return;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = SliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}
