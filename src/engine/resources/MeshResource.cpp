#include "engine/resources/MeshResource.h"

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"

using namespace modelfile;

Resource* MeshResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    return createPart<MeshResource>("Mesh", name, buffer, size);
}

bool MeshResource::load(char* image, int32_t imageSize, std::string& error) {
    if (!image || imageSize < kMeshHeaderSize) {
        error = "shorter than its header";
        return false;
    }
    const int64_t fileSize = imageSize;
    const int32_t version = readInt(image + 4);
    if (version < 1 || version > 3) {
        error = formatString("unsupported version %d", version);
        return false;
    }
    if (version >= 3 && imageSize < kMeshHeaderSizeV3) {
        error = "shorter than its header";
        return false;
    }
    const int32_t surfaceCount = readInt(image + 8);
    const int32_t surfacesOffset = readInt(image + 20);
    const int32_t weightsOffset = readInt(image + 32);
    const int64_t surfaceSize = version >= 3 ? kSurfaceSizeV3 : kSurfaceSize;
    if (!tableFits(surfacesOffset, surfaceCount, surfaceSize, fileSize)) {
        error = formatString("%d surfaces at offset %d do not fit the file", surfaceCount, surfacesOffset);
        return false;
    }
    // The weights run to the collapse maps (version 3) or to the end.
    int64_t weightsEnd = fileSize;
    if (version >= 3) weightsEnd = readInt(image + 36);
    if (weightsOffset < 0 || weightsEnd > fileSize || weightsEnd < weightsOffset) {
        error = formatString("the weight block at offset %d does not fit the file", weightsOffset);
        return false;
    }
    const int32_t weightCount = int32_t((weightsEnd - weightsOffset) / kWeightSize);
    int32_t highestBone = -1;
    for (int32_t i = 0; i < weightCount; ++i) {
        const int32_t bone = readInt(image + weightsOffset + int64_t(i) * kWeightSize);
        if (bone < 0) {
            error = formatString("weight %d names the bone %d", i, bone);
            return false;
        }
        if (bone > highestBone) highestBone = bone;
    }

    std::vector<Surface> surfaces;
    surfaces.resize(size_t(surfaceCount));
    for (int32_t s = 0; s < surfaceCount; ++s) {
        const char* record = image + surfacesOffset + int64_t(s) * surfaceSize;
        Surface& surface = surfaces[size_t(s)];
        surface.number = readInt(record);
        // Version 1 lists triangles before vertices; later versions the other way.
        if (version == 1) {
            surface.triangleCount = readInt(record + 4);
            surface.vertexCount = readInt(record + 8);
            surface.trianglesOffset = readInt(record + 12);
            surface.verticesOffset = readInt(record + 16);
        } else {
            surface.vertexCount = readInt(record + 4);
            surface.triangleCount = readInt(record + 8);
            surface.verticesOffset = readInt(record + 12);
            surface.trianglesOffset = readInt(record + 16);
            if (version >= 3) surface.collapseOffset = readInt(record + 20);
        }
        if (!tableFits(surface.trianglesOffset, surface.triangleCount, kTriangleSize, fileSize)) {
            error = formatString("the triangles of surface %d do not fit the file", s);
            return false;
        }
        if (!tableFits(surface.verticesOffset, surface.vertexCount, kVertexSize, fileSize)) {
            error = formatString("the vertices of surface %d do not fit the file", s);
            return false;
        }
        if (version >= 3 && !tableFits(surface.collapseOffset, surface.vertexCount, 4, fileSize)) {
            error = formatString("the collapse map of surface %d does not fit the file", s);
            return false;
        }
        for (int32_t t = 0; t < surface.triangleCount; ++t) {
            const char* corners = image + surface.trianglesOffset + int64_t(t) * kTriangleSize;
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t corner = readInt(corners + 4 * c);
                if (corner < 0 || corner >= surface.vertexCount) {
                    error = formatString("triangle %d of surface %d names the vertex %d", t, s, corner);
                    return false;
                }
            }
        }
        for (int32_t v = 0; v < surface.vertexCount; ++v) {
            const char* vertex = image + surface.verticesOffset + int64_t(v) * kVertexSize;
            const int32_t count = readInt(vertex + 20);
            const int32_t first = readInt(vertex + 24);
            if (count < 0 || first < 0 || int64_t(first) + count > weightCount) {
                error = formatString("vertex %d of surface %d has weights outside the weight block", v, s);
                return false;
            }
            if (version >= 3) {
                const int32_t target = readInt(image + surface.collapseOffset + int64_t(v) * 4);
                if (target < 0 || target >= surface.vertexCount) {
                    error = formatString("vertex %d of surface %d collapses into the vertex %d", v, s, target);
                    return false;
                }
            }
        }
    }

    version_ = version;
    headerTriangles_ = readInt(image + 12);
    headerVertices_ = readInt(image + 16);
    weightsOffset_ = weightsOffset;
    weightCount_ = weightCount;
    highestBone_ = highestBone;
    surfaces_ = std::move(surfaces);
    buffer = image;
    size = imageSize;
    keepsBuffer = true;
    return true;
}

void MeshResource::printInfo() {
    printMessage("NumSurfaces - %d\n", surfaceCount());
    printMessage("NumTris - %d\n", headerTriangles_);
    printMessage("NumVerts - %d\n", headerVertices_);
}

MeshTriangle MeshResource::triangle(int32_t surface, int32_t index) const {
    const char* p = buffer + surfaces_[size_t(surface)].trianglesOffset + int64_t(index) * kTriangleSize;
    MeshTriangle out;
    for (int32_t c = 0; c < 3; ++c) out.corner[c] = readInt(p + 4 * c);
    return out;
}

MeshVertex MeshResource::vertex(int32_t surface, int32_t index) const {
    const char* p = buffer + surfaces_[size_t(surface)].verticesOffset + int64_t(index) * kVertexSize;
    MeshVertex out;
    out.u = readFloat(p);
    out.v = readFloat(p + 4);
    for (int32_t i = 0; i < 3; ++i) out.normal[i] = readFloat(p + 8 + 4 * i);
    out.weightCount = readInt(p + 20);
    out.firstWeight = readInt(p + 24);
    return out;
}

int32_t MeshResource::collapseTarget(int32_t surface, int32_t index) const {
    const Surface& s = surfaces_[size_t(surface)];
    if (s.collapseOffset < 0) return index;
    return readInt(buffer + s.collapseOffset + int64_t(index) * 4);
}

MeshWeight MeshResource::weight(int32_t index) const {
    const char* p = buffer + weightsOffset_ + int64_t(index) * kWeightSize;
    MeshWeight out;
    out.bone = readInt(p);
    for (int32_t i = 0; i < 3; ++i) out.position[i] = readFloat(p + 4 + 4 * i);
    out.bias = readFloat(p + 16);
    return out;
}
