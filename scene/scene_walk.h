#pragma once
// How drawing goes through a scene's hierarchy: depth first from an object,
// each object before its children, children in file order, an object under
// every object of its parent's name. Parent names may close a cycle (two
// objects of one name whose parent is that name are each other's child), so a
// walk never enters an object inside itself. Names that many objects share
// multiply the paths without any cycle, so a walk also ends after a number of
// steps; a scene with fewer paths than that is walked whole.
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "scene/scene.h"

namespace kelm {

// Steps of one drawing walk: a million objects drawn (a thousand shared under
// each of a thousand objects of one name), while a file whose names multiply
// the paths without end still costs no more than that per pass.
constexpr std::size_t kSceneWalkSteps = std::size_t(1) << 20;

// Where a walk stands in one object: the next child to look at.
struct SceneWalkLevel {
    SceneObject* object;
    std::size_t next;
};

// Calls enter(object) when the walk reaches an object, which returns whether
// to go on into its children, and leave(object) after them. Every object
// reached costs a step, and so does a child passed over because the walk is
// inside it already; once steps run out, the open objects are left without
// reaching more. stack is the caller's scratch space, so that a walk per frame
// allocates nothing once it has grown. Returns the objects entered.
template <class Enter, class Leave>
std::size_t walkSceneObjects(SceneObject& from, std::vector<SceneWalkLevel>& stack, std::size_t steps, Enter&& enter,
                             Leave&& leave) {
    if (steps == 0) return 0;
    --steps;
    std::size_t entered = 1;
    stack.clear();
    from.onPath = true;
    stack.push_back({&from, enter(from) ? std::size_t(0) : from.children.size()});
    while (!stack.empty()) {
        SceneWalkLevel& level = stack.back();
        SceneObject& o = *level.object;
        if (steps != 0 && level.next < o.children.size()) {
            SceneObject& child = *o.children[level.next++];
            --steps;
            if (child.onPath) continue;
            ++entered;
            child.onPath = true;
            // level is not used past this point: the push may move it.
            stack.push_back({&child, enter(child) ? std::size_t(0) : child.children.size()});
            continue;
        }
        stack.pop_back();
        o.onPath = false;
        leave(o);
    }
    return entered;
}

// Calls visit(object) once for each object under from (from included), in
// the order in which a drawing walk first reaches them.
template <class Visit>
void forEachSceneObjectOnce(SceneObject& from, Visit&& visit) {
    std::unordered_set<const SceneObject*> seen;
    std::vector<SceneWalkLevel> stack;
    walkSceneObjects(
        from, stack, SIZE_MAX,
        [&](SceneObject& o) {
            if (!seen.insert(&o).second) return false;
            visit(o);
            return true;
        },
        [](SceneObject&) {});
}

}  // namespace kelm
