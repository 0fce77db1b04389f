#pragma once
// A model's mesh (.mdm, versions 1 to 3): surfaces of triangles over skinned
// vertices, the weight block and, in version 3, per-surface collapse maps for
// lower detail. The file image is kept and read in place; the loader checks
// every count, offset and index against it and refuses a damaged file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/ModelFormats.h"
#include "engine/resources/Resource.h"

class MeshResource : public Resource {
public:
    // One surface, in file order; offsets into the kept image.
    struct Surface {
        int32_t number = 0;  // the skin assigns a shader by this number
        int32_t triangleCount = 0;
        int32_t vertexCount = 0;
        int32_t trianglesOffset = 0;
        int32_t verticesOffset = 0;
        int32_t collapseOffset = -1;  // -1 below version 3
    };

    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    // Checks and takes the image; false with the reason in error. Does not
    // take the buffer on failure.
    bool load(char* image, int32_t imageSize, std::string& error);

    void printInfo() override;

    int32_t version() const { return version_; }
    // The header's totals, as printInfo reports them.
    int32_t headerTriangleCount() const { return headerTriangles_; }
    int32_t headerVertexCount() const { return headerVertices_; }

    int32_t surfaceCount() const { return int32_t(surfaces_.size()); }
    // Callers keep the index below surfaceCount().
    const Surface& surface(int32_t index) const { return surfaces_[size_t(index)]; }
    // The indices below are checked by the loader; callers keep theirs within
    // the surface's counts.
    MeshTriangle triangle(int32_t surface, int32_t index) const;
    MeshVertex vertex(int32_t surface, int32_t index) const;
    // The vertex of the surface it merges into at lower detail; the vertex
    // itself without a collapse map.
    int32_t collapseTarget(int32_t surface, int32_t index) const;
    bool hasCollapseMaps() const { return version_ >= 3; }

    int32_t weightCount() const { return weightCount_; }
    MeshWeight weight(int32_t index) const;
    // The highest bone any weight names, -1 without weights: the skeleton a
    // mesh is drawn with needs more bones than this.
    int32_t highestBone() const { return highestBone_; }

private:
    int32_t version_ = 0;
    int32_t headerTriangles_ = 0;
    int32_t headerVertices_ = 0;
    int32_t weightsOffset_ = 0;
    int32_t weightCount_ = 0;
    int32_t highestBone_ = -1;
    std::vector<Surface> surfaces_;
};
