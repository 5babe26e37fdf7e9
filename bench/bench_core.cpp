#include "code_guard.h"
#include "editing_state.h"
#include "generated_unit.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// The yardstick: the same bytes moved with nothing but read() and write(); with `sync`, also
// flushed to disk before the copy counts as done, as the save does.
bool copyFile(const std::string &from, const std::string &to, std::vector<char> &buffer,
              bool sync = false)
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
    if (ok && sync)
        ok = ::fsync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

void copy(benchmark::State &state, bool sync)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    const std::string copy = Units::instance().scratchFile("copy.pas");
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        if (!copyFile(unit, copy, buffer, sync)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
}

void copyBaseline(benchmark::State &state)
{
    copy(state, false);
}

// Not the yardstick, but shows how much of a save's time is the flush to disk.
void copyAndSync(benchmark::State &state)
{
    copy(state, true);
}

void readUnit(benchmark::State &state)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    for (auto _ : state) {
        EditingState editing;
        editing.unitPath = unit;
        quill::readUnit(editing);
        benchmark::DoNotOptimize(editing.changeLog.text().data());
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
}

// The generated units are already in the saved form, so a save writes the same bytes again;
// anything else means the save did not do its job and the figure would mean nothing.
void checkUnchanged(benchmark::State &state, const std::string &unit)
{
    const std::size_t lineCount = std::size_t(state.range(0));
    if (std::uintmax_t(fileSize(unit)) != quill::bench::generatedUnit(lineCount).size())
        state.SkipWithError("the save changed the unit");
}

// "Save Unit" of a unit just opened, as the window saves it: its editor shows the saved unit
// afterwards (saved_unit_view.h).
void saveUnit(benchmark::State &state)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    const std::string settings = Units::instance().scratchFile("bench.INI");
    for (auto _ : state) {
        state.PauseTiming();
        EditingState editing;
        editing.unitPath = unit;
        quill::readUnit(editing);
        state.ResumeTiming();
        std::optional<quill::SavedUnitView> shown;
        quill::saveUnit(editing, settings, &shown);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
    checkUnchanged(state, unit);
}

// "Open Unit" then "Save Unit" on a fresh editing state, as after starting the program.
void openAndSave(benchmark::State &state)
{
    const std::string &unit = Units::instance().unit(std::size_t(state.range(0)));
    const std::string settings = Units::instance().scratchFile("bench.INI");
    for (auto _ : state) {
        EditingState editing;
        editing.unitPath = unit;
        quill::readUnit(editing);
        std::optional<quill::SavedUnitView> shown;
        quill::saveUnit(editing, settings, &shown);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(unit));
    checkUnchanged(state, unit);
}

// A unit and what a save of it could write, kept for every case of the same size and kind.
struct GuardPair {
    std::string before;
    std::string after;
};

std::string withLineEnds(const std::string &text, std::string_view lineEnd)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            continue;
        if (text[pos] == '\n')
            out.append(lineEnd);
        else
            out.push_back(text[pos]);
    }
    return out;
}

// The save's case: a new project line and one more change-log entry, the body copied as it was.
GuardPair headChanged(std::size_t lineCount)
{
    GuardPair pair{quill::bench::generatedUnit(lineCount), {}};
    pair.after = pair.before;
    const std::string project = "// Generated Project";
    pair.after.replace(pair.after.find(project), project.size(), "// Renamed Project");
    const std::size_t logStart = pair.after.find("// 1/1/2024");
    pair.after.insert(logStart, "// 12/31/2024 Checked the guard\r\n");
    return pair;
}

// The worst case: every line end converted, so the texts share no tail and both are read whole.
GuardPair lineEndsConverted(std::size_t lineCount)
{
    GuardPair pair{{}, quill::bench::generatedUnit(lineCount)};
    pair.before = withLineEnds(pair.after, "\n");
    return pair;
}

void checkCode(benchmark::State &state, GuardPair (*make)(std::size_t))
{
    const GuardPair pair = make(std::size_t(state.range(0)));
    if (quill::findCodeChange(pair.before, pair.after)) {
        state.SkipWithError("the guard found a change of code where there is none");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(quill::findCodeChange(pair.before, pair.after));
    state.SetBytesProcessed(state.iterations() *
                            std::int64_t(pair.before.size() + pair.after.size()));
}

void codeGuardHeadChanged(benchmark::State &state)
{
    checkCode(state, headChanged);
}

void codeGuardLineEndsConverted(benchmark::State &state)
{
    checkCode(state, lineEndsConverted);
}

void sizes(benchmark::internal::Benchmark *bench)
{
    bench->ArgName("lines")->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
    bench->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(copyBaseline)->Apply(sizes);
BENCHMARK(copyAndSync)->Apply(sizes);
BENCHMARK(readUnit)->Apply(sizes);
BENCHMARK(saveUnit)->Apply(sizes);
BENCHMARK(openAndSave)->Apply(sizes);
BENCHMARK(codeGuardHeadChanged)->Apply(sizes);
BENCHMARK(codeGuardLineEndsConverted)->Apply(sizes);

BENCHMARK_MAIN();
