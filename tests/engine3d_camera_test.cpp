// engine3d_camera_test.cpp — the view matrix of the camera setters and the Matrix3 helpers.
//
// Under rounding toward zero, sines and cosines that are 1 or 0.5 in exact arithmetic come out just
// below (cos(-pi) is -(1 - 2^-64), stored as the float -0.99999994), and those that are 0 come out as
// 1e-19 .. 1e-18.  The expectations below are those values, the ones the arithmetic gives.
#include <cmath>

#include "tests/engine3d_support.h"

namespace {

constexpr float justBelowOne = 0x1.fffffep-1f;   // 0.99999994
constexpr float justBelowHalf = 0x1.fffffep-2f;  // 0.49999997
constexpr float tiny = 1e-17f;                   // what a zero becomes: |x| below this
constexpr float any = 99.0f;                     // element not checked

struct CameraCase {
    const char* name;
    Vec3 position;
    Vec3 target;
    float roll;
    std::array<float, 9> expected;  // tiny: |m| < 1e-18; any: not checked
};

const CameraCase cameraCases[] = {
    // The fresh World's camera looks down -z: yaw -pi, so +x is on the left (m0 < 0).
    {"fresh world", {0, 0, 512}, {0, 0, 0}, 0,
     {-justBelowOne, tiny, tiny, tiny, 1, tiny, tiny, tiny, -justBelowOne}},
    // 0.00005 above eye level over distance 1: s is snapped, the pitch is exactly 0.
    {"level within the snap", {0, 0, 0}, {0, 0.00005f, 1}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"level within the snap, below", {0, 0, 0}, {0, -0.00005f, 1}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    // 0.0002 is outside the snap: a real (small) pitch.
    {"beyond the snap", {0, 0, 0}, {0, 0.0002f, 1}, 0,
     {1, 0, 0, 0, justBelowOne, -0x1.a36e2cp-13f, 0, 0x1.a36e2cp-13f, justBelowOne}},
    // Straight up: yaw 0, pitch pi/2, row 2 = (0, 1, 0).
    {"straight above", {0, 0, 0}, {0, 10, 0}, 0, {1, 0, 0, 0, tiny, -justBelowOne, 0, justBelowOne, tiny}},
    {"straight below", {0, 0, 0}, {0, -10, 0}, 0, {1, 0, 0, 0, tiny, justBelowOne, 0, -justBelowOne, tiny}},
    // Eye on the target: yaw 0 and pitch 0, only the roll is left.
    {"eye on target", {5, 5, 5}, {5, 5, 5}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"eye on target, roll 30", {5, 5, 5}, {5, 5, 5}, 30,
     {0x1.bb67aep-1f, -justBelowHalf, 0, justBelowHalf, 0x1.bb67aep-1f, 0, 0, 0, 1}},
    // Roll 90: world +x lands on view +y.
    {"roll 90", {0, 0, 0}, {0, 0, 1}, 90, {tiny, -justBelowOne, 0, justBelowOne, tiny, 0, 0, 0, 1}},
};

void PrintTo(const CameraCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraMatrixTest : public Engine3DTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(CameraMatrixTest, MatrixIsWhatTheArithmeticGives)
{
    const CameraCase& c = GetParam();
    Camera camera{};
    setCameraPosition(&camera, c.position.x, c.position.y, c.position.z);
    setCameraTarget(&camera, c.target.x, c.target.y, c.target.z);
    setCameraRoll(&camera, c.roll);
    for (size_t i = 0; i < 9; ++i) {
        if (c.expected[i] == any) {
            continue;
        }
        if (c.expected[i] == tiny) {
            EXPECT_LT(std::fabs(camera.matrix.m[i]), tiny) << "m" << i;
        } else {
            EXPECT_EQ(camera.matrix.m[i], c.expected[i]) << "m" << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraMatrixTest, testing::ValuesIn(cameraCases),
                         [](const testing::TestParamInfo<CameraCase>& p) {
                             std::string name = p.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST_F(Engine3DTest, CameraMatrixIsARotationWithRow2AlongTheViewDirection)
{
    // Random eye points, targets and rolls: rows orthonormal, determinant +1, row 2 = d / |d|.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<float>(static_cast<int32_t>(state >> 8 & 0xFFFF) - 32768) / 64.0f;
    };
    for (int i = 0; i < 200; ++i) {
        Camera camera{};
        camera.position = {next(), next(), next()};
        camera.target = {next(), next(), next()};
        camera.roll = next();
        updateCameraMatrix(&camera);
        const auto& m = camera.matrix.m;
        const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                           double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                           double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
        EXPECT_NEAR(det, 1.0, 1e-5);
        const double dx = double(camera.target.x) - camera.position.x;
        const double dy = double(camera.target.y) - camera.position.y;
        const double dz = double(camera.target.z) - camera.position.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (std::fabs(dy / length) >= 0.0001) {  // inside the snap row 2 is level instead
            EXPECT_NEAR(m[6], dx / length, 1e-5);
            EXPECT_NEAR(m[7], dy / length, 1e-5);
            EXPECT_NEAR(m[8], dz / length, 1e-5);
        }
        for (size_t r = 0; r < 3; ++r) {
            EXPECT_NEAR(double(m[r * 3]) * m[r * 3] + double(m[r * 3 + 1]) * m[r * 3 + 1] +
                            double(m[r * 3 + 2]) * m[r * 3 + 2],
                        1.0, 1e-5);
        }
    }
}

TEST_F(Engine3DTest, WorldPointOnPlusXLandsOnViewPlusYUnderRoll90)
{
    World* world = newWorld();
    setCameraPosition(world->camera, 0, 0, -100);
    setCameraTarget(world->camera, 0, 0, 0);
    setCameraRoll(world->camera, 90);
    addMesh(world, 0, 1, MaterialKind::hidden, nullptr);
    Mesh* mesh = world->meshes[0];
    mesh->vertices[0] = {10, 0, 0};
    renderWorld(world, displayState.frameBuffer);
    EXPECT_NEAR(mesh->viewVertices[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh->viewVertices[0].y, 10.0f, 1e-5f);
    EXPECT_NEAR(mesh->viewVertices[0].z, 100.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------------
// Matrix3 helpers
// ---------------------------------------------------------------------------------------------------

TEST_F(Engine3DTest, RotationHelpersPutSinAndCosWhereTheirAxisNeedsThem)
{
    // 90 degrees: cos is ~1e-19, sin is 0.99999994 (both the toward-zero results).
    struct Case {
        void (*rotation)(Matrix3*, float);
        std::array<float, 9> expected;
    };
    const Case cases[] = {
        {matrixRotationX, {1, 0, 0, 0, tiny, -justBelowOne, 0, justBelowOne, tiny}},
        {matrixRotationY, {tiny, 0, justBelowOne, 0, 1, 0, -justBelowOne, 0, tiny}},
        {matrixRotationZ, {tiny, -justBelowOne, 0, justBelowOne, tiny, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrix3 m;
        c.rotation(&m, 90.0f);
        for (size_t i = 0; i < 9; ++i) {
            if (c.expected[i] == tiny) {
                EXPECT_LT(std::fabs(m.m[i]), tiny) << i;
            } else {
                EXPECT_EQ(m.m[i], c.expected[i]) << i;
            }
        }
    }
}

TEST_F(Engine3DTest, MatrixMultiplyOfAMatrixWithItselfSquaresIt)
{
    Matrix3 a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    matrixMultiply(&a, &a);
    const std::array<float, 9> squared = {30, 36, 45, 66, 81, 102, 109, 134, 169};
    EXPECT_EQ(a.m, squared);

    Matrix3 r;
    matrixRotationZ(&r, 30.0f);
    matrixMultiply(&r, &r);
    Matrix3 sixty;
    matrixRotationZ(&sixty, 60.0f);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(r.m[i], sixty.m[i], 1e-6f);
    }
}

TEST_F(Engine3DTest, MatrixIdentityClearsAndCopyCopies)
{
    Matrix3 m{{9, 9, 9, 9, 9, 9, 9, 9, 9}};
    matrixIdentity(&m);
    EXPECT_EQ(m.m, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    Matrix3 copy{};
    matrixCopy(&copy, &m);
    EXPECT_EQ(copy.m, m.m);
    matrixClear(&m);
    EXPECT_EQ(m.m, (std::array<float, 9>{}));
}

TEST_F(Engine3DTest, MeshRotationIsXThenYThenZ)
{
    // Rx(90) * Ry(90) takes +x to +y; the other order (Ry * Rx) would take it to -z.
    World* world = newWorld();
    addMesh(world, 0, 1, MaterialKind::hidden, nullptr);
    Mesh* mesh = world->meshes[0];
    mesh->vertices[0] = {1, 0, 0};
    rotateMeshVertices(mesh, 90, 90, 0);
    EXPECT_NEAR(mesh->viewVertices[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh->viewVertices[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(mesh->viewVertices[0].z, 0.0f, 1e-6f);
    // Rz is applied to the vector first: Rx(90) Ry(0) Rz(90) takes +x to +y, then to +z.
    rotateMeshVertices(mesh, 90, 0, 90);
    EXPECT_NEAR(mesh->viewVertices[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh->viewVertices[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh->viewVertices[0].z, 1.0f, 1e-6f);
    EXPECT_EQ(mesh->angles.x, 90.0f);
    EXPECT_EQ(mesh->angles.z, 90.0f);
}

}  // namespace
