// Named shared memory: POSIX shared-memory objects; the owner holds a flock
// on the object itself for as long as it has it.
#include "pc/shmchan.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The words are the host's own: this program runs on little-endian machines.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

namespace {

bool validName(const char *name)
{
    if (!name || name[0] != '/' || !name[1])
        return false;
    const size_t n = std::strlen(name);
    if (n >= SHMCHAN_NAME - 1)
        return false;
    return std::strchr(name + 1, '/') == nullptr;
}

// An existing object's owner lives while it holds the flock on the object
// itself: 1 when a lock on it cannot be had.
bool ownerLives(const char *name)
{
    const int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

uint8_t *mapObject(int fd, int size)
{
    void *p = mmap(nullptr, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

void clear(ShmChannel *c)
{
    c->base = nullptr;
    c->size = 0;
    c->lockfd = -1;
    c->name[0] = 0;
}

} // namespace

int SHMCHAN_create(ShmChannel *c, const char *name, int size)
{
    clear(c);
    if (!validName(name) || size <= 0)
        return -1;
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        if (ownerLives(name))
            return 0;
        // Nobody holds it: the object is what a dead owner left.
        shm_unlink(name);
        fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    uint8_t *base = nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, size) == 0)
        base = mapObject(fd, size);
    if (!base) {
        ::close(fd);
        shm_unlink(name);
        return -1;
    }
    c->base = base;
    c->size = size;
    c->lockfd = fd; // kept open: its lock marks the owner alive
    std::snprintf(c->name, sizeof c->name, "%s", name);
    return 1;
}

int SHMCHAN_open(ShmChannel *c, const char *name, int size)
{
    clear(c);
    if (!validName(name) || size <= 0)
        return 0;
    const int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    struct stat st {};
    uint8_t *base = fstat(fd, &st) == 0 && st.st_size >= size ? mapObject(fd, size) : nullptr;
    ::close(fd);
    if (!base)
        return 0;
    c->base = base;
    c->size = size;
    std::snprintf(c->name, sizeof c->name, "%s", name);
    return 1;
}

void SHMCHAN_close(ShmChannel *c)
{
    if (c->base)
        munmap(c->base, (size_t)c->size);
    if (c->lockfd >= 0) {
        shm_unlink(c->name);
        ::close(c->lockfd); // the lock goes with its last descriptor
    }
    clear(c);
}

int SHMCHAN_isowned(const char *name) { return validName(name) && ownerLives(name) ? 1 : 0; }

uint32_t SHMCHAN_load(const ShmChannel *c, int offset)
{
    if (!c->base || offset < 0 || offset + 4 > c->size)
        return 0;
    auto *word = reinterpret_cast<uint32_t *>(c->base + offset);
    return std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
}

void SHMCHAN_store(ShmChannel *c, int offset, uint32_t value)
{
    if (!c->base || offset < 0 || offset + 4 > c->size)
        return;
    auto *word = reinterpret_cast<uint32_t *>(c->base + offset);
    std::atomic_ref<uint32_t>(*word).store(value, std::memory_order_release);
}
