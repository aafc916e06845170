// sphere_interior.cpp — the inside of a tumbling sphere: the precomputed exit points of the view rays,
// turned by one integer matrix a frame, index ShadeTexture.  Only integer work is left per pixel.
#include "fpu/fpu.h"
#include "music/music.h"
#include "scenes/scenes.h"

namespace {

// The identity with the plane of axes p and q turned: [p][p] = [q][q] = cos, [p][q] = -sin, [q][p] = sin.
void setRotation(Matrix4& matrix, int32_t angle, int p, int q)
{
    const double s = shadeEffects.sinTable[static_cast<uint32_t>(angle) & (angleSteps - 1)];
    const double c = shadeEffects.cosTable[static_cast<uint32_t>(angle) & (angleSteps - 1)];
    setIdentity(matrix);
    matrix[p][p] = c;
    matrix[p][q] = -s;
    matrix[q][p] = s;
    matrix[q][q] = c;
}

}  // namespace

void setIdentity(Matrix4& matrix)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            matrix[i][j] = i == j ? 1.0 : 0.0;
        }
    }
}

void setRotationX(Matrix4& matrix, int32_t angle)
{
    setRotation(matrix, angle, 1, 2);
}

void setRotationY(Matrix4& matrix, int32_t angle)
{
    // Turned the other way round from x and z: [0][2] = s, [2][0] = -s.
    setRotation(matrix, angle, 2, 0);
}

void setRotationZ(Matrix4& matrix, int32_t angle)
{
    setRotation(matrix, angle, 0, 1);
}

void multiplyMatrix(Matrix4& a, const Matrix4& b)
{
    // Into a temporary first: b may be a itself, and every entry must see the old a.
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const Extended sum = static_cast<Extended>(a[i][1]) * b[1][j] +
                                    static_cast<Extended>(a[i][0]) * b[0][j] +
                                    static_cast<Extended>(a[i][2]) * b[2][j] +
                                    static_cast<Extended>(a[i][3]) * b[3][j];
            product[i][j] = static_cast<double>(sum);
        }
    }
    a = product;
}

// The view of the sphere's inside turns one angle step (1/1024 of a turn) about x every 19 units of
// demoTime, about y every 12, about z every 26.
constexpr int32_t unitsPerStepX = 19;
constexpr int32_t unitsPerStepY = 12;
constexpr int32_t unitsPerStepZ = 26;

RotationR sphereRotation(int32_t tx, int32_t ty, int32_t tz)
{
    Matrix4 ma;
    Matrix4 mb;
    Matrix4 mc;
    setRotationX(ma, tx / unitsPerStepX);
    setRotationY(mb, ty / unitsPerStepY);
    setRotationZ(mc, tz / unitsPerStepZ);
    multiplyMatrix(ma, mb);
    multiplyMatrix(ma, mc);
    RotationR r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = truncToInt32(ma[i][j] * Extended{1024.0});
        }
    }
    return r;
}

void renderSphereInterior(const RotationR& r, PixelRGB* out)
{
    // No product or sum here can overflow 32 bits: every SphereHitTable coordinate lies within
    // 4096 * sqrt(200) < 57927 of zero, and every entry of R within 1024 (products and sums of sines and
    // cosines, truncated), so a sum of three products stays below 3 * 57927 * 1024 < 2^28.
    const int32_t r00 = r[0][0];
    const int32_t r10 = r[1][0];
    const int32_t r20 = r[2][0];
    const int32_t r01 = r[0][1];
    const int32_t r11 = r[1][1];
    const int32_t r21 = r[2][1];
    const SphereHit* hit = shadeEffects.sphereHitTable;
    const uint32_t* texture = shadeEffects.shadeTexture;
    for (int32_t i = 0; i < frameWidth * frameHeight; ++i) {
        const SphereHit& p = hit[i];
        // Table coordinates carry 4096, R 1024: the shift by 13 leaves 10.6 texture coordinates.
        const int32_t u = (p.x * r00 + p.y * r10 + p.z * r20) >> 13;
        const int32_t v = (p.x * r01 + p.y * r11 + p.z * r21) >> 13;
        out[i] = sampleShade(texture, static_cast<uint16_t>(u), static_cast<uint16_t>(v)) >> 3;
    }
}

void drawSphereInterior(PixelRGB* target)
{
    // demoTime is read once for each of the three rotations.
    const int32_t tx = demoTime();
    const int32_t ty = demoTime();
    const int32_t tz = demoTime();
    renderSphereInterior(sphereRotation(tx, ty, tz), target);
}
