// One fuzz input read as a particle effect, a beam and a swipe script (no
// resource system: no texture or sound is asked for). Nothing here may
// crash, hang or trip a sanitizer, and every number read must be finite.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "graphics/effects/EffectSystem.h"

// C linkage keeps the name unmangled, which is how libFuzzer and the plain replayer find the
// target when linking.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Scripts of all three kinds share one pool, because the target reads each input as every kind. A
// file that cannot be opened comes back from sourceFile as no bytes and so becomes an empty seed.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* file : {"content/Assets/Effects/emberBurst.eff", "content/Assets/Effects/rain.eff",
                             "content/Assets/Effects/arcBeam.bem", "content/Assets/Effects/swordSwipe.swp",
                             "tests/fixtures/graphics/effects/motion.eff", "tests/fixtures/graphics/effects/looks.eff",
                             "tests/fixtures/graphics/effects/damaged.eff"})
        seeds.push_back(sourceFile(file));
    // Number edge cases: nan, -inf, 1e40 beyond the float range (about 3.4e38) and 1e-40, whose
    // reciprocal would overflow a float; the quote at the end is never closed.
    const std::string odd = "velocity crand\nsphere\nrandRange nan 1e40 spawnRate 1e-40 size -inf \"unterminated";
    seeds.emplace_back(odd.begin(), odd.end());
    // The range stops before the terminating zero, so the seed holds text only, like a file.
    seeds.emplace_back(kDefaultParticleScript, kDefaultParticleScript + std::strlen(kDefaultParticleScript));
    return seeds;
}

namespace {
void finite(float value, const char* what) {
    if (!std::isfinite(value)) fuzzFail(what);
}
void finite(const RandomValue& value, const char* what) {
    finite(value.low, what);
    finite(value.high, what);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input has no terminating zero, so size is the only bound the readers get; it may be 0.
    const char* text = reinterpret_cast<const char*>(data);
    EffectDefinition effect;
    readEffectScript(text, size, "Effects/fuzz.eff", effect);
    for (float v : {effect.spawnInterval, effect.fadeTime, effect.bounceHeight, effect.bounceFactor, effect.size,
                    effect.sizeX, effect.sizeY, effect.maxAge, effect.scaleRate, effect.velocityChangeChance,
                    effect.speed, effect.alpha, effect.sphereRadius, effect.circleRadius, effect.spin,
                    effect.velocityAddWind, effect.accel[0], effect.accel[1], effect.accel[2]})
        finite(v, "an effect number that is not finite");
    // Zero passes. A NaN would slip through this comparison, but the loop above has already
    // stopped on it.
    if (effect.spawnInterval < 0.0f) fuzzFail("a negative spawn interval");
    for (int i = 0; i < 3; ++i) {
        finite(effect.velocity[i], "velocity");
        finite(effect.offset[i], "offset");
        finite(effect.direction[i], "direction");
        finite(effect.avelocity[i], "angular velocity");
        finite(effect.velocityChange[i], "velocity change");
    }
    finite(effect.scale, "scale");
    // The same bytes again, into a fresh definition, so nothing from the effect pass carries over.
    BeamDefinition beam;
    readBeamScript(text, size, "Effects/fuzz.bem", beam);
    for (float v : {beam.size, beam.maxAge, beam.length, beam.segmentLength, beam.minOffset, beam.maxOffset,
                    beam.startSize, beam.endSize, beam.changeTime, beam.randomEndPoint})
        finite(v, "a beam number that is not finite");
    SwipeDefinition swipe;
    readSwipeScript(text, size, "Effects/fuzz.swp", swipe);
    for (float v : {swipe.maxAge, swipe.alpha, swipe.updateTime, swipe.color[0], swipe.color[1], swipe.color[2]})
        finite(v, "a swipe number that is not finite");
    // 0 lets libFuzzer keep the input in its corpus, even one that is no proper script.
    return 0;
}
