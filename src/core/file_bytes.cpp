/*
 * Reads a whole file into a string through one descriptor, which its wrapper closes on every way
 * out, thrown errors included.
 */
#include "file_bytes.h"

#include "quill_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string readFileBytes(const std::string &path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throwIoError(errno);
    std::string bytes;
    struct stat status {};
    // The size only spares reallocations; the loop below decides the length by reading until end
    // of file.
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode))
        bytes.reserve(std::size_t(status.st_size));

    constexpr std::size_t chunk = 64 * 1024;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + chunk);
        const ssize_t got = ::read(file.get(), bytes.data() + had, chunk);
        if (got < 0) {
            // Saved at once, since later calls may change errno; after EINTR the read is repeated
            // from the same place.
            const int error = errno;
            bytes.resize(had);
            if (error == EINTR)
                continue;
            throwIoError(error);
        }
        // Drops the unfilled tail: 100 bytes read leave had + 100.
        bytes.resize(had + std::size_t(got));
        if (got == 0)
            return bytes;
    }
}

}  // namespace quill
