// Compares the code a Pascal compiler sees in two versions of a unit with the core's code guard.
// Prints "same code" (exit 0) or where the code differs (exit 1): "code differs on line N of
// before|after: TEXT" as Delphi reads it; "code differs as Free Pascal reads it on line N of
// before|after: TEXT", then "a comment opens inside another on line M of before|after" when
// only Free Pascal's reading, which nests comments, finds it; "line ends differ inside the
// multi-line string on line N of before|after: TEXT". A file that cannot be read or a wrong
// call exits 2. Used to check saves of real units.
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
    const char *const side[] = {"before", "after"};
    switch (change->cause) {
    case quill::ChangeCause::code:
        std::printf("code differs on line %ld of %s: %s\n", change->line,
                    side[change->inSavedText], change->lineText.c_str());
        break;
    case quill::ChangeCause::stringLineEnds:
        std::printf("line ends differ inside the multi-line string on line %ld of %s: %s\n",
                    change->line, side[change->inSavedText], change->lineText.c_str());
        break;
    case quill::ChangeCause::nestedComments:
        std::printf("code differs as Free Pascal reads it on line %ld of %s: %s\n",
                    change->line, side[change->inSavedText], change->lineText.c_str());
        if (change->nestedOpenLine != 0)
            std::printf("a comment opens inside another on line %ld of %s\n",
                        change->nestedOpenLine, side[change->nestedOpenInSavedText]);
        break;
    }
    return 1;
}
