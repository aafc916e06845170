// engine3d_world_test.cpp — creating Worlds, adding meshes and glows, and the Arena blocks they take.
#include <cstring>

#include "startup/startup.h"
#include "tests/engine3d_support.h"

namespace {

// Reads the 4 bytes just before a payload, where the Arena keeps the block's size; bit 0 is set
// while the block is in use, so a used block of 56 bytes reads 57. The copy through memcpy avoids
// reading the bytes through a pointer of another type.
uint32_t arenaHeaderOf(const void* payload)
{
    uint32_t header;
    std::memcpy(&header, static_cast<const uint8_t*>(payload) - 4, 4);
    return header;
}

TEST_F(Engine3DTest, CreateWorldStartsEmptyWithTheDefaultCamera)
{
    World* world = newWorld();
    EXPECT_EQ(world->meshCount, 0);
    EXPECT_EQ(world->glowCount, 0);
    EXPECT_EQ(world->drawCapacity, 0);
    EXPECT_EQ(world->camera->position.z, 512.0f);
    EXPECT_EQ(world->camera->target.z, 0.0f);
    EXPECT_EQ(world->camera->roll, 0.0f);
    EXPECT_EQ(engine3d.engineReady, 1);
    EXPECT_EQ(engine3d.glowScale, 25000.0f);
    EXPECT_NE(engine3d.highlightMap, nullptr);
    EXPECT_NE(engine3d.glowImages[5].pixels, nullptr);
}

TEST_F(Engine3DTest, EachAdditionGrowsTheDrawCapacity)
{
    World* world = newWorld();
    struct Step {
        int32_t faces;  // -1: a glow
        int32_t capacity;
        int32_t meshes;
        int32_t glows;
    };
    // Capacity is the running sum of faces, a glow counting as one: 10, 30, 37, then 38 and 39.
    // The last step, a mesh of no faces, leaves 39 but still raises the mesh count to 4.
    const Step steps[] = {{10, 10, 1, 0}, {20, 30, 2, 0}, {7, 37, 3, 0}, {-1, 38, 3, 1}, {-1, 39, 3, 2}, {0, 39, 4, 2}};
    for (const Step& s : steps) {
        if (s.faces < 0) {
            addGlow(world, 'w');
            EXPECT_EQ(world->glows[world->glowCount - 1]->mesh->kind, MaterialKind::glow);
        } else {
            addMesh(world, s.faces, 3, MaterialKind::texturedOutside, nullptr);
            EXPECT_EQ(world->meshes[world->meshCount - 1]->faceCount, s.faces);
        }
        EXPECT_EQ(world->drawCapacity, s.capacity);
        EXPECT_EQ(world->meshCount, s.meshes);
        EXPECT_EQ(world->glowCount, s.glows);
    }
}

TEST_F(Engine3DTest, AddMeshTakesItsBlocksInOrderAndSizes)
{
    World* world = newWorld();
    addMesh(world, 5, 7, MaterialKind::texturedOutside, coordinateTexture());
    Mesh* mesh = world->meshes[0];
    // First fit in a fresh Arena: each block follows the previous one, after its 4-byte header.
    struct Block {
        const void* payload;
        uint32_t bytes;
    };
    // The order here is the order of allocation, which the adjacency check below depends on. The
    // draw arrays come last and hold 5 entries because this is the World's first addition.
    const Block blocks[] = {
        {mesh, sizeof(Mesh)},
        {mesh->envCoords, 7 * 8},
        {mesh->screenPoints, 7 * 8},
        {mesh->vertices, 7 * 12},
        {mesh->viewVertices, 7 * 12},
        {mesh->vertexNormals, 7 * 12},
        {mesh->viewNormals, 7 * 12},
        {mesh->faceNormals, 5 * 12},
        {mesh->faces, 5 * 36},
        {world->drawList, 5 * sizeof(DrawEntry)},
        {world->drawScratch, 5 * sizeof(DrawEntry)},
    };
    for (size_t i = 0; i < std::size(blocks); ++i) {
        EXPECT_EQ(arenaHeaderOf(blocks[i].payload), blocks[i].bytes | 1) << i;
        if (i > 0) {
            // With no padding between blocks, screenPoints starts 60 bytes after envCoords: 56 of
            // payload and its own header of 4.
            EXPECT_EQ(static_cast<const uint8_t*>(blocks[i].payload),
                      static_cast<const uint8_t*>(blocks[i - 1].payload) + blocks[i - 1].bytes + 4)
                << i;
        }
    }
    EXPECT_EQ(mesh->texture, coordinateTexture());
    EXPECT_EQ(mesh->kind, MaterialKind::texturedOutside);
    EXPECT_EQ(mesh->vertexCount, 7);
    EXPECT_EQ(mesh->dynamicNormals, 0);
    EXPECT_EQ(mesh->normalsValid, 0);
    EXPECT_EQ(mesh->rotation.m, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(Engine3DTest, AnAdditionReturnsTheOldDrawArraysToTheArena)
{
    World* world = newWorld();
    addMesh(world, 10, 3, MaterialKind::texturedOutside, nullptr);
    // Both pointers outlive their blocks: after the next addition they serve only as addresses, to
    // find the header and compare positions, and the entries must not be read.
    const DrawEntry* oldList = world->drawList;
    const DrawEntry* oldScratch = world->drawScratch;
    EXPECT_EQ(arenaHeaderOf(oldList) & 1, 1u);
    // The new arrays are too large for the hole the old ones leave: it stays free, one merged block.
    addMesh(world, 100, 3, MaterialKind::texturedOutside, nullptr);
    // The merged size is two payloads of 10 entries plus the second block's header, now swallowed;
    // bit 0 is clear because the block is free. The mesh's own small blocks must be taken before
    // the old arrays are released, or first fit could place them in this hole.
    EXPECT_EQ(arenaHeaderOf(oldList), 2 * 10 * sizeof(DrawEntry) + 4);
    EXPECT_GT(world->drawList, oldScratch);
    // The new list holds the whole capacity, 10 + 100 entries, not just the added faces.
    EXPECT_EQ(arenaHeaderOf(world->drawList), 110 * sizeof(DrawEntry) | 1);
}

TEST_F(Engine3DTest, GlowColourFollowsTheLetter)
{
    World* world = newWorld();
    // Letters are case-sensitive, and one without a colour gives 0 instead of failing.
    const std::pair<char, int32_t> cases[] = {{'w', 1}, {'r', 2}, {'g', 3}, {'b', 4}, {'y', 5},
                                              {'p', 6}, {'W', 0}, {'x', 0}, {'\0', 0}};
    for (const auto& [letter, colour] : cases) {
        addGlow(world, letter);
        const Mesh* mesh = world->glows[world->glowCount - 1]->mesh;
        EXPECT_EQ(mesh->glowColour, colour) << letter;
        EXPECT_EQ(mesh->vertexCount, 1);
        EXPECT_EQ(mesh->vertices[0].x, 0.0f);
        EXPECT_EQ(mesh->vertices[0].y, 0.0f);
        EXPECT_EQ(mesh->vertices[0].z, 0.0f);
    }
    // Three different coordinates, so a swapped axis would show in y.
    setGlowPosition(world->glows[0], 1, 2, 3);
    EXPECT_EQ(world->glows[0]->mesh->position.y, 2.0f);
}

}  // namespace
