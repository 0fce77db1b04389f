/*
 * Turns in-memory skeleton, mesh and animation data into the byte strings of the binary part
 * files. Each writer first works out where its tables will start and then appends the records in
 * that same order, so the offset sums and the loops that write the records have to change
 * together. Where a per-vertex or per-frame list is shorter than its count, defaults fill the gap
 * and keep the offsets true. The functions share no state and do not validate the indices they are
 * given.
 */
#include "engine/resources/ModelFileWriter.h"

using namespace modelfile;

std::string writeSkeletonFile(const std::vector<SkeletonFileBone>& bones) {
    std::string out;
    writeInt(out, fourCC('M', 'D', 'S', '1'));
    writeInt(out, 1);
    writeInt(out, int32_t(bones.size()));
    // Names follow the bone table.
    int32_t nameOffset = kSkeletonHeaderSize + int32_t(bones.size()) * kSkeletonBoneSize;
    // The offsets run ahead of the names by their length plus the zero byte. Bones "root" and
    // "arm" give 12 + 2 * 8 = 28 for the first name and 33 for the second, and the file ends at
    // 37.
    for (const SkeletonFileBone& bone : bones) {
        writeInt(out, bone.parent);
        writeInt(out, nameOffset);
        nameOffset += int32_t(bone.name.size()) + 1;
    }
    for (const SkeletonFileBone& bone : bones) {
        out += bone.name;
        out.push_back('\0');
    }
    return out;
}

std::string writeMeshFile(const MeshFileData& mesh) {
    const bool v3 = mesh.version >= 3;
    const int32_t headerSize = v3 ? kMeshHeaderSizeV3 : kMeshHeaderSize;
    const int32_t surfaceSize = v3 ? kSurfaceSizeV3 : kSurfaceSize;
    int32_t triangles = 0, vertices = 0;
    for (const MeshFileSurface& s : mesh.surfaces) {
        triangles += int32_t(s.triangles.size());
        vertices += int32_t(s.vertices.size());
    }
    // Header, surface table, all triangles, all vertices, weights, then (in
    // version 3) the collapse maps, which end the weight block.
    const int32_t surfacesOffset = headerSize;
    // One version 2 surface with 1 triangle, 3 vertices and 3 weights puts the triangles at 36 +
    // 20 = 56, the vertices at 68, the weights at 152 and the end at 212.
    const int32_t trianglesOffset = surfacesOffset + int32_t(mesh.surfaces.size()) * surfaceSize;
    const int32_t verticesOffset = trianglesOffset + triangles * kTriangleSize;
    const int32_t weightsOffset = verticesOffset + vertices * kVertexSize;
    const int32_t collapseOffset = weightsOffset + int32_t(mesh.weights.size()) * kWeightSize;

    std::string out;
    writeInt(out, fourCC('M', 'D', 'M', '1'));
    writeInt(out, mesh.version);
    writeInt(out, int32_t(mesh.surfaces.size()));
    writeInt(out, triangles);
    writeInt(out, vertices);
    writeInt(out, surfacesOffset);
    writeInt(out, trianglesOffset);
    writeInt(out, verticesOffset);
    writeInt(out, weightsOffset);
    if (v3) writeInt(out, collapseOffset);

    // These run through the blocks in surface order, so the data loops below must visit the
    // surfaces in the same order.
    int32_t triangleAt = trianglesOffset, vertexAt = verticesOffset, collapseAt = collapseOffset;
    for (const MeshFileSurface& s : mesh.surfaces) {
        writeInt(out, s.number);
        if (mesh.version == 1) {
            writeInt(out, int32_t(s.triangles.size()));
            writeInt(out, int32_t(s.vertices.size()));
            writeInt(out, triangleAt);
            writeInt(out, vertexAt);
        } else {
            writeInt(out, int32_t(s.vertices.size()));
            writeInt(out, int32_t(s.triangles.size()));
            writeInt(out, vertexAt);
            writeInt(out, triangleAt);
            if (v3) writeInt(out, collapseAt);
        }
        triangleAt += int32_t(s.triangles.size()) * kTriangleSize;
        vertexAt += int32_t(s.vertices.size()) * kVertexSize;
        // Counts vertices, not collapseMap entries, because the block below writes one int32 per
        // vertex whatever the map's length.
        collapseAt += int32_t(s.vertices.size()) * 4;
    }
    for (const MeshFileSurface& s : mesh.surfaces)
        for (const MeshTriangle& t : s.triangles)
            for (int32_t corner : t.corner) writeInt(out, corner);
    for (const MeshFileSurface& s : mesh.surfaces) {
        for (const MeshVertex& v : s.vertices) {
            writeFloat(out, v.u);
            writeFloat(out, v.v);
            for (float n : v.normal) writeFloat(out, n);
            writeInt(out, v.weightCount);
            writeInt(out, v.firstWeight);
        }
    }
    for (const MeshWeight& w : mesh.weights) {
        writeInt(out, w.bone);
        for (float p : w.position) writeFloat(out, p);
        writeFloat(out, w.bias);
    }
    if (v3) {
        for (const MeshFileSurface& s : mesh.surfaces) {
            // A vertex past the end of the map collapses to itself, and surplus map entries are
            // dropped.
            for (size_t i = 0; i < s.vertices.size(); ++i)
                writeInt(out, i < s.collapseMap.size() ? s.collapseMap[i] : int32_t(i));
        }
    }
    return out;
}

std::string writeAnimationFile(const AnimationFileData& animation) {
    const bool v2 = animation.version >= 2;
    const int32_t frames = animation.frameCount;
    const int32_t headerSize = v2 ? kAnimationHeaderSizeV2 : kAnimationHeaderSize;
    const int32_t framesOffset = headerSize;
    // Version 2 with 10 frames of 20 bones starts the root motion at 28 + 10 * 20 * 28 = 5628 and
    // the bounds at 5628 + 120 = 5748.
    const int32_t rootMotionOffset = framesOffset + frames * animation.boneCount * kBonePoseSize;
    const int32_t boundsOffset = rootMotionOffset + frames * kRootMotionSize;

    std::string out;
    writeInt(out, fourCC('M', 'D', 'A', '1'));
    writeInt(out, animation.version);
    writeInt(out, frames);
    writeInt(out, animation.boneCount);
    writeInt(out, framesOffset);
    writeInt(out, rootMotionOffset);
    if (v2) writeInt(out, boundsOffset);
    const size_t poseCount = size_t(frames) * size_t(animation.boneCount);
    for (size_t i = 0; i < poseCount; ++i) {
        // A missing pose becomes the identity rotation with no translation, so the block keeps the
        // size that rootMotionOffset assumes.
        BonePose pose = i < animation.poses.size() ? animation.poses[i] : BonePose();
        for (float r : pose.rotation) writeFloat(out, r);
        for (float t : pose.translation) writeFloat(out, t);
    }
    for (size_t i = 0; i < size_t(frames) * 3; ++i)
        writeFloat(out, i < animation.rootMotion.size() ? animation.rootMotion[i] : 0.0f);
    if (v2) {
        for (size_t i = 0; i < size_t(frames); ++i) {
            FrameBounds b = i < animation.bounds.size() ? animation.bounds[i] : FrameBounds();
            for (float l : b.low) writeFloat(out, l);
            for (float h : b.high) writeFloat(out, h);
            writeFloat(out, b.radius);
        }
    }
    return out;
}
