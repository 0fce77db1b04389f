#pragma once
// A model's mesh (.mdm, versions 1 to 3): surfaces of triangles over skinned
// vertices, the weight block and, in version 3, per-surface collapse maps for
// lower detail. The loader checks every count, offset and index against the
// file image, refuses a damaged file, and decodes the tables once into plain
// arrays: skinning reads every vertex and weight each frame.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/ModelFormats.h"
#include "engine/resources/Resource.h"

class MeshResource : public Resource {
public:
    // One surface, in file order; offsets into the file as it was read.
    struct Surface {
        int32_t number = 0;  // the skin assigns a shader by this number
        int32_t triangleCount = 0;
        int32_t vertexCount = 0;
        int32_t trianglesOffset = 0;
        int32_t verticesOffset = 0;
        int32_t collapseOffset = -1;  // -1 below version 3
        // Where its records start in the decoded arrays.
        int32_t firstTriangle = 0;
        int32_t firstVertex = 0;
    };

    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    // Checks and decodes the image, then frees it; false with the reason in
    // error. Does not take the buffer on failure.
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
    MeshTriangle triangle(int32_t surface, int32_t index) const { return triangles(surface)[index]; }
    MeshVertex vertex(int32_t surface, int32_t index) const { return vertices(surface)[index]; }
    // The vertex of the surface it merges into at lower detail; the vertex
    // itself without a collapse map.
    int32_t collapseTarget(int32_t surface, int32_t index) const {
        return version_ >= 3 ? collapse_[size_t(surfaces_[size_t(surface)].firstVertex + index)] : index;
    }
    bool hasCollapseMaps() const { return version_ >= 3; }
    // A surface's records side by side, for the loops that read them all.
    const MeshTriangle* triangles(int32_t surface) const {
        return triangles_.data() + surfaces_[size_t(surface)].firstTriangle;
    }
    const MeshVertex* vertices(int32_t surface) const {
        return vertices_.data() + surfaces_[size_t(surface)].firstVertex;
    }

    int32_t weightCount() const { return int32_t(weights_.size()); }
    MeshWeight weight(int32_t index) const { return weights_[size_t(index)]; }
    const MeshWeight* weights() const { return weights_.data(); }
    // The highest bone any weight names, -1 without weights: the skeleton a
    // mesh is drawn with needs more bones than this.
    int32_t highestBone() const { return highestBone_; }

private:
    int32_t version_ = 0;
    int32_t headerTriangles_ = 0;
    int32_t headerVertices_ = 0;
    int32_t highestBone_ = -1;
    std::vector<Surface> surfaces_;
    std::vector<MeshTriangle> triangles_;
    std::vector<MeshVertex> vertices_;
    std::vector<int32_t> collapse_;  // version 3: one target a vertex
    std::vector<MeshWeight> weights_;
};
