/*
 * Checks a mesh file image and decodes it into plain arrays shared by all surfaces. Loading runs
 * in three stages: the weights, then the surface records, which give each surface its start in the
 * shared arrays, then the triangles, vertices and collapse targets, whose indices are checked
 * against the counts found before. Results stay in local variables until the last check has
 * passed; only then are the members replaced and the image freed, so a refused file leaves both
 * the object and the image as they were.
 */
#include "engine/resources/MeshResource.h"

#include "engine/core/Memory.h"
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
    // Version 3 keeps the start of the collapse maps at byte 36 of its header, so the longer
    // header must be present before that field is read.
    if (version >= 3 && imageSize < kMeshHeaderSizeV3) {
        error = "shorter than its header";
        return false;
    }
    const int32_t surfaceCount = readInt(image + 8);
    const int32_t surfacesOffset = readInt(image + 20);
    const int32_t weightsOffset = readInt(image + 32);
    // A version 3 surface record also carries a collapse offset at byte 20, so the step from one
    // record to the next depends on the version.
    const int64_t surfaceSize = version >= 3 ? kSurfaceSizeV3 : kSurfaceSize;
    if (!tableFits(surfacesOffset, surfaceCount, surfaceSize, fileSize)) {
        error = formatString("%d surfaces at offset %d do not fit the file", surfaceCount, surfacesOffset);
        return false;
    }
    // The weights run to the collapse maps (version 3) or to the end.
    int64_t weightsEnd = fileSize;
    if (version >= 3) weightsEnd = readInt(image + 36);
    // A negative end needs no test of its own: the offset is at least 0 here, so such an end lies
    // below it and is refused.
    if (weightsOffset < 0 || weightsEnd > fileSize || weightsEnd < weightsOffset) {
        error = formatString("the weight block at offset %d does not fit the file", weightsOffset);
        return false;
    }
    // The division rounds down, so trailing bytes too few for a whole record are ignored.
    const int32_t weightCount = int32_t((weightsEnd - weightsOffset) / kWeightSize);
    int32_t highestBone = -1;
    std::vector<MeshWeight> weights(static_cast<size_t>(weightCount));
    for (int32_t i = 0; i < weightCount; ++i) {
        const char* p = image + weightsOffset + int64_t(i) * kWeightSize;
        MeshWeight& weight = weights[size_t(i)];
        weight.bone = readInt(p);
        // Only the lower limit can be checked here, as the mesh does not know its skeleton. The
        // highest bone is kept so that a user of the mesh can check the upper one.
        if (weight.bone < 0) {
            error = formatString("weight %d names the bone %d", i, weight.bone);
            return false;
        }
        if (weight.bone > highestBone) highestBone = weight.bone;
        for (int32_t k = 0; k < 3; ++k) weight.position[k] = readFloat(p + 4 + 4 * k);
        weight.bias = readFloat(p + 16);
    }

    std::vector<Surface> surfaces;
    surfaces.resize(size_t(surfaceCount));
    // Decoding copies every table once per surface naming it: tables that
    // could not sit side by side in the file would multiply its size.
    int64_t tableBytes = int64_t(weightCount) * kWeightSize;
    int32_t triangleTotal = 0, vertexTotal = 0;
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
        // The sum starts with the weight block and grows with each surface. Two surfaces naming
        // the same 600 bytes of vertices in a 1000-byte file would each fit alone, but together
        // they count 1200 and are refused.
        tableBytes += int64_t(surface.triangleCount) * kTriangleSize + int64_t(surface.vertexCount) * kVertexSize +
                      (version >= 3 ? int64_t(surface.vertexCount) * 4 : 0);
        if (tableBytes > fileSize) {
            error = formatString("the tables of surface %d overlap the others", s);
            return false;
        }
        // Each surface starts where the previous one ended: surfaces of 4 and 6 vertices start at
        // 0 and 4, for a total of 10. The 32-bit totals cannot overflow, because the byte sum just
        // checked is no larger than the file.
        surface.firstTriangle = triangleTotal;
        surface.firstVertex = vertexTotal;
        triangleTotal += surface.triangleCount;
        vertexTotal += surface.vertexCount;
    }

    // Allocation waits until the totals are known to be bounded by the file size, so a damaged
    // count cannot request a huge array.
    std::vector<MeshTriangle> triangles(static_cast<size_t>(triangleTotal));
    std::vector<MeshVertex> vertices(static_cast<size_t>(vertexTotal));
    // Below version 3 this stays empty, and collapseTarget then returns the vertex itself without
    // looking here.
    std::vector<int32_t> collapse(version >= 3 ? size_t(vertexTotal) : 0);
    for (int32_t s = 0; s < surfaceCount; ++s) {
        const Surface& surface = surfaces[size_t(s)];
        for (int32_t t = 0; t < surface.triangleCount; ++t) {
            const char* corners = image + surface.trianglesOffset + int64_t(t) * kTriangleSize;
            MeshTriangle& triangle = triangles[size_t(surface.firstTriangle + t)];
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t corner = readInt(corners + 4 * c);
                // Corners count from the surface's own first vertex, not from the start of the
                // shared array: a surface of 4 vertices accepts 0 to 3. They are stored unchanged,
                // so they must be used with the pointer that vertices() returns for the same
                // surface.
                if (corner < 0 || corner >= surface.vertexCount) {
                    error = formatString("triangle %d of surface %d names the vertex %d", t, s, corner);
                    return false;
                }
                triangle.corner[c] = corner;
            }
        }
        for (int32_t v = 0; v < surface.vertexCount; ++v) {
            const char* p = image + surface.verticesOffset + int64_t(v) * kVertexSize;
            MeshVertex& vertex = vertices[size_t(surface.firstVertex + v)];
            vertex.u = readFloat(p);
            vertex.v = readFloat(p + 4);
            for (int32_t i = 0; i < 3; ++i) vertex.normal[i] = readFloat(p + 8 + 4 * i);
            vertex.weightCount = readInt(p + 20);
            vertex.firstWeight = readInt(p + 24);
            // The end of the range is summed in 64 bits because two large 32-bit values could
            // overflow. With 10 weights, a vertex starting at 8 may have 2 weights but not 3.
            if (vertex.weightCount < 0 || vertex.firstWeight < 0 ||
                int64_t(vertex.firstWeight) + vertex.weightCount > weightCount) {
                error = formatString("vertex %d of surface %d has weights outside the weight block", v, s);
                return false;
            }
            if (version >= 3) {
                const int32_t target = readInt(image + surface.collapseOffset + int64_t(v) * 4);
                if (target < 0 || target >= surface.vertexCount) {
                    error = formatString("vertex %d of surface %d collapses into the vertex %d", v, s, target);
                    return false;
                }
                // The slot is an index into the shared array, but the target stored in it stays
                // relative to the surface: for a surface starting at 4, vertex 2 uses slot 6 and
                // may still name target 0.
                collapse[size_t(surface.firstVertex + v)] = target;
            }
        }
    }

    version_ = version;
    // These two totals are read from the image, so they must be taken before it is freed. They are
    // the file's own figures, kept apart from the sums counted above.
    headerTriangles_ = readInt(image + 12);
    headerVertices_ = readInt(image + 16);
    highestBone_ = highestBone;
    surfaces_ = std::move(surfaces);
    triangles_ = std::move(triangles);
    vertices_ = std::move(vertices);
    collapse_ = std::move(collapse);
    weights_ = std::move(weights);
    // Everything is decoded: the image goes, and the loader must not free it
    // a second time.
    freeMemory(image);
    // The offsets kept in each surface still describe the file as it was, but no image remains to
    // apply them to; readers use firstTriangle and firstVertex instead.
    buffer = nullptr;
    size = 0;
    keepsBuffer = true;
    return true;
}

// The surface count comes from the decoded array, the other two figures from the file's header.
void MeshResource::printInfo() {
    printMessage("NumSurfaces - %d\n", surfaceCount());
    printMessage("NumTris - %d\n", headerTriangles_);
    printMessage("NumVerts - %d\n", headerVertices_);
}
