#pragma once
// Draws scenes: the animated camera and lights, the object hierarchy from the
// first object, an opaque pass and a blended pass, with one lighting program
// (colour texture, light map, optional normal map, two point lights, specular,
// distance fog) that all scene layers share. Objects are uploaded once.
#include <GL/glew.h>

#include "scene/scene.h"

namespace kelm {

class ShaderProgram;
class TextureManager;

enum class ScenePass { Opaque, Blended };

// Builds the lighting program once; later calls do nothing while it is ready.
void initSceneShader();
// Deletes the lighting program; the next initSceneShader builds it again.
void releaseSceneShader();
bool sceneShaderReady();
ShaderProgram& sceneLightingProgram();
// The program drawScene binds; null means the lighting program.
void setSceneProgram(ShaderProgram* program);

// Buffers and textures of the object and its descendants (each object once).
// False, uploading nothing, while the lighting program is not ready.
bool uploadSceneObjects(SceneObject* object, TextureManager& textures);
// Deletes the buffers of every object of the scene and unlinks them (their
// textures belong to the texture manager): for a scene that is read again.
void releaseSceneObjects(const Scene& scene);

// An uploaded object's textures looked up again: an image that was missing
// when it was uploaded may be there now. True when one of them changed.
bool refreshObjectTextures(SceneObject& object, TextureManager& textures);

void applySceneSettings(const float ambient[3], float lightIntensity, float specularIntensity,
                        float alphaThreshold, const float fogColour[3], float fogStart, float fogEnd);

// Draws the scene at scene time t seconds; keepCamera uses the caller's matrices.
// A scene without objects draws nothing.
void drawScene(const Scene& scene, float t, bool keepCamera);
// Everything drawScene does but the objects: the camera, the lights and the
// state it leaves, for a scene whose picture a later layer overwrites.
void drawSceneHidden(const Scene& scene, float t, bool keepCamera);

// Whether an object with vertices stays in a pass.
bool scenePassKeeps(ScenePass pass, float transparency, GLenum colourFormat);

// The material drawn for an object with geometry whose material name matched none.
const SceneMaterial& neutralSceneMaterial();

}  // namespace kelm
