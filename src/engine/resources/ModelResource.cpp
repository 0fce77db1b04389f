/*
 * Reads a model's text description, requests the parts it names, and answers questions about
 * animation timing and events, bone and tag positions in the world, and the collision grid. load
 * fills the fields and handles; later calls look the parts up through the handles and cope with an
 * absent one. Bones and tags share one numbering of points, tags after bones, which the tag
 * editing methods use too. Those edits change the tags resource itself, and saveTags writes it
 * out.
 */
#include "engine/resources/ModelResource.h"

#include <cmath>

#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/NameTable.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelPose.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "engine/resources/TagsResource.h"

// Read while a model loads and again by the grid code. load bakes half of tileSize into offset, so
// a later change to it does not reach models that are already loaded.
ModelRules gModelRules;

namespace {
// The game's enumeration names these settings use.
const char* const kModelTypeWords[] = {"2d", "3d"};
const char* const kInWayAlphaTypeWords[] = {"Never", "Normal", "South", "East", "Below"};

// Sprite frames: a name pattern per view direction, and a bound on the
// textures one animation may ask for (the file's numbers are not trusted).
const char* const kDirectionParts[8] = {"_u_", "_ur_", "_r_", "_dr_", "_d_", "_dl_", "_l_", "_ul_"};
constexpr int64_t kMaxSpriteTextures = 16384;

bool is(const std::string& token, const char* word) { return compareNoCaseC(token, word) == 0; }

// "\" becomes "/", and a folder that is not empty ends with "/".
std::string folderOf(std::string text) {
    // "Models\Orc" becomes "Models/Orc/". An empty folder stays empty, because a lone "/" would be
    // put in front of the relative file names.
    replaceChar(text, '\\', '/');
    return text.empty() ? text : ensureTrailingSlash(text);
}

// Gives null alike for an unset handle, an absent resource system and a resource of another kind,
// so callers test the pointer.
template <typename Kind>
Kind* loadedPart(const ResourceHandle& handle) {
    if (handle.index < 0 || !gResourceSystem) return nullptr;
    return dynamic_cast<Kind*>(gResourceSystem->getResourceIfPresent(handle.index));
}

// A frame index inside [0, count); NaN and negatives give 0.
int32_t frameIndex(float frame, int32_t count) {
    // The negated test also catches NaN, for which frame < 0 would be false.
    if (!(frame >= 0.0f)) return 0;
    float whole = std::floor(frame);
    // Compared as floats before the cast, since converting a float too large for int32_t is
    // undefined. With count 10, 3.7 gives 3 and 12.0 gives 9; count must be at least 1.
    if (whole >= float(count - 1)) return count - 1;
    return int32_t(whole);
}
}  // namespace

int32_t modelCellsPerTile() {
    if (!(gModelRules.gridSize > 0.0f)) return 1;
    const float cells = std::floor(gModelRules.tileSize / gModelRules.gridSize + 0.5f);
    return cells >= 1.0f && cells < 65536.0f ? int32_t(cells) : 1;
}

// ---------------------------------------------------------------------------
// ModelAnimation

AnimationResource* ModelAnimation::resource() const {
    return kind == Skeletal ? loadedPart<AnimationResource>(animation) : nullptr;
}

int32_t ModelAnimation::frameCount() const {
    if (kind == Sprite) return frames;
    AnimationResource* file = resource();
    return file ? file->frameCount() : 0;
}

float ModelAnimation::defaultDuration() const { return fps > 0.0f ? float(frameCount()) / fps : 0.0f; }

// The frame rate that fits the whole animation into the given time: 24 frames in 0.5 seconds need
// 48 per second. A time that is not positive keeps the animation's own rate.
float ModelAnimation::rateForDuration(float seconds) const {
    return seconds > 0.0f ? float(frameCount()) / seconds : fps;
}

float ModelAnimation::moveSpeed() const {
    AnimationResource* file = resource();
    if (!file || file->frameCount() < 1) return 0.0f;
    float distance = 0.0f;
    float step[3];
    for (int32_t f = 0; f < file->frameCount(); ++f) {
        file->rootMotion(f, step);
        distance += step[0];
    }
    return fps / float(file->frameCount()) * distance;
}

// Meant to be called in a loop: start with -1, then pass the index returned last, until -1 comes
// back. Several events on one frame come out in file order.
int32_t ModelAnimation::nextEvent(int32_t after, int32_t trigger, int32_t frame) const {
    const int32_t count = frameCount();
    for (int32_t i = after < -1 ? 0 : after + 1; i < int32_t(clientEvents.size()); ++i) {
        const AnimationEvent& event = clientEvents[size_t(i)];
        bool match = false;
        if (trigger == FrameReached) {
            // In an animation of one frame, frame 0 matches both First and Last.
            match = event.kind == AnimationEvent::Every || (event.kind == AnimationEvent::First && frame == 0) ||
                    (event.kind == AnimationEvent::Last && frame == count - 1) ||
                    (event.kind == AnimationEvent::AtFrame && event.frame == frame);
        } else if (trigger == Started) {
            match = event.kind == AnimationEvent::Entry;
        } else if (trigger == Ended) {
            match = event.kind == AnimationEvent::Exit;
        }
        if (match) return i;
    }
    return -1;
}

// Stops at the first server event with this name. Entry, Exit and Every have no single frame and
// give 0, as does an unknown name, so 0 does not prove that the event exists.
int32_t ModelAnimation::eventFrame(const std::string& eventName) const {
    for (const AnimationEvent& event : serverEvents) {
        if (compareNoCase(event.name, eventName) != 0) continue;
        if (event.kind == AnimationEvent::First) return 0;
        // One past the last index, so eventTime places the event at the end of the animation: 20
        // frames at 10 per second give 2 seconds.
        if (event.kind == AnimationEvent::Last) return frameCount();
        return event.kind == AnimationEvent::AtFrame ? event.frame : 0;
    }
    return 0;
}

// A rate that is zero, negative or NaN is replaced by fps, and if that is no better the time is 0.
// Frame 6 at a rate of 12 is 0.5 seconds.
float ModelAnimation::eventTime(const std::string& eventName, float rate) const {
    if (!(rate > 0.0f)) rate = fps;
    if (!(rate > 0.0f)) return 0.0f;
    return float(eventFrame(eventName)) / rate;
}

const ResourceHandle& ModelAnimation::spriteTexture(int32_t frame, int32_t direction) const {
    static const ResourceHandle kNone;
    if (textures.empty()) return kNone;
    if (frame < 0 || frame >= frames || direction < 0 || direction >= directions) return textures.front();
    // Frames of one direction lie together: with 4 frames, frame 1 of direction 2 is 1 + 2 * 4 =
    // 9. readSpriteAnimation fills the list by the same formula.
    const size_t index = directions == 1 ? size_t(frame) : size_t(frame) + size_t(direction) * size_t(frames);
    return index < textures.size() ? textures[index] : textures.front();
}

// ---------------------------------------------------------------------------
// Creation

void ModelResource::registerTypes() {
    if (!gResourceSystem) return;
    // One set of settings for every model kind.
    auto add = [](ResourceType::CreateFunction create, ResourceType::CreateMissingFunction missing,
                  const char* extension) {
        gResourceSystem->registerType(create, missing, extension, MemoryGeneral, true, "", false, nullptr);
    };
    add(&ModelResource::create, nullptr, "mdl");
    add(&SkeletonResource::create, nullptr, "mds");
    add(&MeshResource::create, nullptr, "mdm");
    add(&AnimationResource::create, &AnimationResource::createMissing, "mda");
    add(&TagsResource::create, nullptr, "tag");
    add(&Skin::create, nullptr, "skn");
}

// Returns a model for whatever text it gets, even an empty one, unlike createPart, which returns
// null for a damaged file.
Resource* ModelResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    auto* model = new ModelResource();
    model->load(buffer, size, name);
    return model;
}

void ModelResource::load(const char* text, int32_t textSize, const std::string& name) {
    if (!text || textSize <= 0) return;
    TextParser parser(text, size_t(textSize));
    std::string folder;
    std::string token;
    auto request = [&](ResourceHandle& handle, const std::string& file) {
        // folder is captured by reference, so a dir line affects the names after it and not those
        // before. "orc.mdm" after dir "Models/Orc" is requested as "Models/Orc/orc.mdm".
        if (gResourceSystem && !file.empty()) gResourceSystem->request(folder + file, handle);
    };
    auto twoFloats = [&](float& a, float& b) {
        a = parser.floatOrZero(false);
        b = parser.floatOrZero(false);
    };
    // Keys may start on a new line; the values are read with false, which holds the parser to the
    // key's own line, so a missing value does not swallow the next key.
    while (parser.nextTokenString(token, true)) {
        if (is(token, "dir")) {
            folder = folderOf(parser.readString(false));
        } else if (is(token, "type")) {
            // Has to come before animations, because readAnimations picks the syntax of its
            // entries by the type known at that moment.
            modelType =
                enumIndexFromNameArray(kModelTypeWords, parser.readString(false), 2, SkeletalModel, "ModelType", false);
        } else if (is(token, "skeleton")) {
            request(skeletonHandle, parser.readString(false));
        } else if (is(token, "mesh")) {
            request(meshHandle, parser.readString(false));
        } else if (is(token, "tags")) {
            std::string file = parser.readString(false);
            tagsFileName = folder + file;
            request(tagsHandle, file);
        } else if (is(token, "skin")) {
            request(skinHandle, parser.readString(false));
        } else if (is(token, "mapShader")) {
            // Named as written, without the folder.
            mapShaderName = parser.readString(false);
            loadModelShader(mapShaderName, mapShader, 1);
        } else if (is(token, "useDefaultMapShader")) {
            useDefaultMapShader = parser.boolOrFalse();
        } else if (is(token, "animations")) {
            readAnimations(parser, folder, name);
        } else if (is(token, "collision")) {
            readCollision(parser, name);
        } else if (is(token, "lightColor")) {
            // A colour name, or red, green and blue.
            std::string colour = parser.readString(false);
            // A word that is no colour name counts as the first of three numbers; up to two more
            // are joined to it, as in "255 128 0".
            if (colorTypeFromName(colour) == ColorNone) {
                std::string more;
                for (int32_t i = 0; i < 2 && parser.nextTokenString(more, false); ++i) colour += " " + more;
            }
            lightColor = parseColor(colour);
        } else if (is(token, "lightIntensity")) {
            lightIntensity = parser.floatOrZero(false);
        } else if (is(token, "InWayAlphaType")) {
            inWayAlphaType =
                enumIndexFromNameArray(kInWayAlphaTypeWords, parser.readString(false), 5, 0, "InWayAlphaType", false);
        } else if (is(token, "InWayMinFade")) {
            inWayMinFade = parser.floatOrZero(false);
        } else if (is(token, "InWayScale")) {
            twoFloats(inWayScale.x, inWayScale.y);
        } else if (is(token, "ObjectType")) {
            objectType = parser.readString(false);
        } else if (is(token, "offset")) {
            twoFloats(offset.x, offset.y);
            // Shifts the written value by half a tile: with a tileSize of 64, 32 becomes 0.
            // hasOffset then tells a written offset from none, which placementOffset needs.
            offset.x -= gModelRules.tileSize / 2.0f;
            offset.y -= gModelRules.tileSize / 2.0f;
            hasOffset = true;
        } else if (is(token, "zOffset")) {
            zOffset = parser.floatOrZero(false);
        } else if (is(token, "randomRotation")) {
            randomRotation = parser.boolOrFalse();
        } else if (is(token, "randomScale")) {
            twoFloats(randomScaleLow, randomScaleHigh);
        } else if (is(token, "collisionGridOffset")) {
            collisionGridOffsetX = parser.intOrZero(false);
            collisionGridOffsetY = parser.intOrZero(false);
        } else if (is(token, "DetailModel")) {
            detailModel = parser.boolOrFalse();
        } else if (is(token, "BlocksSight")) {
            blocksSight = parser.boolOrFalse();
        } else if (is(token, "Cull")) {
            cull = parser.boolOrFalse();
        } else if (is(token, "InWayMinOffset")) {
            twoFloats(inWayMinOffset.x, inWayMinOffset.y);
        } else if (is(token, "InWayMaxOffset")) {
            twoFloats(inWayMaxOffset.x, inWayMaxOffset.y);
        } else if (is(token, "MaxModelDetail")) {
            maxModelDetail = parser.floatOrZero(false);
        } else if (is(token, "AllowShadows")) {
            allowShadows = parser.boolOrFalse();
        } else if (is(token, "AllowAdvancedShadows")) {
            allowAdvancedShadows = parser.boolOrFalse();
        }
    }

    // The parts load now, on this thread, so that the server's timing and the
    // client's drawing never see a model whose parts are still queued.
    SkeletonResource* bones = skeleton();
    MeshResource* shape = mesh();
    tags();
    skin();
    // A mismatch is reported and the animation stays in the list, so the indices keep their
    // meaning; pointWorldTransform later refuses it through poseFits.
    for (const ModelAnimation& entry : animations) {
        AnimationResource* file = entry.resource();
        if (bones && file && file->frameCount() > 0 && file->boneCount() < bones->boneCount())
            printWarning("Animation %s of model %s has %d bones, its skeleton %d\n", entry.animation.name().c_str(),
                         name.c_str(), file->boneCount(), bones->boneCount());
    }
    if (bones && shape && shape->highestBone() >= bones->boneCount())
        printWarning("Mesh of model %s uses bone %d, its skeleton has %d\n", name.c_str(), shape->highestBone(),
                     bones->boneCount());
}

// An entry is a name, a file and options on one line, then an optional body with client and server
// event blocks. The body may open on the next line, so the reader looks one token ahead and keeps
// what it did not need in pending.
void ModelResource::readAnimations(TextParser& parser, const std::string& folder, const std::string& modelName) {
    std::string token;
    if (!parser.nextTokenString(token, true) || token != "{") return;
    // A token read ahead while looking for an entry's "{".
    std::string pending;
    bool havePending = false;
    for (;;) {
        std::string entryName;
        if (havePending) {
            entryName = pending;
            havePending = false;
        } else if (!parser.nextTokenString(entryName, true)) {
            return;
        }
        if (entryName == "}") return;
        ModelAnimation entry;
        entry.name = entryName;
        bool keep = true;
        if (modelType == SkeletalModel) {
            entry.kind = ModelAnimation::Skeletal;
            std::string file = parser.readString(false);
            bool open = file == "{";  // an entry without a file
            if (open) file.clear();
            if (!file.empty()) {
                if (!hasExtension(file, "mda")) file += ".mda";
                if (gResourceSystem) gResourceSystem->request(folder + file, entry.animation);
            }
            while (!open && parser.nextTokenString(token, false)) {
                if (token == "{") {
                    open = true;
                    break;
                }
                if (is(token, "matchMoveSpeed"))
                    entry.matchMoveSpeed = true;
                else if (is(token, "matchAttackSpeed"))
                    entry.matchAttackSpeed = true;
                else if (is(token, "matchSkillSpeed"))
                    entry.matchSkillSpeed = true;
                else if (is(token, "fps"))
                    entry.fps = parser.floatOrZero(false);
            }
            // Not entered when the "{" was found above, or the first word of the body would be
            // lost.
            if (!open && parser.nextTokenString(token, true)) {
                if (token == "{") {
                    open = true;
                } else {
                    // No body: the token starts the next entry (or ends the block).
                    pending = token;
                    havePending = true;
                }
            }
            while (open && parser.nextTokenString(token, true)) {
                if (token == "}") break;
                if (is(token, "client"))
                    readEvents(parser, entry.clientEvents);
                else if (is(token, "server"))
                    readEvents(parser, entry.serverEvents);
            }
        } else if (modelType == SpriteModel) {
            entry.kind = ModelAnimation::Sprite;
            readSpriteAnimation(parser, entry, modelName, keep);
        } else {
            keep = false;
        }
        // The position in this list is the animation's index for callers; a dropped entry takes
        // none.
        if (keep) animations.push_back(std::move(entry));
    }
}

// Clears keep to drop the entry and otherwise leaves it alone. The textures are requested after
// the whole body is read, because their names depend on frames and directions.
void ModelResource::readSpriteAnimation(TextParser& parser, ModelAnimation& entry, const std::string& modelName,
                                        bool& keep) {
    std::string token;
    if (!parser.nextTokenString(token, true) || token != "{") {
        keep = false;
        return;
    }
    // These keys are matched with their letter case.
    while (parser.nextTokenString(token, true) && token != "}") {
        if (token == "baseTexture")
            entry.baseTexture = parser.readString(false);
        else if (token == "frames")
            entry.frames = parser.intOrZero(false);
        else if (token == "fps")
            entry.fps = parser.floatOrZero(false);
        else if (token == "directions")
            entry.directions = parser.intOrZero(false);
        else if (token == "additive")
            entry.additive = true;
    }
    if (entry.baseTexture.empty() || entry.frames < 1) {
        keep = false;
        return;
    }
    // Multiplied in 64 bits, since 70000 * 70000 does not fit in 32, and tested before the list
    // below is sized by the product.
    if (entry.directions < 1 || int64_t(entry.frames) * entry.directions > kMaxSpriteTextures) {
        printError("Sprite animation %s of model %s has %d frames in %d directions\n", entry.name.c_str(),
                   modelName.c_str(), entry.frames, entry.directions);
        keep = false;
        return;
    }
    // The number is padded to the width of the highest frame: 9 frames run from 1 to 9, 12 frames
    // from 01 to 12. File numbers start at 1, frame indices at 0.
    const char* digits = entry.frames <= 9     ? "%s%s%01d.tga"
                         : entry.frames <= 99  ? "%s%s%02d.tga"
                         : entry.frames <= 999 ? "%s%s%03d.tga"
                                               : "%s%s%04d.tga";
    const std::string base = "Textures/" + removeExtension(entry.baseTexture);
    entry.textures.resize(size_t(entry.frames) * size_t(entry.directions));
    for (int32_t d = 0; d < entry.directions; ++d) {
        // Frame index 2 of 12 in direction 2 of "Imp" asks for "Textures/Imp_r_03.tga". With a
        // single direction the part is left out, and directions from 8 up have none either.
        const char* part = entry.directions == 1 || d >= 8 ? "" : kDirectionParts[d];
        for (int32_t f = 0; f < entry.frames; ++f) {
            const size_t index = entry.directions == 1 ? size_t(f) : size_t(f) + size_t(d) * size_t(entry.frames);
            std::string file = formatString(digits, base.c_str(), part, f + 1);
            if (gResourceSystem) gResourceSystem->request(file, entry.textures[index]);
        }
    }
}

// Appends, so a second block of the same kind adds to the first. A line holds one event: its
// trigger, name and arguments. "12 PlaySound swing" gives an AtFrame event at frame 12 named
// PlaySound with one argument.
void ModelResource::readEvents(TextParser& parser, std::vector<AnimationEvent>& events) {
    std::string token;
    if (!parser.nextTokenString(token, true) || token != "{") return;
    while (parser.nextTokenString(token, true)) {
        if (token == "}") return;
        AnimationEvent event;
        if (is(token, "entry"))
            event.kind = AnimationEvent::Entry;
        else if (is(token, "exit"))
            event.kind = AnimationEvent::Exit;
        else if (is(token, "first"))
            event.kind = AnimationEvent::First;
        else if (is(token, "last"))
            event.kind = AnimationEvent::Last;
        else if (is(token, "every"))
            event.kind = AnimationEvent::Every;
        else {
            event.kind = AnimationEvent::AtFrame;
            event.frame = textToInt(token);
        }
        bool closed = false;
        if (parser.nextTokenString(token, false)) {
            if (token == "}") {
                closed = true;
            } else {
                event.name = token;
                while (parser.nextTokenString(token, false)) {
                    // A block closed on the event's own line.
                    if (token == "}") {
                        closed = true;
                        break;
                    }
                    event.arguments.push_back(token);
                }
            }
        }
        // Stored before closed is tested, because an event on the line of the "}" counts too.
        // Reading on after that would take the enclosing block's "}".
        events.push_back(std::move(event));
        if (closed) return;
    }
}

// Reads one row per line of text; a number other than 0 sets the cell. Inconsistent data leaves
// the grid empty, and isCollisionCell then applies its rule for models without one.
void ModelResource::readCollision(TextParser& parser, const std::string& modelName) {
    std::string token;
    if (!parser.nextTokenString(token, true) || token != "{") return;
    std::vector<std::vector<bool>> rows;
    bool closed = false;
    while (!closed && parser.nextTokenString(token, true)) {
        if (token == "}") break;
        std::vector<bool> row;
        row.push_back(textToInt(token) != 0);
        while (parser.nextTokenString(token, false)) {
            if (token == "}") {
                closed = true;
                break;
            }
            row.push_back(textToInt(token) != 0);
        }
        rows.push_back(std::move(row));
    }
    size_t width = 0, cells = 0;
    for (const std::vector<bool>& row : rows) {
        width = std::max(width, row.size());
        cells += row.size();
    }
    collisionGrid.clear();
    collisionWidth = 0;
    collisionHeight = 0;
    // Equal only when the rows have the same length: lengths 3, 3 and 2 give 8 cells against 3 * 3
    // = 9.
    if (cells != width * rows.size()) {
        printError("Collision data inconsistent in model %s\n", modelName.c_str());
        return;
    }
    // Rows are laid end to end, so cell (x, y) is at x + y * width, as isCollisionCell reads it.
    for (const std::vector<bool>& row : rows) collisionGrid.insert(collisionGrid.end(), row.begin(), row.end());
    collisionWidth = int32_t(width);
    collisionHeight = int32_t(rows.size());
}

// ---------------------------------------------------------------------------
// Information and parts

void ModelResource::printInfo() {
    if (SkeletonResource* part = skeleton()) part->printInfo();
    if (MeshResource* part = mesh()) part->printInfo();
    if (TagsResource* part = tags()) part->printInfo();
    for (const ModelAnimation& entry : animations) {
        printMessage("Anim %s\n", entry.name.c_str());
        if (AnimationResource* file = entry.resource()) file->printInfo();
    }
}

ModelAnimation* ModelResource::animation(int32_t index) {
    return index >= 0 && index < animationCount() ? &animations[size_t(index)] : nullptr;
}

const ModelAnimation* ModelResource::animation(int32_t index) const {
    return index >= 0 && index < animationCount() ? &animations[size_t(index)] : nullptr;
}

// Entries may share a name, and one of them is then drawn at random, so two calls can give
// different indices. Without a random system the first match is used.
int32_t ModelResource::pickAnimation(const std::string& animationName) const {
    std::vector<int32_t> matches;
    for (size_t i = 0; i < animations.size(); ++i)
        if (compareNoCase(animations[i].name, animationName) == 0) matches.push_back(int32_t(i));
    if (matches.empty()) return -1;
    if (matches.size() == 1 || !gRandomSystem) return matches.front();
    return matches[size_t(randomInt(RandomGeneral, int32_t(matches.size())))];
}

SkeletonResource* ModelResource::skeleton() const { return loadedPart<SkeletonResource>(skeletonHandle); }
MeshResource* ModelResource::mesh() const { return loadedPart<MeshResource>(meshHandle); }
TagsResource* ModelResource::tags() const { return loadedPart<TagsResource>(tagsHandle); }
Skin* ModelResource::skin() const { return loadedPart<Skin>(skinHandle); }

// ---------------------------------------------------------------------------
// Points

TagsResource* ModelResource::resolvedTags() const {
    TagsResource* list = tags();
    // Tags refer to bones by name, and the indices are found on the first call that meets an
    // unresolved list.
    if (list && !list->resolved) list->resolveBones(skeleton());
    return list;
}

int32_t ModelResource::findPoint(const std::string& pointName) const {
    SkeletonResource* bones = skeleton();
    if (!bones) return -1;
    const int32_t bone = bones->findBone(pointName);
    // A bone wins over a tag of the same name.
    if (bone >= 0) return bone;
    TagsResource* list = tags();
    const int32_t tag = list ? list->findTag(bones, pointName) : -1;
    // Tags are numbered after the bones: with 30 bones, tag 2 is point 32.
    return tag >= 0 ? bones->boneCount() + tag : -1;
}

PointAttachment ModelResource::pointAttachment(int32_t point) const {
    PointAttachment out;
    SkeletonResource* bones = skeleton();
    if (!bones || point < 0) return out;
    if (point < bones->boneCount()) {
        out.bone = point;
        return out;
    }
    TagsResource* list = resolvedTags();
    const int32_t tag = point - bones->boneCount();
    if (!list || tag >= int32_t(list->tags.size())) return out;
    const ModelTag& t = list->tags[size_t(tag)];
    out.bone = t.bone;
    out.offset = t.position;
    out.rotation = t.rotation;
    return out;
}

int32_t ModelResource::pointCount() const {
    SkeletonResource* bones = skeleton();
    if (!bones) return 0;
    TagsResource* list = tags();
    return bones->boneCount() + (list ? int32_t(list->tags.size()) : 0);
}

// Gives -1 unless both the skeleton and the tags are there, whereas pointCount does without tags.
int32_t ModelResource::boneCount() const {
    SkeletonResource* bones = skeleton();
    if (!bones || !resolvedTags()) return -1;
    return bones->boneCount();
}

std::string ModelResource::pointName(int32_t point) const {
    SkeletonResource* bones = skeleton();
    if (!bones || point < 0) return std::string();
    if (point < bones->boneCount()) return bones->boneName(point);
    TagsResource* list = tags();
    const int32_t tag = point - bones->boneCount();
    return list && tag < int32_t(list->tags.size()) ? list->tags[size_t(tag)].name : std::string();
}

std::string ModelResource::boneName(int32_t bone) const {
    SkeletonResource* bones = skeleton();
    return bones ? bones->boneName(bone) : std::string();
}

// Blends two poses of the point's bone, adds the tag's own offset and turn, and carries the result
// through the model's orientation and scale. On false the outputs are left untouched, so callers
// must check.
bool ModelResource::pointWorldTransform(int32_t animationIndex, const WorldPosition3& base, const Matrix3& orientation,
                                        int32_t point, float frame, float scale, int32_t previousAnimation,
                                        float previousFrame, WorldPosition3& outPosition,
                                        Matrix3& outOrientation) const {
    SkeletonResource* bones = skeleton();
    const ModelAnimation* entry = animation(animationIndex);
    AnimationResource* file = entry ? entry->resource() : nullptr;
    // computeBoneTransform relies on this check and on a bone in range, tested next because a tag
    // can hold another index.
    if (!bones || !file || !poseFits(*bones, *file)) return false;
    const PointAttachment at = pointAttachment(point);
    if (at.bone < 0 || at.bone >= bones->boneCount()) return false;
    if (!(frame >= 0.0f)) frame = 0.0f;

    Quaternion rotationA, rotationB;
    Vec3 positionA, positionB;
    computeBoneTransform(*bones, *file, frameIndex(frame, file->frameCount()), at.bone, rotationA, positionA);
    // The pose blended from: the frame before, or the previous animation's
    // frame while this one is still in its first frame.
    const ModelAnimation* previous = animation(previousAnimation);
    AnimationResource* previousFile = previous ? previous->resource() : nullptr;
    if (frame >= 1.0f) {
        computeBoneTransform(*bones, *file, frameIndex(frame - 1.0f, file->frameCount()), at.bone, rotationB,
                             positionB);
    } else if (previousFile && poseFits(*bones, *previousFile)) {
        computeBoneTransform(*bones, *previousFile, frameIndex(previousFrame, previousFile->frameCount()), at.bone,
                             rotationB, positionB);
    } else {
        rotationB = rotationA;
        positionB = positionA;
    }
    // Frame 3.25 has read the poses of frames 3 and 2, and both blends get 0.25.
    const float t = frame - std::floor(frame);
    Vec3 position;
    vec3Lerp(positionA, positionB, position, t);
    Quaternion rotation;
    quatSlerp(rotationA, rotationB, rotation, t);

    // The point's own offset and turn from its bone.
    Matrix3 turn;
    // turn must be the bone's rotation alone here, because the offset is in the bone's space. It
    // is built again below, once the tag's rotation has been added.
    quatToMatrix(rotation, turn);
    Vec3 moved;
    mat3TransposeTransformVec3(moved, at.offset, turn);
    position = position + moved;
    quatMultiply(rotation, at.rotation, rotation);

    Vec3 world;
    mat3TransposeTransformVec3(world, position, orientation);
    // Scale stretches the distance from base, not base itself, and does not enter the orientation.
    outPosition = base.offsetBy(world * scale);
    quatToMatrix(rotation, turn);
    // The point's rotation, then the model's orientation.
    Matrix3::multiply(outOrientation, orientation, turn);
    return true;
}

// ---------------------------------------------------------------------------
// Tag editing

ModelTag* ModelResource::tagAt(int32_t point) {
    // A bone's point number gives a negative tag index and so null, which makes the setters below
    // ignore bones. addTag and removeTag can invalidate the pointer.
    SkeletonResource* bones = skeleton();
    TagsResource* list = tags();
    if (!bones || !list) return nullptr;
    const int32_t tag = point - bones->boneCount();
    return tag >= 0 && tag < int32_t(list->tags.size()) ? &list->tags[size_t(tag)] : nullptr;
}

void ModelResource::setTagTransform(int32_t point, int32_t bone, const Vec3& newOffset, const Quaternion& rotation) {
    if (ModelTag* tag = tagAt(point)) {
        tag->bone = bone;
        tag->position = newOffset;
        tag->rotation = rotation;
    }
}

void ModelResource::renameTag(int32_t point, const std::string& newName) {
    if (ModelTag* tag = tagAt(point)) tag->name = newName;
}

void ModelResource::setTagBone(int32_t point, const std::string& newBone) {
    ModelTag* tag = tagAt(point);
    if (!tag) return;
    tag->boneName = newBone;
    SkeletonResource* bones = skeleton();
    // An unknown name leaves a negative index, and pointWorldTransform then returns false for the
    // tag until a bone is set.
    tag->bone = bones ? bones->findBone(newBone) : -1;
}

void ModelResource::addTag() {
    TagsResource* list = tags();
    if (!list) return;
    ModelTag tag;
    tag.name = "NewTag";
    tag.bone = 0;
    // Added at the end so that existing point numbers stay as they are; the new tag is point
    // pointCount() - 1 when the skeleton is loaded.
    list->tags.push_back(tag);
}

void ModelResource::removeTag(int32_t point) {
    SkeletonResource* bones = skeleton();
    TagsResource* list = tags();
    if (!bones || !list) return;
    const int32_t tag = point - bones->boneCount();
    // Tags behind the erased one move down by one point number, so numbers held by callers have to
    // be looked up again.
    if (tag >= 0 && tag < int32_t(list->tags.size())) list->tags.erase(list->tags.begin() + tag);
}

bool ModelResource::saveTags() {
    SkeletonResource* bones = skeleton();
    TagsResource* list = tags();
    if (!bones || !list || !gFileSystem) {
        printError("Can't save the tags of %s: its skeleton or tags are not loaded\n", name().c_str());
        return false;
    }
    // The name comes from the model file: it may name a place only inside
    // the asset folders.
    if (tagsFileName.empty() || !isSafeRelativePath(tagsFileName)) {
        printError("Can't save tags to %s\n", tagsFileName.c_str());
        return false;
    }
    if (!gFileSystem->writeTextFile(AssetUserWritable, tagsFileName, list->write(bones))) {
        printError("Couldn't write %s\n", tagsFileName.c_str());
        return false;
    }
    printMessage("Saved %s\n", gFileSystem->getFullPath(tagsFileName, AssetUserWritable).c_str());
    if (gFileSystem->fileExists(ExpansionAssets, tagsFileName))
        printWarning("The expansion's %s is read before the saved one\n", tagsFileName.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Collision grid

bool ModelResource::isCollisionCell(int32_t direction, int32_t x, int32_t y) const {
    const int32_t n = modelCellsPerTile();
    // A model without a grid takes one cell, the last in both directions: (3, 3) with 4 cells per
    // tile.
    if (collisionGrid.empty()) return x == n - 1 && y == n - 1;
    const int32_t width = collisionWidth > 0 ? collisionWidth : n;
    const int32_t height = collisionHeight > 0 ? collisionHeight : n;
    int32_t a = x, b = y;
    // Turns the cell asked for back into the grid as written. In a grid 3 wide and 2 high,
    // direction 4 maps (0, 0) to (2, 1), and direction 2 maps (1, 0) to (2, 1). Other directions
    // than 2, 4 and 6 use the grid unturned.
    switch (direction) {
        case 2:
            a = width - y - 1;
            b = x;
            break;
        case 4:
            a = width - x - 1;
            b = height - y - 1;
            break;
        case 6:
            a = y;
            b = height - x - 1;
            break;
        default:
            break;
    }
    // A turned grid that is not square asks for cells it does not have.
    if (a < 0 || b < 0 || a >= width || b >= height) return false;
    const size_t bit = size_t(a) + size_t(b) * size_t(width);
    return bit < collisionGrid.size() && collisionGrid[bit];
}

Vec2 ModelResource::placementOffset(int32_t direction) const {
    if (!hasOffset) return Vec2();
    if (direction == 0 || direction == 4) return offset;
    // A quarter turn swaps the axes without changing a sign: (3, 5) becomes (5, 3). Directions
    // other than 0, 2, 4 and 6 get no offset.
    if (direction == 2 || direction == 6) return Vec2{offset.y, offset.x};
    return Vec2();
}
