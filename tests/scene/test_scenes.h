#pragma once
// Small scenes for GL tests: textured quads facing a camera, two lights.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png_writer.h"
#include "scene/scene.h"

namespace kelm::test::scenes {

inline void writeImage(const std::string& name, int channels, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                std::uint8_t a = 255) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 16; ++i) {
        px.insert(px.end(), {r, g, b});
        if (channels == 4) px.push_back(a);
    }
    ASSERT_TRUE(writePng("data/" + name, 4, 4, channels, px.data()));
}

// A quad in the plane z, facing +z, over [x0, x1] x [y0, y1], in each given frame.
inline SceneObject quad(const std::string& name, const std::string& parent, const std::string& material,
                 std::vector<std::vector<float>> framesX, float y0, float y1, float z) {
    SceneObject o;
    o.name = name;
    o.parent = parent;
    o.materialName = material;
    o.vertexCount = 4;
    for (std::size_t f = 0; f < framesX.size(); ++f) {
        const float x0 = framesX[f][0], x1 = framesX[f][1];
        o.frameNumbers.push_back(framesX[f].size() > 2 ? framesX[f][2] : 0.0f);
        o.positions.insert(o.positions.end(), {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z});
        o.texcoords.insert(o.texcoords.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        o.normals.insert(o.normals.end(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    }
    o.indices = {0, 1, 2, 0, 2, 3};
    return o;
}

inline SceneObject group(const std::string& name, const std::string& parent, std::uint8_t visible) {
    SceneObject o;
    o.name = name;
    o.parent = parent;
    ObjectKey k;
    k.visible = visible;
    o.keys = {k};
    return o;
}

inline SceneMaterial material(const std::string& name, const std::string& texture, float transparency = 0.0f) {
    SceneMaterial m;
    m.name = name;
    m.texture = texture;
    m.transparency = transparency;
    m.roughness = 0.5f;
    return m;
}

// Camera at z = 10 looking down -z with 90 degrees both ways: the plane z = 0
// spans -10 to 10 across the target. Light 0 far in front, light 1 dark.
inline void addCameraAndLights(SceneContent& c) {
    CameraKey cam;
    cam.position[2] = 10.0f;
    cam.horizontalFov = 90.0f;
    cam.verticalFov = 90.0f;
    cam.nearPlane = 1.0f;
    cam.farPlane = 100.0f;
    c.cameraKeys = {cam};
    LightKey l0;
    l0.position[2] = 1000.0f;
    l0.colour[0] = l0.colour[1] = l0.colour[2] = 0.5f;
    LightKey l1 = l0;
    l1.colour[0] = l1.colour[1] = l1.colour[2] = 0.0f;
    l1.intensity = 0.0f;
    c.lightKeys[0] = {l0};
    c.lightKeys[1] = {l1};
}

// One red quad named object over the left half of the camera's view, the right
// half empty; its texture red.png is written into data/.
inline SceneContent redQuadOnTheLeft(const std::string& object) {
    writeImage("red.png", 3, 255, 0, 0);
    SceneContent c;
    c.objects = {quad(object, "", "red", {{-10, 0}}, -10, 10, 0)};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    return c;
}

}  // namespace kelm::test::scenes
