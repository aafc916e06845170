// soft_atan.cpp — fpatan as the exact angle cut toward zero.
#include "fpu/soft_arithmetic.h"
#include "fpu/soft_functions.h"
#include "fpu/soft_paths.h"
#include "fpu/soft_tables.h"

namespace {

// 1/(2k + 1) for the series atan u = u (1 - w/3 + w^2/5 - ...), w = u^2 <= 2^-13.9: ten terms leave a
// tail below 2^-139 / 21.
constexpr auto atanCoefficients = oddReciprocals<10>();

// atan u / u = A(w) in Q1.127 by Horner's rule (every partial sum positive), for w within 0.51 units
// of 2^-127 (w = u^2 < 2^-14 by squareQ128: its floor, and twice u's relative error of 2^-127, within
// 1.01 units of 2^-128): each step within 1 + 1 + 0.51 p' + w e', at most 2.52 units; A >= 1 - w/3.
u128 atanOverU(u128 w)
{
    u128 a = atanCoefficients[9];
    for (int k = 8; k >= 0; --k) {
        a = atanCoefficients[static_cast<size_t>(k)] - multiplyHigh(w, a);
    }
    return a;
}

}  // namespace

// With t = min(|y|, |x|) / max(|y|, |x|) and j = round(64 t) (from 56-bit mantissas, so |t - j/64| <=
// 2^-7 (1 + 2^-46)):
//   j = 0: atan t = t A(t^2), t = the mantissas' quotient, within one unit: relative error at most
//   1 + 2.52 + 1 (the product) units of 2^-127, 10 units of the normalized mantissa.
//   j >= 1: atan t = atan(j/64) + atan u, u = (t - j/64) / (1 + t j/64) = (64 n - j d) / (64 d + j n)
//   from the exact integers n, d of the aligned mantissas, |u| <= 2^-7 (1 + 2^-46); atan u = u A(u^2)
//   within 4.52 units relative as above, in Q0.128 within 1.07 units (|atan u| <= 2^-7), the table
//   within one: atan t in Q0.128 within 4 units, and at least 2^-7.01, so at most 2^8 times that in
//   units of the normalized mantissa.
// Then pi/2 - that for |y| > |x| and pi - that for x < 0, in Q2.126: atan t shifted within 2 units,
// each constant within one, so within 4 units of 2^-126 on an angle at least pi/4.  y gives the sign.
FastStep atan2FastStep(const Operand& y, const Operand& x)
{
    const bool swap = y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand);
    const Operand& numerator = swap ? x : y;
    const Operand& denominator = swap ? y : x;
    const int64_t gap = static_cast<int64_t>(denominator.exponent) - numerator.exponent;
    uint64_t j = 0;
    if (gap <= 7) {
        const uint64_t q = ((numerator.significand >> 8) << (7 - gap)) / (denominator.significand >> 8);  // ~128 t
        j = (q + 1) >> 1;
    }

    u128 angle = 0;       // Q0.128 for j >= 1, else a floating value in mantissa and angleExponent
    int angleExponent = 0;
    uint64_t error = 0;  // in units of angle's last bit
    bool fixedQ128 = false;
    if (j == 0) {
        const NormalizedQuotient t = divideNormalized(numerator.significand, denominator.significand);
        const int tExponent = t.exponent - static_cast<int>(gap);
        const NormalizedProduct p = multiplyNormalized(t.mantissa, atanOverU(squareQ128(t.mantissa, tExponent)));
        angle = p.mantissa;
        angleExponent = tExponent + p.shift - 127;
        error = 10;
    } else {
        const u128 n = numerator.significand;
        const u128 d = static_cast<u128>(denominator.significand) << gap;
        const u128 above = 64 * n;
        const u128 below = j * d;
        angle = atanTable[static_cast<size_t>(j)];
        if (above != below) {
            const NormalizedQuotient u = divideNormalized(above > below ? above - below : below - above, 64 * d + j * n);
            const NormalizedProduct p = multiplyNormalized(u.mantissa, atanOverU(squareQ128(u.mantissa, u.exponent)));
            // atan u = mantissa 2^(u.exponent + shift - 254), in Q0.128.
            const u128 atanU = shiftRight(p.mantissa, 254 - 128 - u.exponent - p.shift);
            angle = above > below ? angle + atanU : angle - atanU;
        }
        error = 4;  // 1 (the table) + 1.07 (atan u)
        fixedQ128 = true;
    }

    if (!swap && !x.negative) {
        if (fixedQ128) {
            const int zeros = countlZero(angle);
            return Approximation{angle << zeros, -1 - zeros, error << zeros, y.negative};
        }
        return Approximation{angle, angleExponent, error, y.negative};
    }
    // In Q2.126: a floating angle (below 2^-7, within 10 units) or the Q0.128 one, shifted.
    u128 theta = fixedQ128 ? angle >> 2 : shiftRight(angle, 1 - angleExponent);
    if (swap) {
        theta = halfPiQ126 - theta;
    }
    if (x.negative) {
        theta = piQ126 - theta;
    }
    const int zeros = countlZero(theta);
    return Approximation{theta << zeros, 1 - zeros, 4u << zeros, y.negative};
}

// atan2(y, x): the exact angle cut toward zero.  Zeros and infinities follow fpatan's table (the angle
// constants themselves cut toward zero, as the exact values they stand for); otherwise the fast path,
// within 10 units of the 128th bit for the small angles, 1024 for angles of 2^-7 to pi/4 and 16 for the
// angles made with pi/2 or pi, and the exact path where that is not enough.
X87Bits softAtan2(X87Bits y, X87Bits x)
{
    if (const auto result = softInvalidOrNaN(y, x)) {
        return *result;
    }
    const Operand b = readOperand(y);
    const Operand a = readOperand(x);
    // The angles of the axes and of infinity, cut toward zero: pi, pi/2, pi/4, 3pi/4.
    constexpr uint64_t piSignificand = high64(halfPiQ127);  // pi, pi/2 and pi/4 share it
    constexpr X87Bits pi{piSignificand, x87ExponentBias + 1};
    constexpr X87Bits halfPi{piSignificand, x87ExponentBias};
    constexpr X87Bits quarterPi{piSignificand, x87ExponentBias - 1};
    constexpr X87Bits threeQuarterPi{0x96CBE3F9990E91A7, x87ExponentBias + 1};
    const bool yNegative = b.negative;
    if (b.kind == OperandKind::infinity) {
        if (a.kind == OperandKind::infinity) {
            return withSign(a.negative ? threeQuarterPi : quarterPi, yNegative);
        }
        return withSign(halfPi, yNegative);
    }
    if (b.kind == OperandKind::zero) {
        return a.negative ? withSign(pi, yNegative) : withSign(x87PositiveZero, yNegative);
    }
    if (a.kind == OperandKind::zero) {
        return withSign(halfPi, yNegative);
    }
    if (a.kind == OperandKind::infinity) {
        return a.negative ? withSign(pi, yNegative) : withSign(x87PositiveZero, yNegative);
    }
    // A ratio t = |y|/|x| below 2^-32 (x > 0) that the grid holds exactly, as a power of two for x
    // makes it: atan t lies in (t - t^3/3, t), and t^3/3 is less than the step below t, so the cut is
    // the next value toward zero, as for sin.  Neither path can tell that from t itself with less than
    // twice t's binary places, tens of thousands for the denormals' ratios.  The quotient q, cut, is t
    // exactly if and only if q |x| = |y| (then the product is exact; otherwise it lies below |y|, and
    // so does its cut).
    if (!a.negative && b.exponent - a.exponent <= -33) {
        const X87Bits absY = withSign(y, false);
        const X87Bits absX = withSign(x, false);
        const X87Bits q = softDivide(absY, absX);
        if (softEqual(softMultiply(q, absX), absY)) {
            return withSign(stepTowardZero(readOperand(q)), yNegative);
        }
    }
    return cutOfSteps(atan2FastStep(b, a), [&](int64_t bits) { return atan2ExactStep(b, a, bits); });
}
