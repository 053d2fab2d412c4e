/*
 * Appends shapes to the triangle soup. Every triangle gets three indices and one area, so its
 * place in `areas` is its index, and each call adds fresh vertices instead of sharing existing
 * ones. AddGround and AddBox build on AddQuad.
 */
#include "platform/navigation/nav_build_input.hpp"

namespace engine {

int NavBuildInput::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, int area) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
    areas.push_back(area);
    return static_cast<int>(areas.size()) - 1;
}

void NavBuildInput::AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, int area) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    // Both triangles share the diagonal a-c: with 4 vertices already present they are 4, 5, 6 and
    // 4, 6, 7.
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    areas.insert(areas.end(), {area, area});
}

void NavBuildInput::AddGround(float minX, float minZ, float maxX, float maxZ, float y, int area) {
    // Going along +z first and then +x makes (b - a) x (c - a) point up; the reverse order would
    // make the ground face down.
    AddQuad({minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ}, area);
}

void NavBuildInput::AddBox(glm::vec3 min, glm::vec3 max, int topArea) {
    const glm::vec3 p000{min.x, min.y, min.z}, p100{max.x, min.y, min.z};
    const glm::vec3 p001{min.x, min.y, max.z}, p101{max.x, min.y, max.z};
    const glm::vec3 p010{min.x, max.y, min.z}, p110{max.x, max.y, min.z};
    const glm::vec3 p011{min.x, max.y, max.z}, p111{max.x, max.y, max.z};
    // Upright faces are too steep to walk whatever their winding; they only block.
    AddQuad(p000, p100, p110, p010, kNotWalkable);
    AddQuad(p101, p001, p011, p111, kNotWalkable);
    AddQuad(p001, p000, p010, p011, kNotWalkable);
    AddQuad(p100, p101, p111, p110, kNotWalkable);
    AddGround(min.x, min.z, max.x, max.z, max.y, topArea);
}

}  // namespace engine
