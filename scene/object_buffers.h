#pragma once
// The GPU record of one scene object with geometry: buffer objects of its first
// vertex frame (and of its last, when it has several), its three textures, and
// the main-memory arrays that a morph in progress is blended into.
#include <GL/glew.h>

#include <vector>

namespace kelm {

class Texture;

struct ObjectBuffers {
    GLuint positions = 0;
    GLuint normals = 0;
    GLuint texcoords = 0;
    GLuint indices = 0;
    GLuint lastPositions = 0;
    GLuint lastNormals = 0;
    GLuint lastTexcoords = 0;
    GLuint lastIndices = 0;
    Texture* colourTexture = nullptr;  // never null once uploaded
    Texture* lightMap = nullptr;       // never null once uploaded
    Texture* normalMap = nullptr;      // null when there is none
    std::vector<float> morphPositions;
    std::vector<float> morphNormals;
    std::vector<float> morphTexcoords;
};

}  // namespace kelm
