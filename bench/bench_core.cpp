#include "editing_state.h"
#include "generated_unit.h"
#include "unit_reader.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using quill::EditingState;

namespace {

// One generated unit per size, made on first use and shared by every case of that size.
class Units {
public:
    static Units &instance()
    {
        static Units units;
        return units;
    }

    const std::string &unit(std::size_t lineCount)
    {
        auto found = paths_.find(lineCount);
        if (found == paths_.end()) {
            const std::string path = dir_.file("unit_" + std::to_string(lineCount) + ".pas");
            quill::bench::writeGeneratedUnit(path, lineCount);
            found = paths_.emplace(lineCount, path).first;
        }
        return found->second;
    }

    std::string scratchFile(const std::string &name) const { return dir_.file(name); }

private:
    quill::bench::ScratchDir dir_;
    std::map<std::size_t, std::string> paths_;
};

std::int64_t fileSize(const std::string &path)
{
    return std::int64_t(std::filesystem::file_size(path));
}

// The yardstick: the same bytes moved with nothing but read() and write().
bool copyFile(const std::string &from, const std::string &to, std::vector<char> &buffer)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(out, buffer.data(), std::size_t(got)) == got;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

void copyBaseline(benchmark::State &state)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    const std::string copy = Units::instance().scratchFile("copy.pas");
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        if (!copyFile(unit, copy, buffer)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
}

void readUnit(benchmark::State &state)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    for (auto _ : state) {
        EditingState editing;
        editing.UnitFileName = unit;
        quill::ReadUnit(editing);
        benchmark::DoNotOptimize(editing.Memo1.text().data());
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
}

void sizes(benchmark::internal::Benchmark *bench)
{
    bench->ArgName("lines")->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
    bench->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(copyBaseline)->Apply(sizes);
BENCHMARK(readUnit)->Apply(sizes);

BENCHMARK_MAIN();
