// The three 3D scenes: the glow colours from the shared generator, the light table, the light texture,
// the cameras at demoTime 0, and the waving torus's depths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine3d/engine3d.h"
#include "engine3d_support.h"
#include "scenes/scenes.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

namespace {

// Asymmetric stand-ins for the textures the scenes read, so that a wrong texel shows.
std::array<PixelRGB, texturePixels> clouds;  // IntroTextures[4]
std::array<PixelRGB, texturePixels> streaks;  // IntroTextures[8]
std::array<PixelRGB, texturePixels> bands;    // IntroTextures[9]

// Fixture for the scene tests: each test starts from the same arena, textures and generator
// position, and builds the scenes it needs itself.
class ScenesTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine3dTestReset();  // a fresh Arena, and the engine's tables built again in it
        for (uint32_t i = 0; i < texturePixels; ++i) {
            // Because 7919 is odd, i * 7919 modulo 2^24 differs for each texel. The constant top
            // byte 0x55 sets the clouds apart from the other two textures, whose top byte is 0.
            clouds[i] = 0x55000000u | (i * 7919u & 0xFFFFFF);
            streaks[i] = (i * 2654435761u) & 0xFFFFFF;
            // Each row has a single colour, row times 0x010203: row 0 is black, row 1 is 0x010203.
            bands[i] = (i >> 8) * 0x010203u & 0xFFFFFF;
        }
        textures.introTextures[4] = clouds.data();
        textures.introTextures[8] = streaks.data();
        textures.introTextures[9] = bands.data();
        // 256 draws from state 0 leave the generator so that the next call gives draw 257. The
        // glow colours depend on this position, so nothing may draw between here and
        // initGlowTorus().
        randomGenerator.state = 0;
        for (int i = 0; i < 256; ++i) {
            nextRandom();
        }
    }
    // Gives the arena its whole area again, so worlds built by one test take no room from the
    // next. Pointers into those worlds are not to be used after this.
    void TearDown() override { arenaInit(arenaArea(), arenaAreaSize); }
};

// The tolerance of 0.05 suits expected values written to two decimals. A failure is reported at
// these lines, so callers with several cases need a SCOPED_TRACE to tell them apart.
void expectNear(const Vec3& v, float x, float y, float z, float tolerance = 0.05f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(ScenesTest, GlowColoursAreDraws257To306OfTheSharedGenerator)
{
    initGlowTorus();
    const std::string letters = "ppgbybgbrggbwggpybyrprywpgwybpgggrrbgrypwwwywpgwbb";
    World* torus = tubeFlights.glowTorus;
    // Both counts are asserted before the loop, which indexes glows[0] to glows[49].
    ASSERT_EQ(torus->glowCount, 50);
    ASSERT_EQ(torus->meshCount, 1);
    for (int32_t i = 0; i < 50; ++i) {
        const int32_t colour = torus->glows[i]->mesh->glowColour;
        // Glow colours count from 1, so colour - 1 is the index into glowLetters. The assertion
        // stops a colour of 0 from reading index -1.
        ASSERT_GE(colour, 1);
        EXPECT_EQ(glowLetters[colour - 1], letters[static_cast<size_t>(i)]) << "glow " << i;
    }
    // The set-up took exactly those 50 draws: the next is the 307th, the shade effects' first.
    const uint32_t next = nextRandom();
    // Replays the sequence from state 0: 256 draws in SetUp, 50 for the glows and one more make
    // 307. Comparing with a fixed number as well catches a change in the generator that would
    // shift both sides alike.
    uint32_t draw307 = 0;
    randomGenerator.state = 0;
    for (int i = 0; i < 307; ++i) {
        draw307 = nextRandom();
    }
    EXPECT_EQ(draw307, 12245u);
    EXPECT_EQ(next, draw307);
}

TEST_F(ScenesTest, GlowsSitOnACircleOfRadius300InsideTheTorusTube)
{
    initGlowTorus();
    World* torus = tubeFlights.glowTorus;
    expectNear(torus->glows[0]->mesh->position, 0, 0, 300);
    expectNear(torus->glows[25]->mesh->position, 0, 0, -300);
    // The step 0.12566371 is a fiftieth of a full turn. Glows 0 and 25 both have x = 0, so they
    // cannot show which way round the circle runs; glow 12, near (299.4, 0, 18.8), does.
    expectNear(torus->glows[12]->mesh->position, 300 * std::sin(12 * 0.12566371f), 0, 300 * std::cos(12 * 0.12566371f));
}

TEST_F(ScenesTest, CamerasAtDemoTimeZero)
{
    // The worlds have to be built before the place calls, which set the cameras that the table
    // below points to.
    initLightSpheres();
    initGlowTorus();
    initTubeWorld();
    initWavingTorus();
    placeLightCameras(0);
    placeTubeCamera(0, 0);
    placeTorusCamera(0);
    placeWavingCamera(0);
    struct Case {
        const char* name;
        const Camera* camera;
        Vec3 position, target;
        float roll;
    };
    // The torus camera starts at angle 0 on a circle of radius 390 and looks one radian ahead on
    // the same circle: 390 * sin(1) = 328.17 and 390 * cos(1) = 210.72. It is the only one of the
    // five with a roll at time 0.
    const Case cases[] = {
        {"light", lightSpheres.lightWorld->camera, {0, 0, 340}, {0, 50, 0}, 0},
        {"colour", lightSpheres.colourWorld->camera, {0, 0, 200}, {0, 50, 0}, 0},
        {"tube", tubeFlights.tubeWorld->camera, {0, 0, 290}, {0, 50, 0}, 0},
        {"torus", tubeFlights.glowTorus->camera, {0, 0, 390}, {328.17f, 0, 210.72f}, 140.43f},
        {"waving", wavingTorus.displayTorus->camera, {0, -200, 650}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.camera->position, c.position.x, c.position.y, c.position.z);
        expectNear(c.camera->target, c.target.x, c.target.y, c.target.z);
        EXPECT_NEAR(c.camera->roll, c.roll, 0.05f);
    }
}

TEST_F(ScenesTest, LightTextureIsTheBlueOfTheCloudsThreeTimesOverItsHeight)
{
    initLightSpheres();
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{17u, 1u}, std::pair{255u, 85u}, std::pair{3u, 86u},
                               std::pair{200u, 255u}}) {
        // The mask drops the clouds' 0x55 top byte along with red and green, so the light texture
        // must hold bare levels from 0 to 255.
        EXPECT_EQ(lightSpheres.lightTexture[y * 256 + x], clouds[(3 * y % 256) * 256 + x] & 255) << x << "," << y;
    }
    for (int32_t i = 0; i < 16000; ++i) {
        ASSERT_EQ(lightSpheres.lightBuffer[i], 0u) << "the light starts black";
    }
}

TEST_F(ScenesTest, LightTableDarkensKeepsAndWashesOut)
{
    // The light table is ScaleTable over FadeTable as their integer rules build them, so the brightest
    // light takes a channel of 0 to 254, not 255.
    struct Case {
        PixelRGB light;
        PixelRGB before, after;
    };
    // Lights 127 and 128 both leave a colour as it was; below them it darkens (64 takes 254 to
    // 128), above them it moves towards white (192 takes 0 to 128). The top byte of the target
    // passes through unchanged, even when light 0 makes the rest black. The last case shows that a
    // light is compared as unsigned: 0xFFFFFFFF is full light, not -1.
    const Case cases[] = {
        {127, 0xAB123456, 0xAB123456}, {128, 0xAB123456, 0xAB123456}, {0, 0xAB123456, 0xAB000000},
        {255, 0x12000000, 0x12FEFEFE}, {255, 0x00FF00FF, 0x00FFFEFF}, {64, 0x00FEFEFE, 0x00808080},
        {192, 0x00000000, 0x00808080}, {1000, 0x00000000, 0x00FEFEFE},  // above 255: full light
        {0xFFFFFFFF, 0x00101010, 0x00FEFEFE},
    };
    for (const Case& c : cases) {
        PixelRGB target[16000];
        PixelRGB light[16000];
        std::fill_n(target, 16000, c.before);
        std::fill_n(light, 16000, c.light);
        applyLightMap(target, light);
        EXPECT_EQ(target[0], c.after) << std::hex << c.light << " on " << c.before;
        // The last of the 160 x 100 pixels shows that the map is applied right to the end.
        EXPECT_EQ(target[15999], c.after);
    }
}

TEST_F(ScenesTest, TheWaveScalesEachDepthFromTheRestShapeEveryFrame)
{
    initWavingTorus();
    Mesh* display = wavingTorus.displayTorus->meshes[0];
    const Mesh* rest = wavingTorus.restTorus->meshes[0];
    EXPECT_EQ(display->dynamicNormals, 1);
    EXPECT_EQ(rest->kind, MaterialKind::hidden);
    // An earlier time first, then time 0 twice: if the wave worked on the depths of the last
    // frame, the factors would multiply, and a vertex at x = 0 would end at 1.3 * 1.3 = 1.69 times
    // its depth or more.
    waveTorus(12345);
    waveTorus(0);
    waveTorus(0);  // rebuilt from the rest shape, not from the last frame's
    for (int32_t i = 0; i < rest->vertexCount; ++i) {
        const Vec3& r = rest->vertices[i];
        const Vec3& d = display->vertices[i];
        // x and y must be carried over bit for bit; only the depth is computed.
        ASSERT_EQ(d.x, r.x);
        ASSERT_EQ(d.y, r.y);
        // The tolerance grows with the depth, about 0.1 at z = 100. The factor runs from 0.3 to
        // 2.3, so a vertex never changes sides.
        ASSERT_NEAR(d.z, (std::sin(r.x / 73.0) + 1.3) * r.z, 1e-3 * (1 + std::abs(r.z)));
        if (r.x == 0.0f) {
            ASSERT_FLOAT_EQ(d.z, 1.3f * r.z);
        }
    }
}

TEST_F(ScenesTest, TheRestTorusIsNeverDrawn)
{
    initWavingTorus();
    // The test does not clear the frame buffer itself: it relies on SetUp leaving it black, so
    // that a non-zero pixel can only come from this call.
    renderWorld(wavingTorus.restTorus, displayState.frameBuffer);
    EXPECT_EQ(wavingTorus.restTorus->drawCount, 0);
    for (int32_t i = 0; i < 16000; ++i) {
        ASSERT_EQ(displayState.frameBuffer[i], 0u);
    }
}

TEST_F(ScenesTest, EverySceneDrawsOverTheWholeScreenWithoutLeavingIt)
{
    initLightSpheres();
    initGlowTorus();
    initTubeWorld();
    initWavingTorus();
    for (const int32_t t : {0, 4004, 123456, 987654}) {
        // Every scene gets a cleared buffer, since the count of non-zero pixels would otherwise
        // include what the scene before it drew.
        clearFrame(displayState.frameBuffer, 0);
        placeLightCameras(t);
        renderWorld(lightSpheres.colourWorld, displayState.frameBuffer);
        int32_t drawn = 0;
        for (int32_t i = 0; i < 16000; ++i) {
            drawn += displayState.frameBuffer[i] != 0;
        }
        // A pixel drawn in pure black counts as not drawn, so the limit stays below the full
        // 16000.
        EXPECT_GT(drawn, 15000) << "from inside, the sphere fills the screen at " << t;

        clearFrame(displayState.frameBuffer, 0);
        placeTubeCamera(t, t);
        renderWorld(tubeFlights.tubeWorld, displayState.frameBuffer);
        drawn = 0;
        for (int32_t i = 0; i < 16000; ++i) {
            drawn += displayState.frameBuffer[i] != 0;
        }
        EXPECT_GT(drawn, 8000) << "the tube at " << t;

        clearFrame(displayState.frameBuffer, 0);
        // The torus must be bent for time t before it is rendered; otherwise the picture would
        // show the shape of the previous time.
        waveTorus(t);
        placeWavingCamera(t);
        renderWorld(wavingTorus.displayTorus, displayState.frameBuffer);
        drawn = 0;
        for (int32_t i = 0; i < 16000; ++i) {
            drawn += displayState.frameBuffer[i] != 0;
        }
        EXPECT_GT(drawn, 1000) << "the waving torus at " << t;
    }
}

}  // namespace
