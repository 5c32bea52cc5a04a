/* Preloaded into the test host (LD_PRELOAD, see CMakeLists.txt), it stands between the plug-in and
   two calls of the C library's:
   - close(): counts the calls made from the plug-in's module that find the descriptor already
     closed (EBADF). Such a call closes a number twice; had another thread opened a file under that
     number meanwhile, the second close would have shut that file.
   - close_range(): fails with EINVAL while the test asks it to, as on kernels before 5.11 (or with
     ENOSYS, or EPERM under a container's filter).
   The test reaches both through dlsym(), so a host run without the probe fails rather than passes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static atomic_int closesOfClosedDescriptors;
static atomic_int closeRangeFails;

int quorvaneProbeClosesOfClosedDescriptors (void) { return atomic_load (&closesOfClosedDescriptors); }
void quorvaneProbeResetCloses (void) { atomic_store (&closesOfClosedDescriptors, 0); }
void quorvaneProbeMakeCloseRangeFail (int fail) { atomic_store (&closeRangeFails, fail); }

static int calledFromPlugin (const void* caller)
{
    Dl_info info;
    return dladdr (caller, &info) != 0 && info.dli_fname != NULL && strstr (info.dli_fname, "Quorvane.so") != NULL;
}

int close (int fd)
{
    const long result = syscall (SYS_close, fd);

    if (result < 0 && errno == EBADF)
    {
        const int saved = errno;
        if (calledFromPlugin (__builtin_return_address (0)))
            atomic_fetch_add (&closesOfClosedDescriptors, 1);
        errno = saved;
    }

    return (int) result;
}

/* Also called in a child between fork() and exec(): only async-signal-safe work here. */
int close_range (unsigned int first, unsigned int last, int flags)
{
    if (atomic_load (&closeRangeFails))
    {
        errno = EINVAL;
        return -1;
    }

    return (int) syscall (SYS_close_range, first, last, flags);
}
