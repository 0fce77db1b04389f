// The three effect scripts: keywords (letter case ignored) each followed by
// their arguments, no braces. A number that is not finite keeps the
// keyword's default, with one warning for the file.
#include <cmath>

#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/effects/EffectSystem.h"

// The stand-by for an effect that cannot be found, read by createMissingEffect() through the same
// reader as a real script. Its spawn rate of 10 becomes an interval of 0.1.
const char kDefaultParticleScript[] =
    "spawnRate 10.0\n"
    "texture Textures/white.tga\n"
    "size 10.0\n"
    "maxAge 1.0\n"
    "velocity crand 15.0 crand 15.0 75.0\n";

// Kind 0 is a constant and uses up no random number. Kind 1 lies between low and high: for -15 to
// 15 a draw of 0.25 gives -15 + 30 * 0.25 = -7.5. Other kinds give 0.
float RandomValue::value(RandomSystem& random) const {
    if (kind == 0) return low;
    if (kind == 1) return low + (high - low) * random.randomFloat(RandomGeneral);
    return 0.0f;
}

namespace {
// Wraps the text parser for the three script readers. Keywords may be sought on later lines, but
// arguments are read from the keyword's own line, so a missing argument does not swallow the next
// keyword. Numbers that are not finite are counted as they turn up.
class ScriptReader {
public:
    // A null text is read as an empty script, whatever size comes with it.
    ScriptReader(const char* text, size_t size, const std::string& fileName)
        : parser_(text ? text : "", text ? size : 0), file_(fileName) {}
    // The count is reported when the reader goes out of scope at the end of a script, which gives
    // one warning however many numbers were bad.
    ~ScriptReader() {
        if (badNumbers_ > 0)
            printWarning("%s: %d numbers that are not finite keep their defaults\n", file_.c_str(), badNumbers_);
    }
    bool nextWord(std::string& word) { return parser_.nextTokenString(word, true); }
    // A number on the line; a missing one reads as 0. False (and the field
    // kept) for one that is not finite.
    bool number(float& field) {
        // Read into a local first, so that a bad value never reaches the field. A missing number
        // does overwrite it: a bare "size" sets 0 and does not keep the default.
        float value = 0.0f;
        parser_.readFloat(false, value);
        if (std::isfinite(value)) {
            field = value;
            return true;
        }
        ++badNumbers_;
        return false;
    }
    int32_t integer() { return parser_.intOrZero(false); }
    bool flag() { return parser_.boolOrFalse(); }
    // An optional flag that reads as true when missing.
    bool flagOrTrue() {
        // The parser's result is not looked at: when there is no flag, the value set here stands.
        bool value = true;
        parser_.readBool(value);
        return value;
    }
    std::string name() { return parser_.readString(false); }
    // Reads one value in one of four forms: "rand 5" is 0 to 5, "crand 15" is -15 to 15,
    // "randRange 2 8" is 2 to 8, and a plain "4" is the constant 4. The result is built apart and
    // stored last, so a bad number leaves the whole field as it was.
    void randomValue(RandomValue& field) {
        std::string token;
        if (!parser_.nextTokenString(token, false)) {
            // A missing value clears the field to an empty RandomValue, where a bad number would
            // keep the definition's default.
            field = RandomValue{};
            return;
        }
        RandomValue read;
        float a = 0.0f, b = 0.0f;
        if (compareNoCaseC(token, "rand") == 0) {
            if (!number(a)) return;
            read = RandomValue{1, 0.0f, a};
        } else if (compareNoCaseC(token, "crand") == 0) {
            if (!number(a)) return;
            read = RandomValue{1, -a, a};
        } else if (compareNoCaseC(token, "randRange") == 0) {
            // Both numbers are read before either is tested. Stopping after a bad first one would
            // leave the second on the line, to be taken for the next value.
            const bool low = number(a), high = number(b);
            if (!low || !high) return;
            read = RandomValue{1, a, b};
        } else {
            a = float(textToDouble(token));
            if (!std::isfinite(a)) {
                ++badNumbers_;
                return;
            }
            // Low and high are both set, though value() reads only low for kind 0.
            read = RandomValue{0, a, a};
        }
        field = read;
    }
    // Each of the three may have its own form: "crand 15.0 crand 15.0 75.0" gives x and y between
    // -15 and 15 and a fixed z of 75.
    void randomValues(RandomValue fields[3]) {
        for (int i = 0; i < 3; ++i) randomValue(fields[i]);
    }
    // The three are read independently, so one bad number keeps only its own default and the
    // others are still stored.
    void numbers(float fields[3]) {
        for (int i = 0; i < 3; ++i) number(fields[i]);
    }
    // The format must take two strings, the word and then the file name. The arguments of an
    // unknown word are not skipped; the script loop meets them next as words of their own.
    void unknown(const std::string& word, const char* format) { printError(format, word.c_str(), file_.c_str()); }

private:
    TextParser parser_;
    std::string file_;
    int badNumbers_ = 0;
};

// Compares the whole word, so "fade" does not catch "fadeIn" or "fadeTime" and the order of the
// tests in the chains below does not matter.
bool is(const std::string& word, const char* keyword) { return compareNoCaseC(word, keyword) == 0; }

// The shader kind depends on the additive flag, so this is called once the whole script is read.
// An empty name requests nothing and leaves the handle alone.
void requestTexture(const std::string& name, bool additive, ResourceHandle& shader) {
    if (name.empty() || !gResourceSystem) return;
    loadShader(FileSystem::prependFolder("Textures", name), shader,
               additive ? ShaderLoadKind::Additive : ShaderLoadKind::AlphaBlended);
}

constexpr char kUnknownEffect[] = "Unknown effects parm %s in %s\n";
constexpr char kUnknownBeam[] = "Unknown beam parm %s in %s\n";
}  // namespace

// Fills the definition keyword by keyword. What depends on more than one keyword, such as the
// sizes and the texture, is settled after the loop, so a script may give its keywords in any
// order. A keyword given twice keeps the later value.
void readEffectScript(const char* text, size_t size, const std::string& fileName, EffectDefinition& d) {
    d.fileName = fileName;
    ScriptReader r(text, size, fileName);
    std::string w, texture, sound;
    while (r.nextWord(w)) {
        if (is(w, "spawnRate")) {
            float rate = 0.0f;
            r.number(rate);
            // The script gives particles per second, the definition keeps seconds between them: a
            // rate of 10 becomes 0.1. A rate of 0 or less becomes an interval of 0, which avoids
            // the division.
            d.spawnInterval = rate > 0.0f ? 1.0f / rate : 0.0f;
        } else if (is(w, "spawnCount")) {
            d.spawnCount = r.integer();
        } else if (is(w, "texture")) {
            texture = r.name();
        } else if (is(w, "linked")) {
            d.linked = true;
        } else if (is(w, "additive")) {
            d.additive = true;
        } else if (is(w, "fadeIn")) {
            d.fadeIn = true;
        } else if (is(w, "fadeOut")) {
            d.fadeOut = true;
        } else if (is(w, "fade")) {
            // Short for fadeIn and fadeOut together.
            d.fadeIn = d.fadeOut = true;
        } else if (is(w, "fadeTime")) {
            r.number(d.fadeTime);
        } else if (is(w, "flicker")) {
            d.flicker = true;
        } else if (is(w, "dieTouch")) {
            d.dieTouch = true;
        } else if (is(w, "tagOriented")) {
            d.tagOriented = true;
        } else if (is(w, "bounce")) {
            d.bounce = true;
        } else if (is(w, "bounceHeight")) {
            r.number(d.bounceHeight);
        } else if (is(w, "bounceFactor")) {
            r.number(d.bounceFactor);
        } else if (is(w, "maxBounces")) {
            d.maxBounces = r.integer();
        } else if (is(w, "bounceSound")) {
            sound = r.name();
        } else if (is(w, "size")) {
            r.number(d.size);
        } else if (is(w, "sizeX")) {
            r.number(d.sizeX);
        } else if (is(w, "sizeY")) {
            r.number(d.sizeY);
        } else if (is(w, "maxAge")) {
            r.number(d.maxAge);
        } else if (is(w, "scaleRate")) {
            r.number(d.scaleRate);
        } else if (is(w, "velocity")) {
            r.randomValues(d.velocity);
        } else if (is(w, "velocityChangeChance")) {
            r.number(d.velocityChangeChance);
        } else if (is(w, "velocityChange")) {
            r.randomValues(d.velocityChange);
        } else if (is(w, "avelocity")) {
            r.randomValues(d.avelocity);
        } else if (is(w, "speed")) {
            r.number(d.speed);
        } else if (is(w, "direction")) {
            r.randomValues(d.direction);
            // Set whatever values follow, so that a direction given as zeros can be told from none
            // at all.
            d.hasDirection = true;
        } else if (is(w, "alpha")) {
            r.number(d.alpha);
        } else if (is(w, "offset")) {
            r.randomValues(d.offset);
        } else if (is(w, "accel")) {
            r.numbers(d.accel);
        } else if (is(w, "scale")) {
            r.randomValue(d.scale);
        } else if (is(w, "sphere")) {
            r.number(d.sphereRadius);
            // "sphere 20" alone turns the surface flag on; it takes an explicit flag after the
            // radius to turn it off. The circle works the same way.
            d.sphereSurface = r.flagOrTrue();
        } else if (is(w, "circle")) {
            r.number(d.circleRadius);
            d.circleSurface = r.flagOrTrue();
        } else if (is(w, "color")) {
            r.numbers(d.color);
        } else if (is(w, "spin")) {
            r.number(d.spin);
        } else if (is(w, "swipe")) {
            d.swipe = r.name();
        } else if (is(w, "spawnRateMultWeather")) {
            d.spawnRateMultWeather = r.flag();
        } else if (is(w, "onlyInNonFreezingWeather")) {
            d.onlyInNonFreezingWeather = r.flag();
        } else if (is(w, "onlyInFreezingWeather")) {
            d.onlyInFreezingWeather = r.flag();
        } else if (is(w, "velocityAddWind")) {
            r.number(d.velocityAddWind);
        } else if (is(w, "colorFromItemType")) {
            d.colorFromItemType = r.flag();
        } else if (is(w, "colorFromCovenant")) {
            d.colorFromCovenant = r.flag();
        } else if (is(w, "hideWhenParentDead")) {
            d.hideWhenParentDead = r.flag();
        } else if (is(w, "hideWhenParentHidden")) {
            d.hideWhenParentHidden = r.flag();
        } else if (is(w, "matchRotationToInitialVelocity")) {
            d.matchRotationToInitialVelocity = r.flag();
        } else if (is(w, "line")) {
            d.line = r.name();
        } else if (is(w, "decal")) {
            d.decal = true;
        } else if (is(w, "useWeaponLength")) {
            d.useWeaponLength = true;
        } else if (is(w, "useWeaponLengthForVelocity")) {
            d.useWeaponLengthForVelocity = true;
        } else {
            r.unknown(w, kUnknownEffect);
        }
    }
    // 0 stands for not given, so "size 10" with "sizeX 4" makes 4 by 10. This has to wait for the
    // end of the loop, as size may come after sizeX.
    if (d.sizeX == 0.0f) d.sizeX = d.size;
    if (d.sizeY == 0.0f) d.sizeY = d.size;
    requestTexture(texture, d.additive, d.shader);
    // The name was only remembered in the loop, so a repeated bounceSound requests just the last
    // one.
    if (!sound.empty() && gResourceSystem)
        gResourceSystem->request(FileSystem::prependFolder("Sounds", sound), d.bounceSound);
}

// Works like readEffectScript(), with the beam's own keywords. Defaults already in the definition
// stand for the keywords a script leaves out.
void readBeamScript(const char* text, size_t size, const std::string& fileName, BeamDefinition& d) {
    ScriptReader r(text, size, fileName);
    std::string w, texture;
    while (r.nextWord(w)) {
        if (is(w, "texture")) {
            texture = r.name();
        } else if (is(w, "linked") || is(w, "fade")) {
            // Read by the particle scripts; a beam has no use for them.
        } else if (is(w, "additive")) {
            d.additive = true;
        } else if (is(w, "size")) {
            r.number(d.size);
        } else if (is(w, "maxAge")) {
            r.number(d.maxAge);
        } else if (is(w, "alpha")) {
            r.number(d.alpha);
        } else if (is(w, "color")) {
            r.numbers(d.color);
        } else if (is(w, "length")) {
            r.number(d.length);
        } else if (is(w, "numSegments")) {
            d.numSegments = r.integer();
        } else if (is(w, "segmentLength")) {
            r.number(d.segmentLength);
        } else if (is(w, "minOffset")) {
            r.number(d.minOffset);
        } else if (is(w, "maxOffset")) {
            r.number(d.maxOffset);
        } else if (is(w, "startSize")) {
            r.number(d.startSize);
        } else if (is(w, "endSize")) {
            r.number(d.endSize);
        } else if (is(w, "changeTime")) {
            r.number(d.changeTime);
        } else if (is(w, "endPointsFromEntity")) {
            d.endPointsFromEntity = r.flag();
        } else if (is(w, "randomEndPoint")) {
            r.number(d.randomEndPoint);
        } else {
            r.unknown(w, kUnknownBeam);
        }
    }
    // Here -1 stands for not given, not 0 as with the particle sizes, so a script can set an end
    // size of 0 and have the beam run to a point. Both are filled in after the loop because size
    // may come last.
    if (d.startSize == -1.0f) d.startSize = d.size;
    if (d.endSize == -1.0f) d.endSize = d.size;
    requestTexture(texture, d.additive, d.shader);
}

// The same loop again with the few keywords a swipe knows. The texture waits for the end here too,
// since additive may follow it.
void readSwipeScript(const char* text, size_t size, const std::string& fileName, SwipeDefinition& d) {
    ScriptReader r(text, size, fileName);
    std::string w, texture;
    while (r.nextWord(w)) {
        if (is(w, "texture")) {
            texture = r.name();
        } else if (is(w, "additive")) {
            d.additive = true;
        } else if (is(w, "maxAge")) {
            r.number(d.maxAge);
        } else if (is(w, "alpha")) {
            r.number(d.alpha);
        } else if (is(w, "color")) {
            r.numbers(d.color);
        } else if (is(w, "updateTime")) {
            r.number(d.updateTime);
        } else {
            // The swipes report with the beams' words.
            r.unknown(w, kUnknownBeam);
        }
    }
    requestTexture(texture, d.additive, d.shader);
}

// ---- Resource kinds ----

namespace {
// A size of 0 or less is read as an empty script, which leaves the definition's defaults in place.
// The cast comes after that test, as a negative size would turn into a huge one.
Resource* createEffect(const std::string& name, char* buffer, int32_t size, int32_t) {
    auto* d = new EffectDefinition();
    readEffectScript(buffer, size > 0 ? size_t(size) : 0, name, *d);
    return d;
}
Resource* createMissingEffect(const std::string& name) {
    auto* d = new EffectDefinition();
    // The - 1 leaves out the closing zero of the array, which is not part of the script.
    readEffectScript(kDefaultParticleScript, sizeof kDefaultParticleScript - 1, name, *d);
    return d;
}
Resource* createBeam(const std::string& name, char* buffer, int32_t size, int32_t) {
    auto* d = new BeamDefinition();
    readBeamScript(buffer, size > 0 ? size_t(size) : 0, name, *d);
    return d;
}
Resource* createSwipe(const std::string& name, char* buffer, int32_t size, int32_t) {
    auto* d = new SwipeDefinition();
    readSwipeScript(buffer, size > 0 ? size_t(size) : 0, name, *d);
    return d;
}
}  // namespace

// Needs the resource system to exist already; without it nothing is registered. Only effects have
// a creator for missing files, so beams and swipes pass null there and their users must cope with
// having no definition.
void EffectSystem::registerTypes() {
    if (!gResourceSystem) return;
    gResourceSystem->registerType(&createEffect, &createMissingEffect, "eff", MemoryGraphics, true, "", true, nullptr);
    gResourceSystem->registerType(&createBeam, nullptr, "bem", MemoryGraphics, true, "", true, nullptr);
    gResourceSystem->registerType(&createSwipe, nullptr, "swp", MemoryGraphics, true, "", true, nullptr);
}
