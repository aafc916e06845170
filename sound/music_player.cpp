// music_player.cpp — libxmp rendering the soundtrack tick by tick, the log of the ticks' positions, and
// the timing rule that gives a position where the log has none.
#include "sound/sound.h"

#include <xmp.h>

#include <algorithm>
#include <type_traits>

// The player keeps libxmp's context without handing <xmp.h> to every includer of sound.h.
static_assert(std::is_same_v<xmp_context, decltype(MusicPlayer::context)>);

namespace {

// The song's shape as libxmp decoded it.  Its pattern count includes a blank pattern it adds itself,
// which no order uses.
SongShape shapeOf(xmp_context context)
{
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    const xmp_module& m = *info.mod;
    SongShape shape;
    shape.length = static_cast<uint32_t>(std::clamp(m.len, 1, 256));
    shape.restart = m.rst >= 0 && m.rst < m.len ? static_cast<uint32_t>(m.rst) : 0;
    for (uint32_t k = 0; k < shape.length; ++k) {
        const int pattern = m.xxo[k];
        shape.rows[k] = pattern < m.pat ? static_cast<uint16_t>(m.xxp[pattern]->rows) : 64;
    }
    shape.speed = static_cast<uint32_t>(std::max(1, m.spd));
    shape.tempo = static_cast<uint32_t>(std::clamp(m.bpm, 32, 255));
    shape.clocksPerTick = clocksPerTickAt(shape.tempo);
    shape.samplesPerTick = samplesPerTickAt(shape.tempo);
    return shape;
}

// Renders the next tick into player.tick and logs where it starts.
void startTick(MusicPlayer& player)
{
    xmp_play_frame(player.context);
    xmp_frame_info frame{};
    xmp_get_frame_info(player.context, &frame);
    const auto* samples = static_cast<const int16_t*>(frame.buffer);
    const size_t count = static_cast<size_t>(frame.buffer_size) / sizeof(int16_t);
    player.tick.resize(count);
    const int32_t volume = static_cast<int32_t>(player.volume.load(std::memory_order_relaxed));
    for (size_t i = 0; i < count; ++i) {
        player.tick[i] = static_cast<int16_t>(samples[i] * volume / 64);
    }
    player.tickFrames = count / 2;
    player.tickNext = 0;
    player.log[player.ticksStarted % tickLogSize] =
        TickRecord{player.produced, static_cast<uint32_t>(frame.pos) << 8 | static_cast<uint32_t>(frame.row)};
    ++player.ticksStarted;
}

}  // namespace

uint32_t songPositionAt(const SongShape& shape, uint32_t startOrder, int64_t heard)
{
    uint64_t row = 0;  // rows begun since playback started, less the first
    if (heard >= leadingSilenceSamples) {
        row = static_cast<uint64_t>((heard - leadingSilenceSamples) / shape.samplesPerTick) / shape.speed;
    }
    uint32_t order = std::min(startOrder, shape.length - 1);
    // Walk the orders once from the start, then round the loop from the restart order.
    while (order < shape.length && row >= shape.rows[order]) {
        row -= shape.rows[order];
        ++order;
    }
    if (order == shape.length) {
        uint64_t loopRows = 0;
        for (uint32_t k = shape.restart; k < shape.length; ++k) {
            loopRows += shape.rows[k];
        }
        row %= loopRows;
        order = shape.restart;
        while (row >= shape.rows[order]) {
            row -= shape.rows[order];
            ++order;
        }
    }
    return order << 8 | static_cast<uint32_t>(row);
}

bool musicPlayerLoad(MusicPlayer& player, const uint8_t* module, uint32_t length)
{
    musicPlayerRelease(player);
    player.shape = SongShape{};
    xmp_context context = xmp_create_context();
    if (context == nullptr) {
        return false;
    }
    if (xmp_load_module_from_memory(context, module, static_cast<long>(length)) != 0) {
        xmp_free_context(context);
        return false;
    }
    player.context = context;
    player.shape = shapeOf(context);
    player.volume.store(64);
    return true;
}

void musicPlayerStart(MusicPlayer& player, uint32_t order)
{
    player.startOrder = order;
    player.produced = 0;
    player.tickFrames = 0;
    player.tickNext = 0;
    player.ticksStarted = 0;
    if (player.context == nullptr) {
        return;
    }
    if (player.started) {
        xmp_end_player(player.context);
    }
    xmp_start_player(player.context, static_cast<int>(audioRate), 0);
    player.started = true;
    // Cubic interpolation: the 8-bit samples are played up to six times their own rate.
    xmp_set_player(player.context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    // Full stereo separation, as FastTracker 2 and the UltraSound pan (libxmp's default narrows it to 70 %).
    xmp_set_player(player.context, XMP_PLAYER_MIX, 100);
    if (order != 0) {
        xmp_set_position(player.context, static_cast<int>(order));  // before the first tick: a clean start
    }
}

void musicPlayerRender(MusicPlayer& player, int16_t* out, size_t frames)
{
    while (frames > 0) {
        size_t n = 0;
        if (player.context == nullptr || player.produced < leadingSilenceSamples) {
            n = player.context == nullptr
                    ? frames
                    : std::min(frames, static_cast<size_t>(leadingSilenceSamples - player.produced));
            std::fill(out, out + 2 * n, int16_t{0});
        } else {
            if (player.tickNext == player.tickFrames) {
                startTick(player);
            }
            n = std::min(frames, player.tickFrames - player.tickNext);
            std::copy_n(player.tick.data() + 2 * player.tickNext, 2 * n, out);
            player.tickNext += n;
        }
        out += 2 * n;
        frames -= n;
        player.produced += static_cast<int64_t>(n);
    }
    if (player.context != nullptr && player.produced >= leadingSilenceSamples && player.tickNext == player.tickFrames) {
        startTick(player);
    }
}

uint32_t musicPlayerPositionAt(const MusicPlayer& player, int64_t sample)
{
    const uint64_t count = std::min<uint64_t>(player.ticksStarted, tickLogSize);
    if (count == 0 || sample < leadingSilenceSamples) {
        return songPositionAt(player.shape, player.startOrder, sample);
    }
    // The log is in stream order: binary search over the last `count` ticks.
    uint64_t low = player.ticksStarted - count;  // oldest logged tick
    uint64_t high = player.ticksStarted;         // one past the newest
    if (sample < player.log[low % tickLogSize].firstSample) {
        return songPositionAt(player.shape, player.startOrder, sample);
    }
    while (high - low > 1) {
        const uint64_t mid = low + (high - low) / 2;
        if (player.log[mid % tickLogSize].firstSample <= sample) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return player.log[low % tickLogSize].position;
}

void musicPlayerRelease(MusicPlayer& player)
{
    if (player.context != nullptr) {
        if (player.started) {
            xmp_end_player(player.context);
            player.started = false;
        }
        xmp_release_module(player.context);
        xmp_free_context(player.context);
        player.context = nullptr;
    }
}
