/*
 * Answers the editor's questions from OpenGL, the platform functions and standard error. The host
 * keeps no values of its own, so each call asks again, and all callers share one object, made on
 * first use.
 */
#include "editor/editor_host.h"

#include <GL/glew.h>

#include <cstdio>

#include "platform/key_state.h"
#include "platform/message_queue.h"

namespace kelm {

namespace {

class GlEditorHost : public EditorHost {
public:
    bool graphics() const override { return true; }
    EditorViewport viewport() override {
        GLint v[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, v);
        // A zero size would divide the mouse position by zero.
        return EditorViewport{v[0], v[1], v[2] > 0 ? v[2] : 1, v[3] > 0 ? v[3] : 1};
    }
    // Without kelm:: the name would find this method itself and recurse without end; the two clock
    // methods below need it too.
    short asyncKeyState(int virtualKey) override { return kelm::asyncKeyState(virtualKey); }
    UtcTime utcTime() override { return utcNow(); }
    std::uint32_t tickCount() override { return kelm::tickCount(); }
    std::uint32_t messageTime() override { return kelm::messageTime(); }
    void tell(const std::string& line) override {
        // fputs adds no newline, so the line has to bring its own.
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
};

}  // namespace

EditorHost& glEditorHost() {
    static GlEditorHost host;
    return host;
}

}  // namespace kelm
