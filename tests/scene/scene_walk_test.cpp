// Walks of hierarchies whose paths were counted by hand: names that many
// objects share, cycles of names, deep chains, hidden subtrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene/scene_file.h"
#include "scene/scene_walk.h"

namespace kelm {
namespace {

SceneObject node(const std::string& name, const std::string& parent) {
    SceneObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

// A root with `shared` objects named "G" under it and `each` objects named "H"
// under "G": every H is a child of every G.
Scene sharedNames(int shared, int each) {
    SceneContent c;
    c.objects.push_back(node("root", ""));
    for (int i = 0; i < shared; ++i) c.objects.push_back(node("G", "root"));
    for (int j = 0; j < each; ++j) c.objects.push_back(node("H", "G"));
    return linkScene(std::move(c));
}

// Objects that all share one name and have it as their parent name: each is a
// child of every other.
Scene allChildrenOfEachOther(int n) {
    SceneContent c;
    for (int i = 0; i < n; ++i) c.objects.push_back(node("A", "A"));
    return linkScene(std::move(c));
}

// Layers of two objects each, every object a child of both of the layer above.
Scene doublingLayers(int layers) {
    SceneContent c;
    c.objects.push_back(node("L0", ""));
    for (int l = 1; l <= layers; ++l)
        for (int k = 0; k < 2; ++k) c.objects.push_back(node("L" + std::to_string(l), "L" + std::to_string(l - 1)));
    return linkScene(std::move(c));
}

Scene chain(int length) {
    SceneContent c;
    c.objects.push_back(node("0", ""));
    for (int i = 1; i < length; ++i) c.objects.push_back(node(std::to_string(i), std::to_string(i - 1)));
    return linkScene(std::move(c));
}

// Entered objects by name; also checks that enter and leave pair up and that no
// object is ever entered inside itself.
struct Tally {
    std::map<std::string, std::size_t> entered;
    std::vector<const SceneObject*> path;
    std::unordered_set<const SceneObject*> inside;
    std::size_t deepest = 0;
    bool nested = false;
    bool unpaired = false;

    std::size_t walk(const Scene& scene, std::size_t steps) {
        std::vector<SceneWalkLevel> stack;
        return walkSceneObjects(
            *scene.root(), stack, steps,
            [&](SceneObject& o) {
                nested |= !inside.insert(&o).second;
                path.push_back(&o);
                deepest = std::max(deepest, path.size());
                ++entered[o.name];
                return true;
            },
            [&](SceneObject& o) {
                unpaired |= path.empty() || path.back() != &o;
                if (!path.empty()) path.pop_back();
                inside.erase(&o);
            });
    }
};

void expectMarksCleared(const Scene& scene) {
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) EXPECT_FALSE(scene.objects[i].onPath) << i;
}

TEST(SceneWalk, AcyclicScenesAreWalkedWholeUpToAMillionObjects) {
    struct Row {
        const char* label;
        Scene scene;
        std::size_t entered;  // paths from the root, by hand
        std::size_t deepest;
    };
    const Row rows[] = {
        {"40 G under the root, 40 H under every G", sharedNames(40, 40), 1 + 40 + 40 * 40, 3},
        {"1000 G, 1000 H under every G", sharedNames(1000, 1000), 1 + 1000 + 1000 * 1000, 3},
        // 1 + 2 + 4 + ... + 2^19 = 2^20 - 1 paths.
        {"19 doubling layers", doublingLayers(19), (std::size_t(1) << 20) - 1, 20},
        {"a chain 100000 deep", chain(100000), 100000, 100000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Tally tally;
        EXPECT_EQ(tally.walk(row.scene, kSceneWalkSteps), row.entered);
        EXPECT_EQ(tally.deepest, row.deepest);
        EXPECT_TRUE(tally.path.empty());
        EXPECT_FALSE(tally.unpaired);
        EXPECT_FALSE(tally.nested);
        expectMarksCleared(row.scene);
    }
    Tally grid;
    grid.walk(sharedNames(40, 40), kSceneWalkSteps);
    EXPECT_EQ(grid.entered["G"], 40u);
    EXPECT_EQ(grid.entered["H"], 1600u);
}

TEST(SceneWalk, StepsEndAWalkWhosePathsMultiply) {
    // 20 doubling layers hold 2^21 - 1 paths without a cycle: cut at the steps.
    Tally doubling;
    EXPECT_EQ(doubling.walk(doublingLayers(20), kSceneWalkSteps), kSceneWalkSteps);
    EXPECT_FALSE(doubling.unpaired);
    EXPECT_TRUE(doubling.path.empty());

    // Three layers: 1 + 2 + 4 + 8 = 15 paths, so 15 steps walk them all.
    const Scene small = doublingLayers(3);
    for (std::size_t steps : {15u, 14u, 1u, 0u}) {
        SCOPED_TRACE(steps);
        Tally t;
        EXPECT_EQ(t.walk(small, steps), steps);
        EXPECT_FALSE(t.unpaired);
        EXPECT_TRUE(t.path.empty());
        expectMarksCleared(small);
    }
}

TEST(SceneWalk, AChildPassedOverCostsAStepAsAnEnteredOneDoes) {
    // Three objects, each the child of the other two. From the first the walk
    // looks at, one step each: A0 (entered), A1 (entered), A0 (passed, on the
    // path), A2 (entered), A0 (passed), A1 (passed); back in A0: A2 (entered),
    // A0 (passed), A1 (entered), A0 (passed), A2 (passed). Eleven steps, five
    // objects entered; after k steps, the entered ones among the first k.
    const Scene scene = allChildrenOfEachOther(3);
    const std::size_t enteredAfter[] = {0, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5};
    for (std::size_t steps = 0; steps < std::size(enteredAfter); ++steps) {
        SCOPED_TRACE(steps);
        Tally t;
        EXPECT_EQ(t.walk(scene, steps), enteredAfter[steps]);
        EXPECT_FALSE(t.unpaired);
        EXPECT_TRUE(t.path.empty());
        expectMarksCleared(scene);
    }
    // Five of them: 1 + 4 + 4·3 + 4·3·2 + 4·3·2·1 = 65 paths, and each object
    // entered looks at its 4 children: 1 + 65·4 = 261 steps walk them all.
    const Scene five = allChildrenOfEachOther(5);
    for (std::size_t steps : {261u, 260u}) {
        Tally whole;
        EXPECT_EQ(whole.walk(five, steps), 65u) << steps << " steps (the last is a pass)";
    }
    Tally cut;
    EXPECT_LT(cut.walk(five, 65), 65u) << "65 steps enter 65 objects only if passing costs nothing";
}

TEST(SceneWalk, ObjectsThatAreAllChildrenOfEachOtherEndWithinTheSteps) {
    // 13 objects have 12! simple paths from the first: far more than the steps.
    const Scene scene = allChildrenOfEachOther(13);
    Tally tally;
    const std::size_t entered = tally.walk(scene, kSceneWalkSteps);
    EXPECT_GT(entered, 0u);
    EXPECT_LE(entered, kSceneWalkSteps);
    EXPECT_EQ(tally.deepest, 13u);  // the first path goes through all of them
    EXPECT_FALSE(tally.nested);
    EXPECT_FALSE(tally.unpaired);
    EXPECT_TRUE(tally.path.empty());
    expectMarksCleared(scene);

    // Two of them: each the other's child, each entered once.
    Tally two;
    EXPECT_EQ(two.walk(allChildrenOfEachOther(2), kSceneWalkSteps), 2u);
}

TEST(SceneWalk, AHiddenObjectKeepsTheWalkOutOfItsChildren) {
    SceneContent c;
    c.objects = {node("root", ""), node("hidden", "root"), node("under hidden", "hidden"), node("shown", "root"),
                 node("under shown", "shown")};
    const Scene scene = linkScene(std::move(c));
    std::vector<std::string> order;
    std::vector<SceneWalkLevel> stack;
    const std::size_t entered = walkSceneObjects(
        *scene.root(), stack, kSceneWalkSteps,
        [&](SceneObject& o) {
            order.push_back(o.name);
            return o.name != "hidden";
        },
        [&](SceneObject& o) { order.push_back("/" + o.name); });
    EXPECT_EQ(entered, 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "hidden", "/hidden", "shown", "under shown", "/under shown",
                                               "/shown", "/root"}));
}

TEST(SceneWalk, EachObjectOnceInTheOrderDrawingFirstMeetsIt) {
    struct Row {
        const char* label;
        Scene scene;
        std::vector<std::size_t> order;  // object indices
    };
    std::vector<std::size_t> grid{0, 1};
    for (std::size_t j = 0; j < 40; ++j) grid.push_back(41 + j);  // the H under the first G
    for (std::size_t i = 2; i <= 40; ++i) grid.push_back(i);
    std::vector<std::size_t> clique;
    for (std::size_t i = 0; i < 13; ++i) clique.push_back(i);
    SceneContent apart;
    apart.objects = {node("root", ""), node("elsewhere", "nothing"), node("child", "root")};
    const Row rows[] = {
        {"40 G, 40 H under every G", sharedNames(40, 40), grid},
        {"13 objects, all children of each other", allChildrenOfEachOther(13), clique},
        {"an object under no object of the tree", linkScene(std::move(apart)), {0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::size_t> order;
        forEachSceneObjectOnce(*row.scene.root(), [&](SceneObject& o) { order.push_back(&o - row.scene.objects); });
        EXPECT_EQ(order, row.order);
        expectMarksCleared(row.scene);
    }
}

}  // namespace
}  // namespace kelm
