/* Preloaded into the test host (LD_PRELOAD, see CMakeLists.txt), it stands between the plug-in and
   these calls of the C library's:
   - close(): counts the calls made from the plug-in's module that find the descriptor already
     closed (EBADF). Such a call closes a number twice; had another thread opened a file under that
     number meanwhile, the second close would have shut that file.
   - close_range(): fails with EINVAL while the test asks it to, as on kernels before 5.11 (or with
     ENOSYS, or EPERM under a container's filter).
   - malloc(), calloc(), realloc(): counts the calls a child of the host makes between fork() and
     exec(). There only async-signal-safe calls are safe: an allocator lock another thread held at
     the fork stays held in the child for good, and an allocator that doesn't prepare for fork
     then waits on it forever. The count lives in memory shared with the children.
   The test reaches these through dlsym(), so a host run without the probe fails rather than passes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

static atomic_int closesOfClosedDescriptors;
static atomic_int closeRangeFails;

/* Set in a child as fork() returns there; exec() starts the program afresh. */
static int inForkedChild;
static atomic_int* allocationsInForkedChildren;

int quorvaneProbeClosesOfClosedDescriptors (void) { return atomic_load (&closesOfClosedDescriptors); }
void quorvaneProbeResetCloses (void) { atomic_store (&closesOfClosedDescriptors, 0); }
void quorvaneProbeMakeCloseRangeFail (int fail) { atomic_store (&closeRangeFails, fail); }
int quorvaneProbeAllocationsInForkedChildren (void) { return allocationsInForkedChildren != NULL ? atomic_load (allocationsInForkedChildren) : -1; }

static void enterForkedChild (void) { inForkedChild = 1; }

__attribute__ ((constructor)) static void setUp (void)
{
    void* shared = mmap (NULL, sizeof (atomic_int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED)
        allocationsInForkedChildren = shared;
    pthread_atfork (NULL, NULL, enterForkedChild);
}

static void countAllocation (void)
{
    if (inForkedChild && allocationsInForkedChildren != NULL)
        atomic_fetch_add (allocationsInForkedChildren, 1);
}

extern void* __libc_malloc (size_t);
extern void* __libc_calloc (size_t, size_t);
extern void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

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
