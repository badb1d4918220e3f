/*
 * Draws a scene's object tree with fixed-function OpenGL state and one lighting shader. The shader
 * is built first, because objects upload their buffers and textures only once it is ready;
 * drawScene then sets camera and lights and walks the tree twice, opaque objects before blended
 * ones. One shared state carries the current program, the pass and the light strengths from the
 * setters to the per-object code, so draws cannot overlap. Buffers hang on the objects themselves
 * and are freed by an explicit release.
 */
#include "scene/scene_renderer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "render/shader_program.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/object_buffers.h"
#include "scene/scene_animation_gl.h"
#include "scene/scene_walk.h"

namespace kelm {

namespace {

// The vertical texture coordinate is flipped here, so uploaded coordinates stay as the file has
// them. The factor 1.442695 is 1/ln 2, which turns exp2 into a natural exponential: fogfactor is
// e^-(density * depth)^2. With density 1 it falls from 1 at the fog start to about 0.37 at the fog
// end, and it is the share of the object's own colour that remains. Each half vector is the sum of
// the unit directions to the eye and to the light.
const char* const kLightingVertex =
    "#version 110\n"
    "varying vec3 lightdirection[2];\n"
    "varying vec3 halfvector[2];\n"
    "varying vec3 normal;\n"
    "varying float fogfactor;\n"
    "void main()\n"
    "{\n"
    "\tgl_TexCoord[0] = vec4(gl_MultiTexCoord0.x, 1.0 - gl_MultiTexCoord0.y, 0.0, 1.0);\n"
    "\tnormal = gl_NormalMatrix * gl_Normal;\n"
    "\tvec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "\tfloat range = gl_Fog.end - gl_Fog.start;\n"
    // Fog start equal to fog end is a hard edge rather than a division by zero.
    "\tfloat depth = range != 0.0 ? clamp((length(eye) - gl_Fog.start) / range, 0.0, 1.0)\n"
    "\t                           : step(gl_Fog.start, length(eye));\n"
    "\tfogfactor = clamp(exp2(-gl_Fog.density * gl_Fog.density * depth * depth * 1.442695), 0.0, 1.0);\n"
    "\tlightdirection[0] = gl_LightSource[0].position.xyz - eye.xyz;\n"
    "\tlightdirection[1] = gl_LightSource[1].position.xyz - eye.xyz;\n"
    "\thalfvector[0] = normalize(-eye.xyz) - normalize(-lightdirection[0]);\n"
    "\thalfvector[1] = normalize(-eye.xyz) - normalize(-lightdirection[1]);\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

// Both lights' highlights take light 0's colour and specular strength.
const char* const kLightingFragment =
    "#version 110\n"
    "uniform sampler2D color_tex;\n"
    "uniform sampler2D light_tex;\n"
    "uniform sampler2D normal_map;\n"
    "uniform float transparency;\n"
    "uniform float state_normalmap;\n"
    "varying vec3 lightdirection[2];\n"
    "varying vec3 halfvector[2];\n"
    "varying vec3 normal;\n"
    "varying float fogfactor;\n"
    "vec3 lightMap;\n"
    "vec3 n;\n"
    "vec3 light;\n"
    "vec3 shine;\n"
    "void addLight(vec3 direction, vec3 halfway, vec4 diffuse)\n"
    "{\n"
    "\tfloat d = max(dot(n, normalize(direction)), 0.0);\n"
    "\tif (d > 0.0) {\n"
    "\t\tfloat s = diffuse.a;\n"
    "\t\tlight += d * diffuse.rgb * s;\n"
    "\t\tlight += (1.0 - d * s) * lightMap;\n"
    "\t\tfloat h = max(dot(n, normalize(halfway)), 0.0);\n"
    "\t\tshine += gl_FrontMaterial.specular.rgb * gl_LightSource[0].diffuse.rgb *\n"
    "\t\t        pow(h, gl_FrontMaterial.shininess) * s * gl_LightSource[0].specular.a;\n"
    "\t}\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = gl_TexCoord[0].xy;\n"
    "\tvec4 tc = texture2D(color_tex, uv);\n"
    "\tlightMap = texture2D(light_tex, uv).rgb;\n"
    "\tif (state_normalmap < 0.5)\n"
    "\t\tn = gl_NormalMatrix * normalize(texture2D(normal_map, uv).xyz * 2.0 - 1.0);\n"
    "\telse\n"
    "\t\tn = normalize(normal);\n"
    "\tlight = gl_LightSource[0].ambient.rgb;\n"
    "\tshine = vec3(0.0);\n"
    "\taddLight(lightdirection[0], halfvector[0], gl_LightSource[0].diffuse);\n"
    "\taddLight(lightdirection[1], halfvector[1], gl_LightSource[1].diffuse);\n"
    "\tvec3 colour = light * tc.rgb + shine;\n"
    "\tgl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fogfactor), tc.a * transparency);\n"
    "}\n";

// current is not owned and may point to a program other than lighting. The two uniform locations
// belong to lighting alone, so they may be used only while current points to it.
struct RendererState {
    ShaderProgram lighting;
    bool ready = false;
    ShaderProgram* current = nullptr;
    GLint transparency = -1;
    GLint normalMapState = -1;
    float lightIntensity = 0.0f;
    float specularIntensity = 0.0f;
    float alphaThreshold = 0.0f;
    ScenePass pass = ScenePass::Opaque;
    std::vector<SceneWalkLevel> walk;  // kept, so drawing allocates nothing per frame
    bool hidden = false;  // drawSceneHidden: everything but the objects
};

// Built at the first call and shared by every scene drawn through these functions.
RendererState& state() {
    static RendererState s;
    return s;
}

// Leaves the new buffer bound to target; the caller has to unbind it.
GLuint arrayBuffer(GLenum target, const void* data, std::size_t bytes) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    return name;
}

// The object's three textures, from its material's texture name.
void resolveTextures(const SceneObject& o, ObjectBuffers& b, TextureManager& textures) {
    const SceneMaterial& m = o.material ? *o.material : neutralSceneMaterial();
    const TextureDesc sampling = {.mipmaps = true,
                                 .wrapS = m.clampU ? Wrap::ClampToEdge : Wrap::Repeat,
                                 .wrapT = m.clampV ? Wrap::ClampToEdge : Wrap::Repeat};
    // The colour and light map fall back to textures from the manager, because enterObject binds
    // both without a null check. A missing normal map stays null instead, which makes enterObject
    // bind texture 0 and tell the shader to use the vertex normal.
    b.colourTexture = m.texture.empty() ? nullptr : textures.getTexture(m.texture, sampling);
    if (!b.colourTexture) b.colourTexture = textures.whiteTexture();
    b.lightMap = m.texture.empty() ? nullptr : textures.getOptionalTexture(m.texture + ".light", sampling);
    if (!b.lightMap) b.lightMap = textures.clearTexture();
    b.normalMap = m.texture.empty() ? nullptr : textures.getOptionalTexture(m.texture + ".normal", {.mipmaps = true});
}

void upload(SceneObject& o, TextureManager& textures) {
    auto b = std::make_shared<ObjectBuffers>();
    const std::size_t v = o.vertexCount;
    // Index of the last frame's first vertex; the object must have at least one frame. With 100
    // vertices and 3 frames it is 200, so the last positions start at float 600 and the last
    // texture coordinates at float 400. The byte sizes below follow from three floats (12), two
    // floats (8) and one 32-bit index (4).
    const std::size_t last = v * (o.frameCount() - 1);
    b->positions = arrayBuffer(GL_ARRAY_BUFFER, o.positions.data(), v * 12);
    b->normals = arrayBuffer(GL_ARRAY_BUFFER, o.normals.data(), v * 12);
    b->texcoords = arrayBuffer(GL_ARRAY_BUFFER, o.texcoords.data(), v * 8);
    b->indices = arrayBuffer(GL_ELEMENT_ARRAY_BUFFER, o.indices.data(), o.indices.size() * 4);
    if (o.frameCount() > 1) {
        b->lastPositions = arrayBuffer(GL_ARRAY_BUFFER, o.positions.data() + last * 3, v * 12);
        b->lastNormals = arrayBuffer(GL_ARRAY_BUFFER, o.normals.data() + last * 3, v * 12);
        b->lastTexcoords = arrayBuffer(GL_ARRAY_BUFFER, o.texcoords.data() + last * 2, v * 8);
        b->lastIndices = arrayBuffer(GL_ELEMENT_ARRAY_BUFFER, o.indices.data(), o.indices.size() * 4);
        // Only an object with several frames ever blends into these.
        b->morphPositions.assign(v * 3, 0.0f);
        b->morphNormals.assign(v * 3, 0.0f);
        b->morphTexcoords.assign(v * 2, 0.0f);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    resolveTextures(o, *b, textures);
    // Attached last, once buffers and textures are all in place; a non-null pointer is what marks
    // an object as uploaded.
    o.buffers = std::move(b);
}

// Enters an object for the pass being drawn: its transform, and its triangles
// when the pass keeps it. Returns whether its children are shown.
bool enterObject(SceneObject& o, float t) {
    RendererState& s = state();
    // The matching pop is the second callback in drawPass.
    glPushMatrix();
    bool visible = true;
    bool drawSelf = true;
    bool morphing = false;
    animateObject(o, t, visible, drawSelf, morphing);

    ObjectBuffers* b = o.buffers.get();
    const SceneMaterial& m = o.material ? *o.material : neutralSceneMaterial();
    // The pass test needs the colour texture's format, so an object that was not uploaded skips it
    // and is not drawn below either.
    if (o.vertexCount != 0 && drawSelf && b)
        drawSelf = scenePassKeeps(s.pass, m.transparency, b->colourTexture->format());

    if (o.hasGeometry() && drawSelf && b) {
        const bool lightingCurrent = s.current == &s.lighting;
        glActiveTexture(GL_TEXTURE0);
        b->colourTexture->bind();
        glActiveTexture(GL_TEXTURE1);
        b->lightMap->bind();
        glActiveTexture(GL_TEXTURE2);
        if (b->normalMap)
            b->normalMap->bind();
        else
            glBindTexture(GL_TEXTURE_2D, 0);
        // Another program's own uniforms could sit at these locations.
        if (lightingCurrent) glUniform1f(s.normalMapState, b->normalMap ? 0.0f : 1.0f);
        // Stays on for the objects that follow; drawScene switches it off after the blended pass.
        // The opaque pass runs earlier and never enables it.
        if (s.pass == ScenePass::Blended) glEnable(GL_BLEND);
        // Set in the opaque pass too (to 1 there), so an opaque object's alpha
        // never depends on what the previous blended pass left behind.
        if (lightingCurrent)
            glUniform1f(s.transparency, b->colourTexture->format() == GL_RGBA ? 1.0f : 1.0f - m.transparency);
        glActiveTexture(GL_TEXTURE0);

        const float alpha = 1.0f - m.transparency;
        const GLfloat diffuse[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], alpha};
        const GLfloat specular[4] = {m.specular[0], m.specular[1], m.specular[2], alpha};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        // Maps roughness to the exponent the fragment shader uses: 0 gives 64, a tight highlight,
        // and 1 gives 12, a broad one.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, (1.0f - m.roughness) * 52.0f + 12.0f);

        const GLsizei count = static_cast<GLsizei>(o.indices.size());
        // Compares the time in frames with the last stored frame number. With frames numbered 0,
        // 10 and 20, a time that comes to 21 frames is past the last, while exactly 20 is not.
        const bool pastLast = o.frameCount() > 1 && t * kSceneFramesPerSecond > o.frameNumbers.back();
        // Three cases: an object that is not morphing draws its first frame, one past its end
        // draws the last frame, both from GL buffers, and one in between draws the arrays blended
        // on the CPU. The last-frame buffers exist only with several frames, which pastLast
        // already requires.
        if (!morphing || pastLast) {
            glBindBuffer(GL_ARRAY_BUFFER, morphing ? b->lastPositions : b->positions);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, morphing ? b->lastNormals : b->normals);
            glNormalPointer(GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, morphing ? b->lastTexcoords : b->texcoords);
            glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, morphing ? b->lastIndices : b->indices);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        } else if (!b->morphPositions.empty()) {
            // With a buffer bound, GL would read the pointers below as offsets into it, so both
            // targets must be unbound before client memory is used.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glVertexPointer(3, GL_FLOAT, 0, b->morphPositions.data());
            glNormalPointer(GL_FLOAT, 0, b->morphNormals.data());
            glTexCoordPointer(2, GL_FLOAT, 0, b->morphTexcoords.data());
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, o.indices.data());
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    return visible;
}

// The pass goes through the shared state, where enterObject reads it for each object. The walk
// reuses its level storage from one call to the next.
void drawPass(SceneObject& root, float t, ScenePass pass) {
    RendererState& s = state();
    s.pass = pass;
    walkSceneObjects(
        root, s.walk, kSceneWalkSteps, [t](SceneObject& o) { return enterObject(o, t); },
        [](SceneObject&) { glPopMatrix(); });
}

}  // namespace

// Stands in wherever an object has no material, so callers can read fields without a null check.
// It is a single constant instance, and its roughness of 1 gives the shininess of 12.
const SceneMaterial& neutralSceneMaterial() {
    static const SceneMaterial m = [] {
        SceneMaterial n;
        n.name = "(none)";
        n.roughness = 1.0f;
        return n;
    }();
    return m;
}

// A fully opaque material with an RGB texture goes to the opaque pass only. The same material with
// an RGBA texture goes to the blended pass only, as its texels may carry alpha, and so does a
// transparency of 0.5 with either format.
bool scenePassKeeps(ScenePass pass, float transparency, GLenum colourFormat) {
    if (pass == ScenePass::Opaque) return transparency < 0.00001f && colourFormat == GL_RGB;
    return !(transparency < 0.0001f && colourFormat != GL_RGBA);
}

void initSceneShader() {
    RendererState& s = state();
    if (s.ready) return;
    GLint varyings = 0;
    GLint uniforms = 0;
    glGetIntegerv(GL_MAX_VARYING_FLOATS, &varyings);
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &uniforms);
    debugPrintf("Max Varyings: %d -- Max Uniforms: %d\n", varyings, uniforms);
    s.lighting.build(kLightingVertex, kLightingFragment);
    s.current = &s.lighting;
    s.lighting.bind();
    // glUniform acts on the bound program, hence the bind above. The numbers are the texture units
    // in which enterObject binds the colour texture, light map and normal map.
    glUniform1i(s.lighting.uniformLocation("color_tex"), 0);
    glUniform1i(s.lighting.uniformLocation("light_tex"), 1);
    glUniform1i(s.lighting.uniformLocation("normal_map"), 2);
    s.transparency = s.lighting.uniformLocation("transparency");
    s.normalMapState = s.lighting.uniformLocation("state_normalmap");
    s.lighting.unbind();
    s.ready = true;
}

// Clearing ready lets initSceneShader build the program and look up its locations again; until
// then uploadSceneObjects refuses to work. Object buffers are not touched.
void releaseSceneShader() {
    RendererState& s = state();
    s.lighting.deleteProgram();
    s.ready = false;
}

bool sceneShaderReady() { return state().ready; }
ShaderProgram& sceneLightingProgram() { return state().lighting; }

// Null returns to the built-in lighting program. Only the pointer is kept, so the program must
// outlive its use here. While another program is current, enterObject leaves the transparency and
// normal map uniforms unset.
void setSceneProgram(ShaderProgram* program) {
    RendererState& s = state();
    s.current = program ? program : &s.lighting;
}

bool uploadSceneObjects(SceneObject* object, TextureManager& textures) {
    if (!state().ready) return false;
    if (!object) return true;
    // An object that several parents share is uploaded once.
    forEachSceneObjectOnce(*object, [&](SceneObject& o) {
        // Objects that already have buffers are skipped, so a repeated call uploads only what is
        // new.
        if (o.hasGeometry() && !o.buffers) upload(o, textures);
    });
    return true;
}

void releaseSceneObjects(const Scene& scene) {
    // Goes through the flat object array rather than the tree, so unlinked objects are covered and
    // shared ones come up once. Textures are not deleted here.
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) {
        SceneObject& o = scene.objects[i];
        if (!o.buffers) continue;
        const ObjectBuffers& b = *o.buffers;
        const GLuint names[] = {b.positions,     b.normals,     b.texcoords,     b.indices,
                                b.lastPositions, b.lastNormals, b.lastTexcoords, b.lastIndices};
        for (GLuint name : names)
            if (name) glDeleteBuffers(1, &name);
        // After the reset a second release does nothing, and a later upload creates the buffers
        // anew.
        o.buffers.reset();
    }
}

bool refreshObjectTextures(SceneObject& object, TextureManager& textures) {
    if (!object.buffers) return false;
    ObjectBuffers& b = *object.buffers;
    const Texture* before[3] = {b.colourTexture, b.lightMap, b.normalMap};
    resolveTextures(object, b, textures);
    // Compares pointers, not pixels: an image counts as taken up only when the manager now returns
    // a different texture, such as a real one in place of a fallback.
    return before[0] != b.colourTexture || before[1] != b.lightMap || before[2] != b.normalMap;
}

// Ambient light and fog go straight into GL state, and ambient only to light 0, the one whose
// ambient term the shader reads. The strengths and the alpha threshold wait in the shared state
// for drawScene. Nothing is stored per scene, so the last call applies to every later draw.
void applySceneSettings(const float ambient[3], float lightIntensity, float specularIntensity,
                        float alphaThreshold, const float fogColour[3], float fogStart, float fogEnd) {
    RendererState& s = state();
    const GLfloat a[4] = {ambient[0], ambient[1], ambient[2], 0.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, a);
    const GLfloat f[4] = {fogColour[0], fogColour[1], fogColour[2], 0.0f};
    glFogfv(GL_FOG_COLOR, f);
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    s.lightIntensity = lightIntensity;
    s.specularIntensity = specularIntensity;
    s.alphaThreshold = alphaThreshold;
}

void drawScene(const Scene& scene, float t, bool keepCamera) {
    SceneObject* root = scene.root();
    if (!root) return;
    RendererState& s = state();
    if (!s.current) s.current = &s.lighting;
    if (!keepCamera) applySceneCamera(scene, t);
    glMatrixMode(GL_MODELVIEW);
    // What applySceneCamera did to the modelview matrix lies outside this push and outlasts the
    // call.
    glPushMatrix();
    // GL transforms a light's position by the modelview matrix current when it is set, so this
    // comes after the camera and before any object's transform.
    applySceneLights(scene, t, s.lightIntensity, s.specularIntensity);

    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    s.current->bind();
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    // Opaque objects come first because blending mixes with the colours already in the frame.
    if (!s.hidden) drawPass(*root, t, ScenePass::Opaque);
    // Set outside the hidden check, so a hidden draw leaves the same blend and alpha functions
    // behind as a shown one.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, s.alphaThreshold);
    if (!s.hidden) {
        drawPass(*root, t, ScenePass::Blended);
    } else {
        // The objects' textures would have turned texturing on in units 0 to 2.
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
            glActiveTexture(unit);
            glEnable(GL_TEXTURE_2D);
        }
    }

    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    s.current->unbind();
    // Clears the bindings of all three units and ends on unit 0, so that later drawing does not
    // pick up the last object's textures.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
}

void drawSceneHidden(const Scene& scene, float t, bool keepCamera) {
    RendererState& s = state();
    // The flag holds for this one call. Camera, lights and the closing state changes still run,
    // and an empty scene returns early with the flag cleared all the same.
    s.hidden = true;
    drawScene(scene, t, keepCamera);
    s.hidden = false;
}

}  // namespace kelm
