// matrix.cpp — the 3 x 3 float matrix helpers.  Each element is a sum of products carried in extended
// precision, left to right, and stored as a float.
#include <cstddef>

#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

void matrixClear(Matrix3* m)
{
    // The zero matrix maps every vector to the origin; matrixIdentity starts from it and sets just
    // the diagonal.
    m->m.fill(0.0f);
}

void matrixIdentity(Matrix3* m)
{
    matrixClear(m);
    m->m[0] = 1.0f;
    m->m[4] = 1.0f;
    m->m[8] = 1.0f;
}

void matrixCopy(Matrix3* destination, const Matrix3* source)
{
    *destination = *source;
}

// Replaces a with a * b. Applied to a column vector, the result turns it by b first and by the old
// a second, so swapping the arguments gives a different rotation.
void matrixMultiply(Matrix3* a, const Matrix3* b)
{
    // Each row of a is read again for all three columns, so the result is gathered apart and
    // stored at the end; that also lets a and b be the same matrix.
    Matrix3 product;
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            product.m[row * 3 + column] =
                static_cast<float>(wide(a->m[row * 3]) * b->m[column] + wide(a->m[row * 3 + 1]) * b->m[3 + column] +
                                   wide(a->m[row * 3 + 2]) * b->m[6 + column]);
        }
    }
    *a = product;
}

// A positive angle turns y towards z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
void matrixRotationX(Matrix3* m, float degrees)
{
    const Extended radians = degreesToRadians(degrees);
    const Extended c = x87Cos(radians);
    const Extended s = x87Sin(radians);
    matrixIdentity(m);
    m->m[4] = static_cast<float>(c);
    m->m[5] = static_cast<float>(-s);
    m->m[7] = static_cast<float>(s);
    m->m[8] = static_cast<float>(c);
}

// A positive angle turns z towards x, hence the minus sign at m[6] rather than m[2].
void matrixRotationY(Matrix3* m, float degrees)
{
    const Extended radians = degreesToRadians(degrees);
    const Extended c = x87Cos(radians);
    const Extended s = x87Sin(radians);
    matrixIdentity(m);
    m->m[0] = static_cast<float>(c);
    m->m[2] = static_cast<float>(s);
    m->m[6] = static_cast<float>(-s);
    m->m[8] = static_cast<float>(c);
}

// A positive angle turns x towards y.
void matrixRotationZ(Matrix3* m, float degrees)
{
    const Extended radians = degreesToRadians(degrees);
    const Extended c = x87Cos(radians);
    const Extended s = x87Sin(radians);
    matrixIdentity(m);
    m->m[0] = static_cast<float>(c);
    m->m[1] = static_cast<float>(-s);
    m->m[3] = static_cast<float>(s);
    m->m[4] = static_cast<float>(c);
}
