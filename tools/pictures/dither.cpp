// dither.cpp — 1-bit dithering tuned to how the portraits are seen: the script blurs the picture three
// times with (4 centre + 4 neighbours) / 8 before the screen shows it, so the best bits are those whose
// blurred image is closest to the wanted tones.
//
// Floyd-Steinberg gives a first answer; a direct binary search then flips single pixels and swaps
// neighbouring pairs while that lowers the squared error of the blurred difference.  The blur kills a
// checkerboard completely but only halves a pattern of stripes per pass, so the search trades the grain
// Floyd-Steinberg leaves for patterns the blur removes.  Every number the search adds is a product of
// dyadic kernel weights and fixed inputs in a fixed order, so the result is the same on every machine.
#include <array>
#include <cstdlib>

#include "pictures.h"

namespace {

// The blur of three passes as one kernel: weights of offsets with |dx| + |dy| <= 3 (exact in binary).
constexpr int reach = 3;
constexpr int span = 2 * reach + 1;
using Kernel = std::array<double, span * span>;

Kernel blurKernel()
{
    Kernel k{};
    k[reach * span + reach] = 1;
    for (int pass = 0; pass < 3; ++pass) {
        Kernel next{};
        for (int y = 0; y < span; ++y) {
            for (int x = 0; x < span; ++x) {
                auto at = [&](int i, int j) {
                    return i < 0 || i >= span || j < 0 || j >= span ? 0.0 : k[static_cast<size_t>(j * span + i)];
                };
                next[static_cast<size_t>(y * span + x)] =
                    (4 * at(x, y) + at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 8;
            }
        }
        k = next;
    }
    return k;
}

// Working state over the box and a margin of the kernel's reach: brightness (1 white), wanted tone, and
// the blurred difference between them.
struct Search {
    PixelBox box;
    int width, height;  // of the margin-extended area
    std::vector<double> bright, want, error;
    std::vector<uint8_t> fixed;  // paper: stays white
    Kernel kernel;
    std::array<double, 9> selfOverlap;  // sum of k(x) k(x + d) for the neighbour offsets d

    size_t index(int x, int y) const { return static_cast<size_t>((y - box.y0 + reach) * width + (x - box.x0 + reach)); }

    // The blurred difference correlated with the kernel at (x, y): the slope of the error there.
    double slope(int x, int y) const
    {
        double sum = 0;
        for (int j = -reach; j <= reach; ++j) {
            for (int i = -reach; i <= reach; ++i) {
                sum += kernel[static_cast<size_t>((j + reach) * span + i + reach)] * error[index(x + i, y + j)];
            }
        }
        return sum;
    }

    // Adds `amount` times the kernel around (x, y) to the blurred difference.
    void spreadError(int x, int y, double amount)
    {
        for (int j = -reach; j <= reach; ++j) {
            for (int i = -reach; i <= reach; ++i) {
                error[index(x + i, y + j)] += amount * kernel[static_cast<size_t>((j + reach) * span + i + reach)];
            }
        }
    }

    void change(int x, int y, double amount)
    {
        bright[index(x, y)] += amount;
        spreadError(x, y, amount);
    }
};

double overlap(const Kernel& k, int dx, int dy)
{
    double sum = 0;
    for (int y = 0; y < span; ++y) {
        for (int x = 0; x < span; ++x) {
            const int x2 = x + dx, y2 = y + dy;
            if (x2 >= 0 && x2 < span && y2 >= 0 && y2 < span) {
                sum += k[static_cast<size_t>(y * span + x)] * k[static_cast<size_t>(y2 * span + x2)];
            }
        }
    }
    return sum;
}

// Serpentine Floyd-Steinberg; the paper takes no error, so no stray dots leave the figure.
void floydSteinberg(Search& s)
{
    std::vector<double> tone = s.want;
    for (int y = s.box.y0; y <= s.box.y1; ++y) {
        const bool rightward = (y - s.box.y0) % 2 == 0;
        const int ahead = rightward ? 1 : -1;
        for (int step = s.box.x0; step <= s.box.x1; ++step) {
            const int x = rightward ? step : s.box.x0 + s.box.x1 - step;
            const size_t k = s.index(x, y);
            if (s.fixed[k] != 0) {
                continue;
            }
            const double value = tone[k] >= 0.5 ? 1 : 0;
            s.bright[k] = value;
            const double error = tone[k] - value;
            auto spread = [&](int dx, int dy, double share) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= s.box.x0 && nx <= s.box.x1 && ny <= s.box.y1 && s.fixed[s.index(nx, ny)] == 0) {
                    tone[s.index(nx, ny)] += error * share;
                }
            };
            spread(ahead, 0, 7.0 / 16);
            spread(-ahead, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(ahead, 1, 1.0 / 16);
        }
    }
}

// One sweep of the search; returns whether anything changed.
bool improve(Search& s)
{
    bool changed = false;
    for (int y = s.box.y0; y <= s.box.y1; ++y) {
        for (int x = s.box.x0; x <= s.box.x1; ++x) {
            const size_t k = s.index(x, y);
            if (s.fixed[k] != 0) {
                continue;
            }
            const double a = 1 - 2 * s.bright[k];  // the change that flips this pixel
            const double c = s.slope(x, y);
            double best = 2 * a * c + s.selfOverlap[4];
            int bestDx = 0, bestDy = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < s.box.x0 || nx > s.box.x1 || ny < s.box.y0 || ny > s.box.y1) {
                        continue;
                    }
                    const size_t n = s.index(nx, ny);
                    if (s.fixed[n] != 0 || s.bright[n] == s.bright[k]) {
                        continue;
                    }
                    const double gain = 2 * a * (c - s.slope(nx, ny)) +
                                        2 * (s.selfOverlap[4] - s.selfOverlap[static_cast<size_t>((dy + 1) * 3 + dx + 1)]);
                    if (gain < best) {
                        best = gain;
                        bestDx = dx;
                        bestDy = dy;
                    }
                }
            }
            if (best < -1e-12) {
                s.change(x, y, a);
                if (bestDx != 0 || bestDy != 0) {
                    s.change(x + bestDx, y + bestDy, -a);
                }
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

Bitmap ditherForBlur(const std::vector<double>& tone, PixelBox box)
{
    Search s;
    s.box = box;
    s.width = box.x1 - box.x0 + 1 + 2 * reach;
    s.height = box.y1 - box.y0 + 1 + 2 * reach;
    const size_t size = static_cast<size_t>(s.width * s.height);
    s.bright.assign(size, 1);
    s.want.assign(size, 1);
    s.error.assign(size, 0);
    s.fixed.assign(size, 1);
    s.kernel = blurKernel();
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            s.selfOverlap[static_cast<size_t>((dy + 1) * 3 + dx + 1)] = overlap(s.kernel, dx, dy);
        }
    }
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            const double t = tone[static_cast<size_t>(y * pictureSize + x)];
            s.want[s.index(x, y)] = t;
            s.fixed[s.index(x, y)] = t >= 1 ? 1 : 0;
        }
    }
    floydSteinberg(s);
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            s.spreadError(x, y, s.bright[s.index(x, y)] - s.want[s.index(x, y)]);
        }
    }
    for (int sweep = 0; sweep < 16 && improve(s); ++sweep) {
    }
    Bitmap picture;
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            picture.at(x, y) = s.bright[s.index(x, y)] < 0.5 ? 1 : 0;
        }
    }
    return picture;
}
