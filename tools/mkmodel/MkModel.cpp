// mkmodel: writes the binary parts of the sample models (skeletons, meshes,
// animations) and the images they name (sprite frames, skin textures) under
// an asset folder. The .mdl, .tag and .skn text files are written by hand.
//
//   mkmodel OUT          writes the files under OUT
//   mkmodel --check DIR  compares what it would write with the files in DIR
//
// With --fixture (before the folder) it writes the test fixture's rig instead:
// a two-bone stick whose animations have the frame counts the entity tests
// count on (tests/fixtures/shared/Assets); with --scene, the props of the
// graphics tests' scene (tests/fixtures/graphics/scene/Assets).
//
// Output is deterministic to the byte on every machine: the only maths are
// IEEE additions, multiplications, divisions and square roots (sine and
// cosine come from our own series), in double precision, rounded to float.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/FilePaths.h"
#include "engine/resources/ModelFileWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// sin by its Taylor series after reduction to [-pi, pi]: the same bits
// everywhere, unlike the C library's.
double detSin(double x) {
    const double twoPi = 2.0 * kPi;
    double turns = x / twoPi;
    double whole = double(int64_t(turns >= 0 ? turns + 0.5 : turns - 0.5));
    x -= whole * twoPi;
    double term = x, sum = x;
    for (int n = 1; n < 14; ++n) {
        term *= -x * x / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
double detCos(double x) { return detSin(x + kPi / 2.0); }
double radians(double degrees) { return degrees * kPi / 180.0; }

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Rotations as they act on vectors ("active"); the files hold their
// conjugates, which the engine turns through transposed matrices.
struct Q {
    double x = 0, y = 0, z = 0, w = 1;
};
Q mul(Q a, Q b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q conj(Q q) { return {-q.x, -q.y, -q.z, q.w}; }
Q axisAngle(V3 axis, double degrees) {
    double h = radians(degrees) / 2.0;
    double s = detSin(h);
    return {axis.x * s, axis.y * s, axis.z * s, detCos(h)};
}
V3 rotate(Q q, V3 v) {
    Q p{v.x, v.y, v.z, 0};
    Q r = mul(mul(q, p), conj(q));
    return {r.x, r.y, r.z};
}
const V3 kAxisX{1, 0, 0}, kAxisY{0, 1, 0}, kAxisZ{0, 0, 1};

// A bone of a rig with the box that stands for its flesh, in bone space.
struct RigBone {
    std::string name;
    int32_t parent;
    V3 offset;     // rest translation from the parent
    V3 boxCenter;  // the box around the bone
    V3 boxHalf;
    bool head;  // on the head surface
};

struct Pose {
    std::vector<Q> rotation;  // active, relative to the parent
    std::vector<V3> translation;
};

struct Rig {
    std::string name;
    std::vector<RigBone> bones;
    Pose rest() const {
        Pose p;
        p.rotation.assign(bones.size(), Q());
        for (const RigBone& b : bones) p.translation.push_back(b.offset);
        return p;
    }
    int32_t find(const std::string& name) const {
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name) return int32_t(i);
        return -1;
    }
};

Rig bipedRig() {
    Rig r;
    r.name = "biped";
    r.bones = {
        {"pelvis", -1, {0, 0, 32}, {0, 0, 0}, {4, 6, 3}, false},
        {"spine", 0, {0, 0, 4}, {0, 0, 10}, {4, 7, 10}, false},
        {"head", 1, {0, 0, 22}, {0, 0, 5}, {4, 4, 5}, true},
        {"Left Arm", 1, {0, 9, 20}, {0, 0, -6}, {2, 2, 7}, false},
        {"Left Hand", 3, {0, 0, -13}, {0, 0, -2}, {2, 2, 2}, false},
        {"Right Arm", 1, {0, -9, 20}, {0, 0, -6}, {2, 2, 7}, false},
        {"Right Hand", 5, {0, 0, -13}, {0, 0, -2}, {2, 2, 2}, false},
        {"Left Leg", 0, {0, 4, -2}, {0, 0, -7.5}, {2.5, 2.5, 7.5}, false},
        {"Left Foot", 7, {0, 0, -15}, {2, 0, -13}, {4, 2, 2}, false},
        {"Right Leg", 0, {0, -4, -2}, {0, 0, -7.5}, {2.5, 2.5, 7.5}, false},
        {"Right Foot", 9, {0, 0, -15}, {2, 0, -13}, {4, 2, 2}, false},
    };
    return r;
}

Rig houndRig() {
    Rig r;
    r.name = "hound";
    r.bones = {
        {"body", -1, {0, 0, 20}, {0, 0, 0}, {14, 6, 6}, false},
        {"neck", 0, {14, 0, 4}, {3, 0, 3}, {3, 3, 4}, false},
        {"head", 1, {5, 0, 6}, {4, 0, 0}, {5, 3.5, 3.5}, true},
        {"tail", 0, {-14, 0, 3}, {-5, 0, 0}, {5, 1, 1}, false},
        {"Front Left Leg", 0, {11, 5, -4}, {0, 0, -8}, {2, 2, 8}, false},
        {"Front Right Leg", 0, {11, -5, -4}, {0, 0, -8}, {2, 2, 8}, false},
        {"Back Left Leg", 0, {-11, 5, -4}, {0, 0, -8}, {2, 2, 8}, false},
        {"Back Right Leg", 0, {-11, -5, -4}, {0, 0, -8}, {2, 2, 8}, false},
    };
    return r;
}

Rig mothRig() {
    Rig r;
    r.name = "moth";
    r.bones = {
        {"body", -1, {0, 0, 40}, {0, 0, 0}, {6, 3, 3}, false},
        {"head", 0, {7, 0, 1}, {2, 0, 0}, {2, 2.5, 2.5}, true},
        {"Left Wing", 0, {0, 3, 1}, {0, 8, 0}, {4, 8, 0.5}, false},
        {"Right Wing", 0, {0, -3, 1}, {0, -8, 0}, {4, 8, 0.5}, false},
    };
    return r;
}

// Model space transforms of every bone: a child turns with its parent.
void modelSpace(const Rig& rig, const Pose& pose, std::vector<Q>& rotation, std::vector<V3>& position) {
    rotation.assign(rig.bones.size(), Q());
    position.assign(rig.bones.size(), V3());
    for (size_t i = 0; i < rig.bones.size(); ++i) {
        int32_t parent = rig.bones[i].parent;  // parents come first in our rigs
        if (parent < 0) {
            rotation[i] = pose.rotation[i];
            position[i] = pose.translation[i];
        } else {
            rotation[i] = mul(rotation[size_t(parent)], pose.rotation[i]);
            position[i] = position[size_t(parent)] + rotate(rotation[size_t(parent)], pose.translation[i]);
        }
    }
}

V3 corner(const RigBone& bone, int32_t k, double bulk, double headScale) {
    double s = bone.head ? headScale : bulk;
    V3 half{bone.boxHalf.x * s, bone.boxHalf.y * s, bone.boxHalf.z * (bone.head ? headScale : 1.0)};
    return {bone.boxCenter.x + (k & 1 ? half.x : -half.x), bone.boxCenter.y + (k & 2 ? half.y : -half.y),
            bone.boxCenter.z + (k & 4 ? half.z : -half.z)};
}

float q16(double v) {
    // Whole 1/65536 steps keep the files small to compare and plain to read back.
    double scaled = v * 65536.0;
    double rounded = double(int64_t(scaled >= 0 ? scaled + 0.5 : scaled - 0.5));
    return float(rounded / 65536.0);
}

FrameBounds boundsOf(const Rig& rig, const Pose& pose) {
    std::vector<Q> rotation;
    std::vector<V3> position;
    modelSpace(rig, pose, rotation, position);
    V3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    std::vector<V3> points;
    for (size_t b = 0; b < rig.bones.size(); ++b) {
        for (int32_t k = 0; k < 8; ++k) {
            // The bulkiest model of the rig sets the bounds.
            V3 p = position[b] + rotate(rotation[b], corner(rig.bones[b], k, 1.3, 1.3));
            points.push_back(p);
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    V3 center = (low + high) * 0.5;
    double radius2 = 0;
    for (const V3& p : points) {
        V3 d = p - center;
        radius2 = std::max(radius2, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    FrameBounds out;
    out.low[0] = q16(low.x), out.low[1] = q16(low.y), out.low[2] = q16(low.z);
    out.high[0] = q16(high.x), out.high[1] = q16(high.y), out.high[2] = q16(high.z);
    out.radius = q16(std::sqrt(radius2));
    return out;
}

// One animation: a pose per frame and the forward step per frame.
struct Clip {
    explicit Clip(std::string name) : file(std::move(name)) {}
    std::string file;
    int32_t version = 2;
    std::vector<Pose> frames;
    double step = 0.0;
};

std::string writeClip(const Rig& rig, const Clip& clip) {
    AnimationFileData data;
    data.version = clip.version;
    data.frameCount = int32_t(clip.frames.size());
    data.boneCount = int32_t(rig.bones.size());
    for (const Pose& pose : clip.frames) {
        for (size_t b = 0; b < rig.bones.size(); ++b) {
            BonePose out;
            Q stored = conj(pose.rotation[b]);
            out.rotation[0] = q16(stored.x), out.rotation[1] = q16(stored.y);
            out.rotation[2] = q16(stored.z), out.rotation[3] = q16(stored.w);
            out.translation[0] = q16(pose.translation[b].x);
            out.translation[1] = q16(pose.translation[b].y);
            out.translation[2] = q16(pose.translation[b].z);
            data.poses.push_back(out);
        }
        data.rootMotion.insert(data.rootMotion.end(), {q16(clip.step), 0.0f, 0.0f});
        data.bounds.push_back(boundsOf(rig, pose));
    }
    return writeAnimationFile(data);
}

// Phase of frame f in a loop of n frames, in radians.
double phase(int32_t f, int32_t n) { return 2.0 * kPi * double(f) / double(n); }

void turn(Pose& pose, const Rig& rig, const char* bone, V3 axis, double degrees) {
    int32_t i = rig.find(bone);
    if (i >= 0) pose.rotation[size_t(i)] = mul(pose.rotation[size_t(i)], axisAngle(axis, degrees));
}

std::vector<Clip> bipedClips(const Rig& rig) {
    std::vector<Clip> clips;
    Clip idle{"idle.mda"};
    for (int32_t f = 0; f < 20; ++f) {
        Pose p = rig.rest();
        double s = detSin(phase(f, 20));
        turn(p, rig, "spine", kAxisY, 3.0 * s);
        turn(p, rig, "Left Arm", kAxisX, 4.0 * s);
        turn(p, rig, "Right Arm", kAxisX, -4.0 * s);
        idle.frames.push_back(p);
    }
    clips.push_back(idle);
    Clip walk{"walk.mda"};
    walk.step = 5.0;
    for (int32_t f = 0; f < 16; ++f) {
        Pose p = rig.rest();
        double s = detSin(phase(f, 16));
        turn(p, rig, "Left Leg", kAxisY, -30.0 * s);
        turn(p, rig, "Right Leg", kAxisY, 30.0 * s);
        turn(p, rig, "Left Arm", kAxisY, 20.0 * s);
        turn(p, rig, "Right Arm", kAxisY, -20.0 * s);
        p.translation[0].z += 1.0 * (s < 0 ? -s : s);
        walk.frames.push_back(p);
    }
    clips.push_back(walk);
    // Wind up to frame 6, strike at 7 and 8, recover.
    const double swing[12] = {0, -30, -60, -90, -110, -120, -120, -20, 30, 20, 10, 0};
    Clip attack{"attack.mda"};
    for (int32_t f = 0; f < 12; ++f) {
        Pose p = rig.rest();
        turn(p, rig, "Right Arm", kAxisY, swing[f]);
        turn(p, rig, "spine", kAxisZ, swing[f] / 8.0);
        attack.frames.push_back(p);
    }
    clips.push_back(attack);
    const double raise[12] = {0, -25, -50, -80, -110, -140, -150, -150, -110, -70, -30, 0};
    Clip cast{"cast.mda"};
    for (int32_t f = 0; f < 12; ++f) {
        Pose p = rig.rest();
        turn(p, rig, "Left Arm", kAxisY, raise[f]);
        turn(p, rig, "Right Arm", kAxisY, raise[f]);
        cast.frames.push_back(p);
    }
    clips.push_back(cast);
    Clip dying{"dying.mda"};
    Pose last;
    for (int32_t f = 0; f < 15; ++f) {
        Pose p = rig.rest();
        double t = double(f) / 14.0;
        turn(p, rig, "pelvis", kAxisY, -90.0 * t);
        turn(p, rig, "head", kAxisY, 20.0 * t);
        turn(p, rig, "Left Arm", kAxisX, -40.0 * t);
        turn(p, rig, "Right Arm", kAxisX, 40.0 * t);
        p.translation[0].z = 32.0 - 26.0 * t * t;
        dying.frames.push_back(p);
        last = p;
    }
    clips.push_back(dying);
    // Lying still; an old-style file without bounds.
    Clip dead{"dead.mda"};
    dead.version = 1;
    dead.frames.push_back(last);
    clips.push_back(dead);
    return clips;
}

std::vector<Clip> houndClips(const Rig& rig) {
    std::vector<Clip> clips;
    Clip idle{"idle.mda"};
    for (int32_t f = 0; f < 20; ++f) {
        Pose p = rig.rest();
        double s = detSin(phase(f, 20));
        turn(p, rig, "tail", kAxisZ, 25.0 * s);
        turn(p, rig, "neck", kAxisY, 4.0 * s);
        idle.frames.push_back(p);
    }
    clips.push_back(idle);
    Clip walk{"walk.mda"};
    walk.step = 7.0;
    for (int32_t f = 0; f < 12; ++f) {
        Pose p = rig.rest();
        double s = detSin(phase(f, 12));
        turn(p, rig, "Front Left Leg", kAxisY, -25.0 * s);
        turn(p, rig, "Back Right Leg", kAxisY, -25.0 * s);
        turn(p, rig, "Front Right Leg", kAxisY, 25.0 * s);
        turn(p, rig, "Back Left Leg", kAxisY, 25.0 * s);
        turn(p, rig, "tail", kAxisZ, 10.0 * s);
        walk.frames.push_back(p);
    }
    clips.push_back(walk);
    const double lunge[10] = {0, 10, 20, 25, -30, -35, -20, -10, -5, 0};
    Clip attack{"attack.mda"};
    for (int32_t f = 0; f < 10; ++f) {
        Pose p = rig.rest();
        turn(p, rig, "neck", kAxisY, lunge[f]);
        p.translation[0].x += lunge[f] < 0 ? 3.0 : 0.0;
        attack.frames.push_back(p);
    }
    clips.push_back(attack);
    // A leap of 16 frames: a crouch, the flight from frame 4 to frame 12
    // (the model's markers), and the landing.
    Clip jump{"jump.mda"};
    for (int32_t f = 0; f < 16; ++f) {
        Pose p = rig.rest();
        const double flight = f >= 4 && f <= 12 ? detSin(phase(f - 4, 16)) : 0.0;
        const double crouch = f < 4 ? double(f) / 4.0 : f > 12 ? double(16 - f) / 4.0 : 0.0;
        p.translation[0].z += 18.0 * flight - 5.0 * crouch;
        turn(p, rig, "Front Left Leg", kAxisY, -40.0 * flight);
        turn(p, rig, "Front Right Leg", kAxisY, -40.0 * flight);
        turn(p, rig, "Back Left Leg", kAxisY, 35.0 * flight);
        turn(p, rig, "Back Right Leg", kAxisY, 35.0 * flight);
        turn(p, rig, "tail", kAxisZ, 15.0 * flight);
        jump.frames.push_back(p);
    }
    clips.push_back(jump);
    Clip dying{"dying.mda"};
    Pose last;
    for (int32_t f = 0; f < 12; ++f) {
        Pose p = rig.rest();
        double t = double(f) / 11.0;
        turn(p, rig, "body", kAxisX, 90.0 * t);
        p.translation[0].z = 20.0 - 13.0 * t;
        dying.frames.push_back(p);
        last = p;
    }
    clips.push_back(dying);
    Clip dead{"dead.mda"};
    dead.frames.push_back(last);
    clips.push_back(dead);
    return clips;
}

std::vector<Clip> mothClips(const Rig& rig) {
    std::vector<Clip> clips;
    auto flap = [&](Pose& p, double s, double amount) {
        turn(p, rig, "Left Wing", kAxisX, amount * s);
        turn(p, rig, "Right Wing", kAxisX, -amount * s);
    };
    Clip idle{"idle.mda"};
    for (int32_t f = 0; f < 8; ++f) {
        Pose p = rig.rest();
        double s = detSin(phase(f, 8));
        flap(p, s, 40.0);
        p.translation[0].z += 2.0 * s;
        idle.frames.push_back(p);
    }
    clips.push_back(idle);
    Clip walk{"walk.mda"};
    walk.step = 4.0;
    for (int32_t f = 0; f < 6; ++f) {
        Pose p = rig.rest();
        flap(p, detSin(phase(f, 6)), 50.0);
        walk.frames.push_back(p);
    }
    clips.push_back(walk);
    Clip attack{"attack.mda"};
    for (int32_t f = 0; f < 8; ++f) {
        Pose p = rig.rest();
        double t = detSin(phase(f, 16));
        turn(p, rig, "body", kAxisY, 30.0 * t);
        p.translation[0].z -= 10.0 * t;
        flap(p, detSin(phase(f, 4)), 30.0);
        attack.frames.push_back(p);
    }
    clips.push_back(attack);
    Clip dying{"dying.mda"};
    Pose last;
    for (int32_t f = 0; f < 10; ++f) {
        Pose p = rig.rest();
        double t = double(f) / 9.0;
        turn(p, rig, "body", kAxisX, 180.0 * t);
        p.translation[0].z = 40.0 - 37.0 * t * t;
        flap(p, 1.0, 60.0 * t);
        dying.frames.push_back(p);
        last = p;
    }
    clips.push_back(dying);
    Clip dead{"dead.mda"};
    dead.frames.push_back(last);
    clips.push_back(dead);
    return clips;
}

// A mesh of one box per bone, each corner weighted wholly to its bone:
// surface 0 the body, surface 1 the head.
// extraSurfaces: copies of the body after the head, as surfaces 2, 3, ...
// that a model may hide and show.
std::string meshFor(const Rig& rig, int32_t version, double bulk, double headScale, int32_t extraSurfaces = 0) {
    MeshFileData mesh;
    mesh.version = version;
    MeshFileSurface body, head;
    body.number = 0;
    head.number = 1;
    static const int32_t kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (size_t b = 0; b < rig.bones.size(); ++b) {
        const RigBone& bone = rig.bones[b];
        MeshFileSurface& surface = bone.head ? head : body;
        const int32_t base = int32_t(surface.vertices.size());
        for (int32_t k = 0; k < 8; ++k) {
            V3 c = corner(bone, k, bulk, headScale);
            V3 n = c - bone.boxCenter;
            double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            MeshVertex v;
            v.u = float(k & 1), v.v = float((k >> 1) & 1);
            v.normal[0] = q16(n.x / length), v.normal[1] = q16(n.y / length), v.normal[2] = q16(n.z / length);
            v.weightCount = 1;
            v.firstWeight = int32_t(mesh.weights.size());
            surface.vertices.push_back(v);
            MeshWeight w;
            w.bone = int32_t(b);
            w.position[0] = q16(c.x), w.position[1] = q16(c.y), w.position[2] = q16(c.z);
            w.bias = 1.0f;
            mesh.weights.push_back(w);
            // At lower detail a box folds into its first corner, and a box's
            // first corner into the box before it.
            surface.collapseMap.push_back(k > 0 ? base : (base >= 8 ? base - 8 : 0));
        }
        for (const auto& face : kFaces) surface.triangles.push_back({{base + face[0], base + face[1], base + face[2]}});
    }
    mesh.surfaces = {body, head};
    for (int32_t i = 0; i < extraSurfaces; ++i) {
        mesh.surfaces.push_back(body);
        mesh.surfaces.back().number = 2 + i;
    }
    return writeMeshFile(mesh);
}

// Props stand still: one bone, one pose.
Rig propRig() {
    Rig r;
    r.name = "prop";
    r.bones = {{"root", -1, {0, 0, 0}, {0, 0, 32}, {32, 32, 32}, false}};
    return r;
}

struct PropBox {
    V3 center;
    V3 half;
};

// A prop's mesh: its boxes on the one bone, a single surface.
std::string propMesh(const std::vector<PropBox>& boxes) {
    MeshFileData mesh;
    MeshFileSurface body;
    static const int32_t kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const PropBox& box : boxes) {
        const int32_t base = int32_t(body.vertices.size());
        for (int32_t k = 0; k < 8; ++k) {
            V3 c{box.center.x + (k & 1 ? box.half.x : -box.half.x), box.center.y + (k & 2 ? box.half.y : -box.half.y),
                 box.center.z + (k & 4 ? box.half.z : -box.half.z)};
            V3 n = c - box.center;
            double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            MeshVertex v;
            v.u = float(k & 1), v.v = float((k >> 1) & 1);
            v.normal[0] = q16(n.x / length), v.normal[1] = q16(n.y / length), v.normal[2] = q16(n.z / length);
            v.weightCount = 1;
            v.firstWeight = int32_t(mesh.weights.size());
            body.vertices.push_back(v);
            MeshWeight w;
            w.bone = 0;
            w.position[0] = q16(c.x), w.position[1] = q16(c.y), w.position[2] = q16(c.z);
            w.bias = 1.0f;
            mesh.weights.push_back(w);
        }
        for (const auto& face : kFaces) body.triangles.push_back({{base + face[0], base + face[1], base + face[2]}});
    }
    mesh.surfaces = {body};
    return writeMeshFile(mesh);
}

// Uncompressed 32-bit TGA, no image ID, origin at the lower left.
std::string tga(int32_t width, int32_t height, const std::vector<uint8_t>& bgra) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xff), out[13] = char(width >> 8);
    out[14] = char(height & 0xff), out[15] = char(height >> 8);
    out[16] = 32;
    out[17] = 8;  // alpha bits
    out.append(reinterpret_cast<const char*>(bgra.data()), bgra.size());
    return out;
}

// A glowing wisp: a disc whose size pulses with the frame, tinted by direction.
std::string wispFrame(int32_t frame, int32_t direction) {
    const int32_t n = 16;
    std::vector<uint8_t> pixels;
    const int32_t radius2 = (4 + frame) * (4 + frame);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            int32_t dx = 2 * x - n + 1, dy = 2 * y - n + 1;
            int32_t d2 = (dx * dx + dy * dy) / 4;
            int32_t alpha = d2 >= radius2 ? 0 : 255 - 255 * d2 / radius2;
            pixels.push_back(uint8_t(255 - direction * 16));  // blue
            pixels.push_back(uint8_t(200 + direction * 6));   // green
            pixels.push_back(uint8_t(120 + frame * 30));      // red
            pixels.push_back(uint8_t(alpha));
        }
    }
    return tga(n, n, pixels);
}

// An 8 x 8 checker in two shades of the model's colour.
std::string skinTexture(uint32_t rgb) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            int32_t shade = (x + y) % 2 ? 100 : 80;
            pixels.push_back(uint8_t((rgb & 0xff) * shade / 100));
            pixels.push_back(uint8_t(((rgb >> 8) & 0xff) * shade / 100));
            pixels.push_back(uint8_t(((rgb >> 16) & 0xff) * shade / 100));
            pixels.push_back(255);
        }
    }
    return tga(8, 8, pixels);
}

struct ModelMesh {
    const char* name;
    int32_t version;
    double bulk;
    double headScale;
    uint32_t colour;
};

// Every file, by path under the asset folder.
// The props that area files place on tiles: walls, stones, reeds, and the
// objects the spawn system turns into doors, torches, chests and gates; with
// names, only those.
void addProps(std::map<std::string, std::string>& files, const std::vector<std::string>& only = {}) {
    Rig prop = propRig();
    files["Models/Rigs/Prop/prop.mds"] = writeSkeletonFile({{-1, "root"}});
    Clip still{"idle.mda"};
    still.frames.push_back(prop.rest());
    files["Models/Rigs/Prop/idle.mda"] = writeClip(prop, still);
    // The clips of chests, doors and torches: a chest stands closed, tips
    // back as it opens, stays open and a door tips back again as it closes;
    // smashed it shakes and lies tilted; an unlit torch stands still.
    auto tilted = [&](const char* file, int32_t frames, V3 axis, double from, double to) {
        Clip clip{file};
        for (int32_t f = 0; f < frames; ++f) {
            Pose p = prop.rest();
            const double t = frames > 1 ? double(f) / double(frames - 1) : 1.0;
            turn(p, prop, "root", axis, from + (to - from) * t);
            clip.frames.push_back(p);
        }
        if (only.empty()) files[std::string("Models/Rigs/Prop/") + file] = writeClip(prop, clip);
    };
    tilted("closed.mda", 1, kAxisY, 0.0, 0.0);
    tilted("opening.mda", 8, kAxisY, 0.0, -12.0);
    tilted("open.mda", 1, kAxisY, -12.0, -12.0);
    tilted("closing.mda", 8, kAxisY, -12.0, 0.0);
    tilted("break.mda", 6, kAxisZ, 0.0, 20.0);
    tilted("broken.mda", 1, kAxisX, 25.0, 25.0);
    tilted("off.mda", 1, kAxisZ, 0.0, 0.0);
    struct Prop {
        const char* name;
        std::vector<PropBox> boxes;
        uint32_t colour;
    };
    static const std::vector<Prop> kProps = {
        {"wall", {{{0, 0, 28}, {15, 46, 28}}}, 0x8a8478},
        {"pillar", {{{0, 0, 44}, {9, 9, 44}}}, 0x9a968c},
        {"reedScreen", {{{0, 0, 26}, {30, 5, 26}}}, 0x9aa04a},
        {"door", {{{0, 0, 40}, {4, 26, 40}}}, 0x6a4a2a},
        // A vault's door: banded iron in a heavy frame.
        {"doorVault", {{{0, 0, 44}, {6, 30, 44}}, {{2, 0, 30}, {5, 28, 3}}, {{2, 0, 60}, {5, 28, 3}}}, 0x4a4e56},
        // A lever on a low block: its handle tips over when it is pulled.
        {"lever", {{{0, 0, 5}, {6, 6, 5}}, {{0, 0, 18}, {1, 1, 9}}, {{0, 0, 28}, {2, 2, 2}}}, 0x6a5a4a},
        {"torch", {{{0, 0, 24}, {2, 2, 24}}, {{0, 0, 52}, {5, 5, 4}}}, 0xd89a3a},
        // An old lamp on a post: a brass box under a little roof.
        {"lantern", {{{0, 0, 20}, {2, 2, 20}}, {{0, 0, 46}, {5, 5, 6}}, {{0, 0, 54}, {7, 7, 2}}}, 0xc8a24a},
        {"chest", {{{0, 0, 12}, {16, 11, 12}}}, 0x7a5a2a},
        // A bowl of embers on three short legs.
        {"brazier", {{{0, 0, 6}, {3, 3, 6}}, {{0, 0, 15}, {11, 11, 3}}}, 0x8a3a1a},
        {"gate", {{{0, -40, 48}, {8, 8, 48}}, {{0, 40, 48}, {8, 8, 48}}, {{0, 0, 100}, {8, 48, 6}}}, 0x5a5a5a},
        // An arch over a way, wide enough to walk under.
        {"gateArch", {{{0, -56, 56}, {7, 7, 56}}, {{0, 56, 56}, {7, 7, 56}}, {{0, 0, 116}, {9, 63, 6}}}, 0x7a6652},
        // The town's stashes: an iron-bound chest on a low plinth.
        {"stash", {{{0, 0, 4}, {20, 14, 4}}, {{0, 0, 18}, {16, 11, 10}}}, 0x4a5a6a},
        // A covenant's town: the lifestone (a standing slab on a round
        // step), the relic pedestals (a column whose top is "tag_relic") and
        // the shelf of its books.
        {"lifestone", {{{0, 0, 4}, {22, 22, 4}}, {{0, 0, 44}, {9, 14, 36}}, {{0, 0, 84}, {6, 10, 4}}}, 0x6ab0c8},
        {"pedestal", {{{0, 0, 3}, {12, 12, 3}}, {{0, 0, 20}, {6, 6, 14}}, {{0, 0, 36}, {10, 10, 2}}}, 0xa8a090},
        {"bookshelf", {{{0, 0, 40}, {8, 28, 40}}, {{4, 0, 30}, {5, 24, 6}}, {{4, 0, 56}, {5, 24, 6}}}, 0x6a4a2a},
        // World objects that burn, spread and stand about.
        {"crate", {{{0, 0, 12}, {12, 12, 12}}}, 0x9a7a4a},
        {"ashPile", {{{0, 0, 2}, {10, 8, 2}}, {{2, -1, 5}, {5, 4, 2}}}, 0x5a5654},
        {"bramble", {{{0, 0, 8}, {10, 10, 8}}, {{-4, 3, 16}, {5, 5, 4}}}, 0x6a5a2a},
        {"signpost", {{{0, 0, 30}, {2, 2, 30}}, {{8, 0, 50}, {10, 1, 5}}}, 0x8a6a3a},
        // The bursts shown where elemental damage lands.
        {"fireExplosion", {{{0, 0, 16}, {12, 12, 12}}, {{0, 0, 32}, {6, 6, 6}}}, 0xe8601c},
        {"iceExplosion", {{{0, 0, 16}, {12, 12, 12}}, {{0, 0, 32}, {6, 6, 6}}}, 0x8ad0f0},
        {"poisonExplosion", {{{0, 0, 16}, {12, 12, 12}}, {{0, 0, 32}, {6, 6, 6}}}, 0x6ac02a},
        {"lightningExplosion", {{{0, 0, 16}, {12, 12, 12}}, {{0, 0, 32}, {6, 6, 6}}}, 0xf0e860},
        {"smokeExplosion", {{{0, 0, 16}, {16, 16, 12}}, {{0, 0, 34}, {10, 10, 8}}}, 0x6a6a6a},
        {"emberExplosion", {{{0, 0, 8}, {10, 10, 8}}, {{0, 0, 20}, {5, 5, 5}}}, 0xf0902a},
        // What the skills throw and shoot, pointing along +x.
        {"arrow", {{{0, 0, 0}, {12, 1, 1}}, {{13, 0, 0}, {2, 2, 2}}}, 0x8a6a3a},
        {"firebolt", {{{0, 0, 0}, {6, 4, 4}}, {{-7, 0, 0}, {4, 2, 2}}}, 0xf07020},
        {"frostShard", {{{0, 0, 0}, {8, 2, 2}}, {{-4, 0, 0}, {3, 3, 3}}}, 0xa0e0ff},
        {"smokePot", {{{0, 0, 0}, {5, 5, 5}}, {{0, 0, 6}, {2, 2, 2}}}, 0x5a4a3a},
        {"arrowVolley",
         {{{0, 0, 20}, {1, 1, 10}},
          {{20, 10, 20}, {1, 1, 10}},
          {{-15, 15, 20}, {1, 1, 10}},
          {{10, -20, 20}, {1, 1, 10}}},
         0x8a6a3a},
        {"cinderRing",
         {{{0, 16, 1}, {16, 2, 1}}, {{0, -16, 1}, {16, 2, 1}}, {{16, 0, 1}, {2, 16, 1}}, {{-16, 0, 1}, {2, 16, 1}}},
         0xe0501a},
        {"arcSpark", {{{0, 0, 0}, {3, 3, 3}}}, 0xc0d0ff},
        // The weather: a dark cloud a bolt leaves, the white flash where it
        // lands and the burst after it, a tornado's funnel, a puddle and a
        // sheet of ice.
        {"lightningSource", {{{0, 0, 0}, {10, 10, 3}}, {{4, 3, 2}, {6, 6, 3}}}, 0x3a3e4a},
        {"lightningDest", {{{0, 0, 2}, {8, 8, 2}}, {{0, 0, 10}, {2, 2, 8}}}, 0xf8f8ff},
        {"lightningBoltExplosionWeather", {{{0, 0, 8}, {14, 14, 8}}, {{0, 0, 22}, {7, 7, 6}}}, 0xe0e8ff},
        {"tornado", {{{0, 0, 8}, {5, 5, 8}}, {{0, 0, 26}, {9, 9, 10}}, {{0, 0, 48}, {15, 15, 12}}}, 0x8a8478},
        {"puddle", {{{0, 0, 0.5}, {18, 12, 0.5}}}, 0x4a6a8a},
        {"iceSheet", {{{0, 0, 0.5}, {18, 14, 0.5}}}, 0xc8e8f8},
        // A traveller arriving through a gate: a pale column over a ring.
        {"teleport", {{{0, 0, 1}, {14, 14, 1}}, {{0, 0, 24}, {4, 4, 22}}, {{0, 0, 48}, {8, 8, 2}}}, 0xb0c8ff},
        {"dart", {{{0, 0, 0}, {6, 1, 1}}, {{-6, 0, 0}, {2, 2, 1}}}, 0x4a4a3a},
        // Traps on the ground: a cord strung low between two pegs, and a
        // grate over a bed of embers.
        {"tripwire", {{{0, -14, 3}, {1, 1, 3}}, {{0, 14, 3}, {1, 1, 3}}, {{0, 0, 4}, {1, 14, 1}}}, 0x8a7a5a},
        {"emberVent", {{{0, 0, 1}, {12, 12, 1}}, {{0, 0, 3}, {7, 7, 2}}}, 0xc0501a},
        // Worn gear shown on the body: a blade up from the hand, a helm on the head.
        {"sword", {{{0, 0, 4}, {1, 1, 4}}, {{0, 0, 9}, {1, 5, 1}}, {{0, 0, 26}, {1, 2, 16}}}, 0xb8bcc4},
        {"ironHelm", {{{0, 0, 1}, {7, 7, 1}}, {{0, 0, 5}, {6, 6, 4}}}, 0x7a7e86},
        // The pale haze over a corpse that its killer raises again.
        {"undeadRise", {{{0, 0, 3}, {14, 14, 3}}, {{0, 0, 14}, {8, 8, 8}}, {{0, 0, 28}, {4, 4, 6}}}, 0x9ab08a},
        // The gear a new hero shows in the creation screen: weapons up from
        // the hand, a shield on the arm, pads either side of the chest and
        // helmets on the head, heavier from leather to plate.
        {"flatbow", {{{0, 0, 0}, {1, 1, 20}}, {{-3, 0, 0}, {0.25, 0.25, 19}}, {{0.5, 0, 0}, {1.5, 1.5, 3}}}, 0x8a6a3a},
        {"cleaver", {{{0, 0, 12}, {1, 1, 12}}, {{0, 4, 21}, {0.5, 5, 4}}}, 0x9a9ea6},
        {"longSword", {{{0, 0, 4}, {1, 1, 4}}, {{0, 0, 9}, {1, 6, 1}}, {{0, 0, 32}, {0.5, 1.5, 22}}}, 0xc8ccd4},
        {"mace", {{{0, 0, 10}, {1, 1, 10}}, {{0, 0, 22}, {3, 3, 3}}}, 0x6a6e76},
        {"dirk", {{{0, 0, 3}, {1, 1, 3}}, {{0, 0, 6.5}, {1, 3, 0.5}}, {{0, 0, 13}, {0.5, 1, 6}}}, 0xb0b4bc},
        {"warStaff", {{{0, 0, 28}, {1, 1, 34}}, {{0, 0, 63}, {2, 2, 2}}, {{0, 0, -7}, {1.5, 1.5, 1.5}}}, 0x7a5a3a},
        {"kiteShield", {{{0, 0, 2}, {1, 9, 12}}, {{0, 0, -13}, {1, 5, 3}}, {{1.5, 0, 2}, {1, 2, 2}}}, 0x5a6a9a},
        {"shouldersPlate", {{{0, 9, 0}, {5, 4, 3}}, {{0, -9, 0}, {5, 4, 3}}}, 0xb0b4bc},
        {"helmetPlate",
         {{{0, 0, 1}, {7, 7, 1}}, {{0, 0, 6}, {6, 6, 5}}, {{4, 0, 4}, {3, 5, 2}}, {{0, 0, 12}, {4, 1, 2}}},
         0xb0b4bc},
        {"shouldersMail", {{{0, 8, 0}, {4, 3, 2}}, {{0, -8, 0}, {4, 3, 2}}}, 0x8a8e96},
        {"helmetMail", {{{0, 0, 1}, {7, 7, 1}}, {{0, 0, 5}, {6, 6, 4}}, {{-2, 0, -3}, {5, 6, 3}}}, 0x8a8e96},
        {"shouldersLeather", {{{0, 8, 0}, {3, 3, 1.5}}, {{0, -8, 0}, {3, 3, 1.5}}}, 0x7a5a3a},
        {"helmetLeather", {{{0, 0, 1}, {6.5, 6.5, 1}}, {{0, 0, 4}, {5.5, 5.5, 3}}}, 0x7a5a3a},
    };
    for (const Prop& p : kProps) {
        if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end()) continue;
        files[std::string("Models/Rigs/Prop/") + p.name + ".mdm"] = propMesh(p.boxes);
        files[std::string("Textures/Models/") + p.name + ".tga"] = skinTexture(p.colour);
    }
}

std::map<std::string, std::string> generate() {
    std::map<std::string, std::string> files;
    struct RigSet {
        Rig rig;
        std::string folder;
        std::vector<Clip> clips;
        std::vector<ModelMesh> meshes;
    };
    std::vector<RigSet> sets;
    Rig biped = bipedRig(), hound = houndRig(), moth = mothRig();
    sets.push_back({biped,
                    "Models/Rigs/Biped",
                    bipedClips(biped),
                    {
                        {"warrior", 2, 1.3, 1.0, 0x8c3b2a},
                        {"rogue", 2, 0.85, 1.0, 0x3e5a3a},
                        {"priest", 3, 1.0, 1.1, 0xd8cfa8},
                        {"mage", 3, 0.9, 1.25, 0x3a4a8c},
                        {"wayfarer", 1, 1.0, 1.0, 0x7a6a4a},
                        {"mireling", 2, 0.7, 1.3, 0x4e6b3c},
                        {"reedArcher", 2, 0.8, 1.1, 0x8a9a4a},
                        {"husk", 3, 0.9, 0.9, 0x9a9488},
                        {"gravecaller", 2, 0.95, 1.2, 0x4a3a5a},
                        {"kilnWarden", 3, 1.3, 1.2, 0xa04a1a},
                        {"townsfolk", 2, 1.0, 1.0, 0xa08060},
                    }});
    sets.push_back({hound, "Models/Rigs/Hound", houndClips(hound), {{"cinderHound", 3, 1.0, 1.0, 0x6a2a1a}}});
    sets.push_back({moth, "Models/Rigs/Moth", mothClips(moth), {{"lampMoth", 2, 1.0, 1.0, 0xe8d890}}});
    for (const RigSet& set : sets) {
        std::vector<SkeletonFileBone> bones;
        for (const RigBone& b : set.rig.bones) bones.push_back({b.parent, b.name});
        files[set.folder + "/" + set.rig.name + ".mds"] = writeSkeletonFile(bones);
        for (const Clip& clip : set.clips) files[set.folder + "/" + clip.file] = writeClip(set.rig, clip);
        for (const ModelMesh& m : set.meshes) {
            files[set.folder + "/" + m.name + ".mdm"] = meshFor(set.rig, m.version, m.bulk, m.headScale);
            files[std::string("Textures/Models/") + m.name + ".tga"] = skinTexture(m.colour);
        }
    }
    addProps(files);
    // The new hero's body in the creation screen, one skin per armour kind.
    static const std::pair<const char*, uint32_t> kArmourSkins[] = {
        {"Plate", 0xb0b4bc}, {"Mail", 0x8a8e96}, {"Leather", 0x7a5a3a}, {"Cloth", 0x6a5a8a}};
    for (const auto& [kind, colour] : kArmourSkins)
        files[std::string("Textures/Models/newCharacter") + kind + ".tga"] = skinTexture(colour);
    static const char* const kDirectionParts[8] = {"_u_", "_ur_", "_r_", "_dr_", "_d_", "_dl_", "_l_", "_ul_"};
    for (int32_t d = 0; d < 8; ++d)
        for (int32_t f = 0; f < 4; ++f)
            files["Textures/Sprites/wisp" + std::string(kDirectionParts[d]) + std::to_string(f + 1) + ".tga"] =
                wispFrame(f, d);
    return files;
}

// The entity tests' rig: a body and an arm, with an idle of 8 frames, an
// attack of 10, a long swing of 20, a cast of 6, a raise of 5 (held) and a
// walk of 8 that moves 4 units a frame.
std::map<std::string, std::string> generateFixture() {
    Rig stick;
    stick.name = "stick";
    stick.bones = {
        {"body", -1, {0, 0, 20}, {0, 0, 0}, {3, 3, 10}, false},
        {"arm", 0, {0, 4, 8}, {0, 0, -5}, {1, 1, 5}, false},
    };
    auto swing = [&](const char* file, int32_t frames, double degrees, double step) {
        Clip clip{file};
        clip.step = step;
        for (int32_t f = 0; f < frames; ++f) {
            Pose p = stick.rest();
            turn(p, stick, "arm", kAxisY, degrees * detSin(phase(f, 2 * frames)));
            clip.frames.push_back(p);
        }
        return clip;
    };
    const std::vector<Clip> clips = {swing("idle.mda", 8, 5.0, 0.0),     swing("attack.mda", 10, -90.0, 0.0),
                                     swing("swing.mda", 20, -90.0, 0.0), swing("cast.mda", 6, -150.0, 0.0),
                                     swing("raise.mda", 5, -170.0, 0.0), swing("walk.mda", 8, 30.0, 4.0)};
    std::map<std::string, std::string> files;
    std::vector<SkeletonFileBone> bones;
    for (const RigBone& b : stick.bones) bones.push_back({b.parent, b.name});
    files["Models/Rigs/Stick/stick.mds"] = writeSkeletonFile(bones);
    for (const Clip& clip : clips) files["Models/Rigs/Stick/" + clip.file] = writeClip(stick, clip);
    files["Models/Rigs/Stick/stick.mdm"] = meshFor(stick, 2, 1.0, 1.0);
    // A stick of six surfaces, for models that show parts of themselves.
    files["Models/Rigs/Stick/stickSix.mdm"] = meshFor(stick, 2, 1.0, 1.0, 4);
    return files;
}

// A strip of 100 vertices on the root bone, each folding into the one
// before it at lower detail; two triangles a step.
std::string stripMesh() {
    MeshFileData mesh;
    mesh.version = 3;
    MeshFileSurface strip;
    for (int32_t v = 0; v < 100; ++v) {
        MeshVertex vertex;
        vertex.u = float(v / 2) / 49.0f, vertex.v = float(v % 2);
        vertex.normal[2] = 1.0f;
        vertex.weightCount = 1;
        vertex.firstWeight = v;
        strip.vertices.push_back(vertex);
        MeshWeight w;
        w.bone = 0;
        w.position[0] = float(v / 2) * 2.0f, w.position[1] = float(v % 2) * 8.0f, w.position[2] = 4.0f;
        w.bias = 1.0f;
        mesh.weights.push_back(w);
        strip.collapseMap.push_back(v > 0 ? v - 1 : 0);
    }
    for (int32_t v = 0; v + 2 < 100; ++v) strip.triangles.push_back({{v, v + 1, v + 2}});
    mesh.surfaces = {strip};
    return writeMeshFile(mesh);
}

// The graphics tests' scene: the props its level places, and the arch; the
// entity tests' stick, the 100-vertex strip and an
// animation of three bones for the two-bone stick.
std::map<std::string, std::string> generateScene() {
    std::map<std::string, std::string> files;
    addProps(files, {"wall", "pillar", "gateArch"});
    for (const auto& [path, bytes] : generateFixture()) files[path] = bytes;
    Rig stick;
    stick.name = "stick";
    stick.bones = {
        {"body", -1, {0, 0, 20}, {0, 0, 0}, {3, 3, 10}, false},
        {"arm", 0, {0, 4, 8}, {0, 0, -5}, {1, 1, 5}, false},
    };
    files["Models/Rigs/Stick/strip.mdm"] = stripMesh();
    Rig three = stick;
    three.bones.push_back({"tail", 0, {0, -4, 0}, {0, 0, 0}, {1, 1, 1}, false});
    Clip odd{"odd.mda"};
    for (int32_t f = 0; f < 4; ++f) odd.frames.push_back(three.rest());
    files["Models/Rigs/Stick/odd.mda"] = writeClip(three, odd);
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    const bool fixture = !args.empty() && args.front() == "--fixture";
    if (fixture) args.erase(args.begin());
    const bool scene = !fixture && !args.empty() && args.front() == "--scene";
    if (scene) args.erase(args.begin());
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mkmodel [--fixture|--scene] OUT | mkmodel --check [--fixture|--scene] DIR\n");
        return 2;
    }
    const std::string folder = args.front();
    const std::map<std::string, std::string> files = fixture ? generateFixture() : scene ? generateScene() : generate();
    if (check) {
        int differences = 0;
        for (const auto& [path, bytes] : files) {
            std::vector<char> onDisk;
            if (!readFileBytes(folder + "/" + path, onDisk)) {
                std::fprintf(stderr, "missing: %s\n", path.c_str());
                ++differences;
            } else if (!std::equal(onDisk.begin(), onDisk.end(), bytes.begin(), bytes.end())) {
                std::fprintf(stderr, "differs: %s\n", path.c_str());
                ++differences;
            }
        }
        if (differences)
            std::fprintf(stderr, "%d files are not what mkmodel writes; run mkmodel %s%s\n", differences,
                         fixture ? "--fixture "
                         : scene ? "--scene "
                                 : "",
                         folder.c_str());
        return differences ? 1 : 0;
    }
    for (const auto& [path, bytes] : files) {
        const std::string full = folder + "/" + path;
        createFolders(parentFolder(full));
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", full.c_str());
            return 1;
        }
    }
    return 0;
}
