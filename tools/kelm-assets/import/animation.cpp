// Sampling the source's animation: its clock, node transforms, morph weights,
// and the conversion of rotations to the scene file's angles.
#include <algorithm>
#include <cmath>

#include "scene/scene_file.h"
#include "tools/kelm-assets/import/import_parts.h"

namespace kelm::assets::import {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A step that ends this close to the last key counts as reaching it.
constexpr double kStepSlack = 1e-3;

// Assimp leaves the rate at 0 when the source names none; 25 then stands in, which also keeps the
// divisions by it valid.
double ticksPerSecond(const aiAnimation& a) { return a.mTicksPerSecond > 0.0 ? a.mTicksPerSecond : 25.0; }

// A track of one key holds a value, not a time (Assimp gives every channel
// such a key at 0 for what the source leaves unanimated), so it does not
// widen the range.
template <typename Key>
void widen(const Key* keys, unsigned n, double tps, bool& any, double& first, double& last) {
    if (n < 2) return;
    for (unsigned i = 0; i < n; ++i) {
        const double s = keys[i].mTime / tps;
        first = any ? std::min(first, s) : s;
        last = any ? std::max(last, s) : s;
        any = true;
    }
}

// The key pair around tick and the weight of the later one.
template <typename Key>
void bracket(const Key* keys, unsigned n, double tick, unsigned& a, unsigned& b, double& w) {
    // Keys must be in time order. With n = 0 the indices stay 0 and point at nothing, so callers
    // check the count first.
    a = b = 0;
    w = 0.0;
    // Outside the keys the nearest end value holds; nothing is extrapolated.
    if (n == 0 || tick <= keys[0].mTime) return;
    if (tick >= keys[n - 1].mTime) {
        a = b = n - 1;
        return;
    }
    // The tick now lies strictly inside the range, so b is between 1 and n - 1 and a is valid.
    // With keys at 0, 10 and 20, tick 15 gives b = 2, a = 1 and w = 0.5. If two keys share a time,
    // the later one counts from that tick on.
    b = unsigned(std::upper_bound(keys, keys + n, tick, [](double t, const Key& k) { return t < k.mTime; }) - keys);
    a = b - 1;
    const double span = keys[b].mTime - keys[a].mTime;
    w = span > 0.0 ? (tick - keys[a].mTime) / span : 0.0;
}

aiVector3D vectorAt(const aiVectorKey* keys, unsigned n, double tick) {
    unsigned a, b;
    double w;
    bracket(keys, n, tick, a, b, w);
    const float f = float(w);
    return keys[a].mValue * (1.0f - f) + keys[b].mValue * f;
}

aiQuaternion rotationAt(const aiQuatKey* keys, unsigned n, double tick) {
    unsigned a, b;
    double w;
    bracket(keys, n, tick, a, b, w);
    aiQuaternion q;
    // Spherical interpolation, which turns at an even rate between the keys; a component-wise
    // blend like vectorAt's would not.
    aiQuaternion::Interpolate(q, keys[a].mValue, keys[b].mValue, float(w));
    return q.Normalize();
}

// Shifts the angle by whole turns to within 180 degrees of near: 350 near -20 becomes -10.
double wrapNear(double angle, double near) { return angle - 360.0 * std::round((angle - near) / 360.0); }

}  // namespace

void Notes::add(const std::string& kind, const std::string& what, const std::string& example,
               NoteExamples examples) {
    // Notes of one kind share an entry. The latest wording replaces the earlier one, and the count
    // grows even when the example is empty or dropped after the fourth.
    Note& n = notes_[kind];
    n.what = what;
    ++n.count;
    if (!example.empty() && (n.examples.size() < 4 || examples == NoteExamples::Every)) n.examples.push_back(example);
}

std::vector<std::string> Notes::lines() const {
    std::vector<std::string> out;
    for (const auto& [kind, n] : notes_) {
        std::string line = kind + ": " + std::to_string(n.count) + " " + n.what;
        if (!n.examples.empty()) {
            line += " (";
            for (std::size_t i = 0; i < n.examples.size(); ++i) line += (i ? ", " : "") + n.examples[i];
            // The dots show that some occurrences have no example listed: six adds with four
            // examples kept end in ", ...)".
            line += n.count > n.examples.size() ? ", ...)" : ")";
        }
        out.push_back(line);
    }
    return out;
}

// Indexes the tracks by node name and finds the time range they cover. The timeline keeps pointers
// into the scene, so the scene must outlive it.
Timeline readTimeline(const aiScene& scene, Notes& notes) {
    Timeline t;
    bool any = false;
    double first = 0.0, last = 0.0;
    for (unsigned i = 0; i < scene.mNumAnimations; ++i) {
        const aiAnimation& a = *scene.mAnimations[i];
        const double tps = ticksPerSecond(a);
        for (unsigned c = 0; c < a.mNumChannels; ++c) {
            const aiNodeAnim* ch = a.mChannels[c];
            // The first track for a name wins, because emplace does not replace. A refused track
            // is noted and does not widen the range either. The tick rate is stored per track
            // since animations may differ in it.
            if (!t.channels.emplace(ch->mNodeName.C_Str(), Timeline::Channel{ch, tps}).second) {
                notes.add("animations", "node tracks of later animations over nodes that an earlier one animates, left out",
                          "\"" + std::string(ch->mNodeName.C_Str()) + "\"");
                continue;
            }
            widen(ch->mPositionKeys, ch->mNumPositionKeys, tps, any, first, last);
            widen(ch->mRotationKeys, ch->mNumRotationKeys, tps, any, first, last);
            widen(ch->mScalingKeys, ch->mNumScalingKeys, tps, any, first, last);
        }
        for (unsigned c = 0; c < a.mNumMorphMeshChannels; ++c) {
            const aiMeshMorphAnim* m = a.mMorphMeshChannels[c];
            if (!t.morphs.emplace(m->mName.C_Str(), Timeline::Morph{m, tps}).second) {
                notes.add("animations", "node tracks of later animations over nodes that an earlier one animates, left out",
                          "\"" + std::string(m->mName.C_Str()) + "\"");
                continue;
            }
            widen(m->mKeys, m->mNumKeys, tps, any, first, last);
        }
        if (a.mNumMeshChannels)
            notes.add("vertex animation", "mesh-swapping tracks, not carried (morph targets are)");
    }
    if (any) {
        // Keys need not begin at zero: tracks from 2 s to 5 s give start 2 and duration 3. Sample
        // times include this start, while scene frames count from 0.
        t.start = first;
        t.duration = last - first;
    }
    return t;
}

std::vector<Sample> keySamples(const Timeline& t, double fps) {
    std::vector<Sample> out;
    const double steps = t.duration * fps;
    // The slack lets 9.9995 steps count as 10, so rounding in the key times does not cost the last
    // regular step.
    const long whole = long(std::floor(steps + kStepSlack));
    for (long i = 0; i <= whole; ++i)
        out.push_back({t.start + double(i) / fps, float(double(i) * kSceneFramesPerSecond / fps)});
    // A remainder gets its own sample exactly at the end. For 1.05 s at 10 fps the regular samples
    // stop at 1.0 s and this one is added at 1.05 s, so the last gap may be shorter than the rest.
    if (steps - double(whole) > kStepSlack)
        out.push_back({t.start + t.duration, float(t.duration * kSceneFramesPerSecond)});
    return out;
}

std::vector<Sample> evenSamples(const Timeline& t, double fps) {
    std::vector<Sample> out;
    // Rounds up where keySamples adds an odd last step: 1.05 s at 10 fps gives 11 steps. The last
    // time is held at the end of the range, but its frame number keeps the even spacing. A
    // duration of zero still yields one sample.
    const long steps = long(std::ceil(t.duration * fps - kStepSlack));
    for (long i = 0; i <= std::max(steps, 0L); ++i)
        out.push_back({std::min(t.start + double(i) / fps, t.start + t.duration),
                       float(double(i) * kSceneFramesPerSecond / fps)});
    return out;
}

std::vector<Sample> frameSamples(const Timeline& t) { return evenSamples(t, kSceneFramesPerSecond); }

Trs localAt(const aiNode& node, const Timeline& t, double seconds) {
    Trs trs;
    // The node's own transform is the fallback for each part separately, so a track with only
    // rotation keys leaves translation and scaling as they stand in the node.
    node.mTransformation.Decompose(trs.scaling, trs.rotation, trs.translation);
    auto it = t.channels.find(node.mName.C_Str());
    if (it == t.channels.end()) return trs;
    const aiNodeAnim& ch = *it->second.node;
    const double tick = seconds * it->second.ticksPerSecond;
    if (ch.mNumPositionKeys) trs.translation = vectorAt(ch.mPositionKeys, ch.mNumPositionKeys, tick);
    if (ch.mNumRotationKeys) trs.rotation = rotationAt(ch.mRotationKeys, ch.mNumRotationKeys, tick);
    if (ch.mNumScalingKeys) trs.scaling = vectorAt(ch.mScalingKeys, ch.mNumScalingKeys, tick);
    return trs;
}

aiMatrix4x4 matrixOf(const Trs& trs) { return aiMatrix4x4(trs.scaling, trs.rotation, trs.translation); }

// True even for a track without keys, for which weightsAt returns the meshes' own weights.
bool hasMorphChannel(const aiNode& node, const Timeline& t) { return t.morphs.count(node.mName.C_Str()) != 0; }

std::vector<float> weightsAt(const aiNode& node, const aiMesh& mesh, const Timeline& t, double seconds) {
    std::vector<float> w(mesh.mNumAnimMeshes, 0.0f);
    for (unsigned i = 0; i < mesh.mNumAnimMeshes; ++i) w[i] = mesh.mAnimMeshes[i]->mWeight;
    auto it = t.morphs.find(node.mName.C_Str());
    if (it == t.morphs.end() || it->second.morph->mNumKeys == 0) return w;
    const aiMeshMorphAnim& m = *it->second.morph;
    unsigned a, b;
    double f;
    bracket(m.mKeys, m.mNumKeys, seconds * it->second.ticksPerSecond, a, b, f);
    // Once a track has keys, the default weights no longer count: a target that neither key lists
    // goes to 0.
    std::fill(w.begin(), w.end(), 0.0f);
    // Each key adds its share. At f = 0.25 a weight going from 0.2 to 0.8 gives 0.15 + 0.2 = 0.35.
    // When both indices name the same key, f is 0 and the second pass adds nothing.
    for (const auto& [key, share] : {std::pair{&m.mKeys[a], 1.0 - f}, std::pair{&m.mKeys[b], f}})
        for (unsigned i = 0; i < key->mNumValuesAndWeights; ++i)
            if (key->mValues[i] < w.size()) w[key->mValues[i]] += float(share * key->mWeights[i]);
    return w;
}

NodeTable tableOf(const aiNode& root) {
    NodeTable t;
    std::vector<std::pair<const aiNode*, int>> stack = {{&root, -1}};
    while (!stack.empty()) {
        // Copied out, because the pop and the pushes below would leave a reference dangling.
        auto [node, parent] = stack.back();
        stack.pop_back();
        const int index = int(t.nodes.size());
        t.nodes.push_back(node);
        t.parent.push_back(parent);
        // Pushed in reverse so the first child is taken first. Every parent gets its index before
        // its children, which worldAt depends on.
        for (unsigned i = node->mNumChildren; i-- > 0;) stack.push_back({node->mChildren[i], index});
    }
    return t;
}

std::vector<aiMatrix4x4> worldAt(const NodeTable& table, const Timeline& t, double seconds) {
    std::vector<aiMatrix4x4> world(table.nodes.size());
    for (std::size_t i = 0; i < table.nodes.size(); ++i) {
        const aiMatrix4x4 local = matrixOf(localAt(*table.nodes[i], t, seconds));
        // The parent's matrix is already final here, as its index is lower. It stands on the left
        // because Assimp's matrices act on column vectors.
        world[i] = table.parent[i] < 0 ? local : world[std::size_t(table.parent[i])] * local;
    }
    return world;
}

void anglesOf(const aiQuaternion& q, const float* previous, float out[3]) {
    // The matrix in double: near a quarter turn about Y the angles hang on
    // differences that single precision loses.
    const double n = std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    const double w = q.w / n, x = q.x / n, y = q.y / n, z = q.z / n;
    const double m00 = 1 - 2 * (y * y + z * z), m01 = 2 * (x * y - z * w), m02 = 2 * (x * z + y * w);
    const double m10 = 2 * (x * y + z * w), m20 = 2 * (x * z - y * w), m21 = 2 * (y * z + x * w);
    const double m22 = 1 - 2 * (x * x + y * y);
    // R = Rz(c) Ry(a) Rx(b): column 0 is (cos a cos c, cos a sin c, -sin a).
    const double cosA = std::sqrt(m00 * m00 + m10 * m10);
    // cosA is never negative, so a stays within -90..90; larger turns are reached through the
    // second angle set below.
    const double a = std::atan2(-m20, cosA);
    double b, c;
    if (cosA > 1e-9) {
        b = std::atan2(m21, m22);
        c = std::atan2(m10, m00);
    } else {
        // Gimbal lock: only b - c (or b + c) is defined; c takes 0.
        c = 0.0;
        // A negative m20 means a is 90 degrees, where m01 and m02 are the sine and cosine of b -
        // c. Otherwise a is -90 and they are the negated sine and cosine of b + c.
        b = m20 < 0 ? std::atan2(m01, m02) : std::atan2(-m01, -m02);
    }
    const double deg = 180.0 / kPi;
    // Both sets describe the same rotation, in the order Y, X, Z. A turn of 100 degrees about Y
    // comes out as (80, 180, 180) or (100, 360, 360). After a previous (95, 0, 0) the second wraps
    // to (100, 0, 0) and wins, so interpolated angles do not swing through a needless half turn.
    double sets[2][3] = {{a * deg, b * deg, c * deg}, {180.0 - a * deg, b * deg + 180.0, c * deg + 180.0}};
    int best = 0;
    if (previous) {
        double distance[2];
        for (int k = 0; k < 2; ++k) {
            distance[k] = 0.0;
            for (int i = 0; i < 3; ++i) {
                sets[k][i] = wrapNear(sets[k][i], previous[i]);
                distance[k] += std::fabs(sets[k][i] - previous[i]);
            }
        }
        // The margin makes near ties fall to the first set, so rounding noise cannot flip the
        // choice.
        best = distance[1] < distance[0] - 1e-6 ? 1 : 0;
    }
    for (int i = 0; i < 3; ++i) out[i] = float(sets[best][i]);
}

std::string uniqueName(const std::string& wanted, const std::string& fallback,
                       std::unordered_map<std::string, int>& taken) {
    // Room for a ".N" suffix inside the field with its zero byte.
    constexpr std::size_t kRoom = kSceneNameBytes - 1 - 8;
    std::string base = wanted.empty() ? fallback : wanted;
    // Also cuts at an embedded zero byte, where a reader of the fixed-size field would stop, so
    // names differing only after it are still told apart.
    base = base.substr(0, std::min(base.find('\0'), kRoom));
    std::string name = base;
    if (taken.count(name)) {
        // A name enters the map with 1, so "door" repeated gives "door.1" and then "door.2". A
        // suffixed name that is already taken is skipped by the loop.
        int& next = taken[base];  // the next suffix to try for this base
        do name = base + "." + std::to_string(next++);
        while (taken.count(name));
    }
    taken.emplace(name, 1);
    return name;
}

}  // namespace kelm::assets::import
