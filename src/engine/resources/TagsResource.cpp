/*
 * Converts tag text to a list of tags and back, and ties the tags to a skeleton's bones by name.
 * Parsing leaves the bone indices at -1; resolveBones fills them, either called directly or by the
 * first findTag. The resolved flag records that this has happened, and a new parse clears it.
 */
#include "engine/resources/TagsResource.h"

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/resources/SkeletonResource.h"

Resource* TagsResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* tags = new TagsResource();
    tags->parse(buffer, size);
    return tags;
}

void TagsResource::parse(const char* text, int32_t size) {
    tags.clear();
    resolved = false;
    if (!text || size <= 0) return;
    TextParser parser(text, size_t(size));
    ModelTag tag;
    // The name may follow empty lines; the rest stands on its line.
    while (parser.nextTokenString(tag.name, true)) {
        // One tag object serves all lines, so the bone name of the line before must go in case
        // this line has none.
        tag.boneName.clear();
        parser.nextTokenString(tag.boneName, false);
        tag.bone = -1;
        tag.position.x = parser.floatOrZero(false);
        tag.position.y = parser.floatOrZero(false);
        tag.position.z = parser.floatOrZero(false);
        tag.rotation.w = parser.floatOrZero(false);
        tag.rotation.x = parser.floatOrZero(false);
        tag.rotation.y = parser.floatOrZero(false);
        tag.rotation.z = parser.floatOrZero(false);
        tags.push_back(tag);
        // Whatever else stands on the line belongs to no tag.
        std::string rest;
        // Without this, a ninth value after the bone name would be read as the name of the next
        // tag.
        while (parser.nextTokenString(rest, false)) {}
    }
}

void TagsResource::printInfo() { printMessage("NumTags - %d\n", int32_t(tags.size())); }

void TagsResource::resolveBones(const SkeletonResource* skeleton) {
    for (ModelTag& tag : tags) tag.bone = skeleton ? skeleton->findBone(tag.boneName) : -1;
    // Set even when skeleton is null, so findTag does not resolve again by itself; after a change
    // of skeleton the caller has to call resolveBones.
    resolved = true;
}

int32_t TagsResource::findTag(const SkeletonResource* skeleton, const std::string& name) {
    if (!resolved) resolveBones(skeleton);
    for (size_t i = 0; i < tags.size(); ++i)
        if (compareNoCase(tags[i].name, name) == 0) return int32_t(i);
    return -1;
}

std::string TagsResource::write(const SkeletonResource* skeleton) const {
    std::string out;
    for (const ModelTag& tag : tags) {
        // A tag that found no bone has index -1 and keeps the name from its text, so writing does
        // not lose it.
        const bool known = skeleton && tag.bone >= 0 && tag.bone < skeleton->boneCount();
        const std::string& bone = known ? skeleton->boneName(tag.bone) : tag.boneName;
        out += quoteTokenIfNeeded(tag.name);
        out += ' ';
        out += quoteTokenIfNeeded(bone);
        out += ' ';
        // Numbers are written with six decimals, so 0.1234567 comes out as 0.123457 and finer
        // differences are not kept.
        appendFormat(out, "%f %f %f ", double(tag.position.x), double(tag.position.y), double(tag.position.z));
        appendFormat(out, "%f %f %f %f\n", double(tag.rotation.w), double(tag.rotation.x), double(tag.rotation.y),
                     double(tag.rotation.z));
    }
    keepFromLookingMarked(out);
    return out;
}

std::string quoteTokenIfNeeded(const std::string& text) { return quoteToken(text); }
