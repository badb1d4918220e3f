/*
 * Turns each group of a mesh into a batch with three vertex buffers, material colours and
 * textures, and draws batches through OpenGL's client-state arrays. Triangulation, uploads and
 * texture loading happen in buildMeshModel, so a draw only binds and issues one call per batch.
 * Building, drawing and destroying a built model need a current OpenGL context. The buffers belong
 * to the model, but the textures are borrowed from the TextureManager, which must keep them for as
 * long as the model is drawn.
 */
#include "scene/mesh_model.h"

#include <string>

#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/mesh_triangles.h"

namespace kelm {

namespace {

// Leaves the new buffer bound; buildMeshModel unbinds after the last of its three.
GLuint staticBuffer(const void* data, std::size_t bytes) {
    GLuint buffer = 0;
    glGenBuffersARB(1, &buffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    return buffer;
}

// The first material of that name wins, and null means there is none. The pointer leads into
// mesh.materials, so it must not outlive the mesh.
const MeshMaterial* findMaterial(const Mesh& mesh, const std::string& name) {
    for (const MeshMaterial& m : mesh.materials)
        if (m.name == name) return &m;
    return nullptr;
}

Texture* mipmapped(TextureManager& textures, const std::string& name) {
    return textures.getTexture(name, {.mipmaps = true});
}

}  // namespace

// OpenGL ignores buffer name 0 when deleting, so a partly filled batch is fine too; one without
// buffers makes no OpenGL call.
MeshModel::~MeshModel() {
    for (MeshBatch& b : batches) {
        const GLuint buffers[3] = {b.positionBuffer, b.normalBuffer, b.texcoordBuffer};
        if (buffers[0] || buffers[1] || buffers[2]) glDeleteBuffersARB(3, buffers);
    }
}

// Appends to model.batches without clearing, so a second call on the same model adds its groups to
// the first ones.
void buildMeshModel(MeshModel& model, TextureManager& textures, const Mesh& mesh) {
    for (const MeshGroup& group : mesh.groups) {
        MeshTriangles triangles = triangulateGroup(mesh, group);
        MeshBatch batch;
        batch.positions = std::move(triangles.positions);
        batch.texcoords = std::move(triangles.texcoords);
        batch.normals = std::move(triangles.normals);

        const std::size_t corners = batch.positions.size();
        // Texcoords have three components but the buffer takes only the first two, to match the
        // size of 2 in glTexCoordPointer. Corner 3 goes to uv[6] and uv[7].
        std::vector<float> uv(corners * 2);
        for (std::size_t i = 0; i < corners; ++i) {
            uv[2 * i] = batch.texcoords[i][0];
            uv[2 * i + 1] = batch.texcoords[i][1];
        }
        // The byte counts all come from the number of positions, so triangulateGroup must return
        // as many normals and texcoords.
        batch.positionBuffer = staticBuffer(batch.positions.data(), corners * 12);
        batch.normalBuffer = staticBuffer(batch.normals.data(), corners * 12);
        batch.texcoordBuffer = staticBuffer(uv.data(), corners * 8);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

        // The colours are copied with alpha 1, so the mesh may go after the build. A group whose
        // material isn't found skips this block and gets the fallback textures.
        if (const MeshMaterial* m = findMaterial(mesh, group.material)) {
            batch.ambient = {m->ambient[0], m->ambient[1], m->ambient[2], 1.0f};
            batch.diffuse = {m->diffuse[0], m->diffuse[1], m->diffuse[2], 1.0f};
            batch.specular = {m->specular[0], m->specular[1], m->specular[2], 1.0f};
            if (!m->texture.empty()) {
                // The suffix goes after the whole name: rock.jpg has rock.jpg_norm.
                batch.colourTexture = mipmapped(textures, m->texture);
                batch.normalMap = mipmapped(textures, m->texture + "_norm");
                batch.specularMap = mipmapped(textures, m->texture + "_spec");
                batch.occlusionMap = mipmapped(textures, m->texture + "_ao");
            }
        }
        // Filling the gaps here lets drawMeshBatch bind its textures without testing for null.
        if (!batch.colourTexture) batch.colourTexture = textures.whiteTexture();
        if (!batch.normalMap) batch.normalMap = textures.clearTexture();
        if (!batch.specularMap) batch.specularMap = textures.clearTexture();
        if (!batch.occlusionMap) batch.occlusionMap = textures.clearTexture();
        model.batches.push_back(std::move(batch));
    }
}

// An index past the end draws nothing. withoutMaterial leaves material colours and texture
// bindings as the caller set them.
void drawMeshBatch(const MeshModel& model, std::size_t index, bool withoutMaterial) {
    if (index >= model.batches.size()) return;
    const MeshBatch& b = model.batches[index];

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.positionBuffer);
    // With a buffer bound, the null pointer means offset 0 in it. The call records the buffer
    // bound at that moment, so each bind must come before its pointer call.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.texcoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);

    if (!withoutMaterial) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, b.ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, b.diffuse.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, b.specular.data());
        glActiveTextureARB(GL_TEXTURE0_ARB);
        b.colourTexture->bind();
        glActiveTextureARB(GL_TEXTURE1_ARB);
        b.normalMap->bind();
        glActiveTextureARB(GL_TEXTURE2_ARB);
        b.specularMap->bind();
    }

    // Counts corners, not triangles: two triangles are 6.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.positions.size()));

    if (!withoutMaterial) {
        // Undone in reverse order, so that unit 0 is the active one afterwards.
        glActiveTextureARB(GL_TEXTURE2_ARB);
        b.specularMap->unbind();
        glActiveTextureARB(GL_TEXTURE1_ARB);
        b.normalMap->unbind();
        glActiveTextureARB(GL_TEXTURE0_ARB);
        b.colourTexture->unbind();
    }

    // A buffer left bound would make later client-memory pointers count as offsets into it.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void drawMeshModel(const MeshModel& model, bool withoutMaterial) {
    for (std::size_t i = 0; i < model.batches.size(); ++i) drawMeshBatch(model, i, withoutMaterial);
}

}  // namespace kelm
