// moments.cpp — moments of the show as the command line names them: seconds of show or a music
// position, turned into the stream sample the show starts at, and the table of where the phases begin.
#include <cstdio>
#include <string>

#include "app/options.h"
#include "data/data.h"
#include "sound/sound.h"
#include "startup/startup.h"

SongShape soundtrackShape()
{
    MusicPlayer player{};
    musicPlayerLoad(player, soundtrackModule().data(), static_cast<uint32_t>(soundtrackModule().size()));
    const SongShape shape = player.shape;  // the intro's own when the module cannot be decoded
    musicPlayerRelease(player);
    return shape;
}

namespace {

// The stream sample where row `row` of order `order` first begins: every order before it is played once,
// in order, before the loop first comes round.
int64_t firstPassSampleOf(const SongShape& shape, uint32_t order, uint32_t row)
{
    uint64_t rows = row;
    for (uint32_t k = 0; k < order; ++k) {
        rows += shape.rows[k];
    }
    return leadingSilenceSamples + static_cast<int64_t>(rows * shape.speed) * shape.samplesPerTick;
}

}  // namespace

int64_t songSampleOfPosition(const SongShape& shape, uint32_t order, uint32_t row)
{
    if (order >= shape.length || row >= shape.rows[order]) {
        return -1;
    }
    return firstPassSampleOf(shape, order, row);
}

int64_t songFirstPassSamples(const SongShape& shape)
{
    return firstPassSampleOf(shape, shape.length, 0);  // where the order after the last would begin
}

std::string resolveStartMoment(CommandLine& line, const SongShape& shape)
{
    const CommandLine::StartMoment& from = line.from;
    if (!from.given) {
        return {};
    }
    if (!from.position) {
        // Up to a sample: the first sample at or after the moment (86400 s of samples fit 64 bits).
        line.startSample = static_cast<int64_t>(
            (from.nanoseconds * static_cast<uint64_t>(audioRate) + nanosecondsPerSecond - 1) / nanosecondsPerSecond);
        return {};
    }
    const int64_t sample = songSampleOfPosition(shape, from.order, from.row);
    const std::string named = "--from " + std::to_string(from.order) + ":" + std::to_string(from.row);
    if (sample < 0 && from.order >= shape.length) {
        return named + ": the soundtrack has no order " + std::to_string(from.order) + " (its orders are 0 to " +
               std::to_string(shape.length - 1) + ")";
    }
    if (sample < 0) {
        return named + ": order " + std::to_string(from.order) + " has rows 0 to " +
               std::to_string(shape.rows[from.order] - 1);
    }
    line.startSample = sample;
    return {};
}

std::string showPhasesTable(const SongShape& shape)
{
    std::string table = "phase\tseconds\tposition\tname\n";
    for (size_t i = 0; i < showPhases.size(); ++i) {
        const ShowPhase& phase = showPhases[i];
        const int64_t sample = songSampleOfPosition(shape, phase.firstOrder, 0);
        // Truncated to the nanosecond: --from rounds up to a sample, and so lands on this one.
        const auto ns = static_cast<uint64_t>(sample) * nanosecondsPerSecond / static_cast<uint64_t>(audioRate);
        char line[128];
        std::snprintf(line, sizeof line, "%zu\t%llu.%09llu\t%u:0\t%s\n", i + 1,
                      static_cast<unsigned long long>(ns / nanosecondsPerSecond),
                      static_cast<unsigned long long>(ns % nanosecondsPerSecond), phase.firstOrder, phase.name);
        table += line;
    }
    return table;
}
