// Compares the code a Pascal compiler sees in two versions of a unit with the core's code guard.
// Prints "same code" (exit 0) or "code differs on line N of before|after: TEXT" (exit 1); a file
// that cannot be read or a wrong call exits 2. Used to check saves of real units.
#include "code_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// The file's bytes; no value, with errno set, when it cannot be read (a folder included).
std::optional<std::string> readFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            if (got < 0)
                return std::nullopt;
            return bytes;
        }
        bytes.append(buffer, std::size_t(got));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BEFORE AFTER\n", argv[0]);
        return 2;
    }
    std::optional<std::string> texts[2];
    for (int n = 0; n < 2; ++n) {
        texts[n] = readFile(argv[n + 1]);
        if (!texts[n]) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[n + 1], std::strerror(errno));
            return 2;
        }
    }
    const auto change = quill::findCodeChange(*texts[0], *texts[1]);
    if (!change) {
        std::printf("same code\n");
        return 0;
    }
    std::printf("code differs on line %ld of %s: %s\n", change->line,
                change->inSavedText ? "after" : "before", change->lineText.c_str());
    return 1;
}
