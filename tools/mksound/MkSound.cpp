// mksound: writes the sample pack's sounds under an asset folder: the
// samples the sample models' events name, the creatures' idle, sighting and
// give-up cries, the coin and sword-hit samples with their sound banks, a
// breaking item's clang, the heath's level sound bank with its ambient
// samples, the console's beep, the theme and battle music, the interface's
// sixteen cues, the hero's ten feedback sounds and its level-up, a hero's resurrection, a covenant's elimination and
// the horns of a declared war, a started raid, a town's alarm and a treaty
// request.
//
//   mksound OUT          writes the files under OUT
//   mksound --check DIR  compares what it would write with the files in DIR:
//                        .wav, .snd and .lsb byte for byte; .ogg by decoding
//                        the file and comparing it with the samples encoded
//
// The samples come from integer arithmetic and seeded noise, so the .wav
// files are the same to the byte on every machine. The .ogg files go
// through libvorbisenc, whose bytes may change with its version; the check
// therefore listens to them rather than reading them.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../common/GeneratorFiles.h"
#include "engine/files/FilePaths.h"
#include "sound/SoundDriver.h"
#include "sound/VorbisStream.h"

namespace {

constexpr int32_t kFull = 32767;

// Seeded noise: the same values on every machine.
struct Noise {
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    // -32768 to 32767.
    int32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int32_t(state >> 16) - 32768;
    }
    uint32_t state;
};

// sin(2 pi phase / 65536) x 32767 from a parabola and one correction step;
// integer only.
int32_t isin(uint32_t phase) {
    const int32_t x = int32_t(phase & 0xFFFF) - 32768;  // -1 .. 1 in 1/32768
    const int32_t ax = x < 0 ? -x : x;
    const int32_t p = int32_t((int64_t(4) * x * (32768 - ax)) >> 15);  // about sin(pi x)
    const int32_t ap = p < 0 ? -p : p;
    const int32_t y = p + int32_t((int64_t(p) * ap / 32768 - p) * 7373 / 32768);
    // x = -1 stands for the phase 0: sin(pi x) is the negated wave.
    return std::clamp(-y, -kFull, kFull);
}

// The phase of a tone that makes `cycles` whole cycles over `length`
// samples, at sample n: a loop of that length joins without a step.
uint32_t loopPhase(int64_t n, int64_t cycles, int64_t length) { return uint32_t((n * cycles * 65536) / length); }

// The phase of a tone of hertz / 100 at a sample rate.
uint32_t tonePhase(int64_t n, int64_t centiHertz, int64_t rate) {
    return uint32_t((n * centiHertz * 65536) / (rate * 100));
}

// Linear in, then a square-law fall to 0 at `length` samples: in 1/32768.
int32_t envelope(int64_t n, int64_t attack, int64_t length) {
    if (n < 0 || n >= length) return 0;
    if (n < attack) return int32_t(n * 32768 / attack);
    const int64_t left = length - n;
    const int64_t span = length - attack;
    return int32_t(left * left * 32768 / (span * span));
}

int32_t scale(int32_t value, int32_t amount) { return int32_t((int64_t(value) * amount) >> 15); }

// One channel of samples in the 16-bit range.
using Track = std::vector<int32_t>;

// A one-pole low-pass with a coefficient in 1/65536.
struct LowPass {
    int32_t operator()(int32_t x) {
        y += int32_t((int64_t(x - y) * coefficient) >> 16);
        return y;
    }
    int32_t coefficient;
    int32_t y = 0;
};

int16_t clip16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A RIFF WAVE file of 8 or 16 bits from one or two tracks.
std::string wave(const std::vector<Track>& tracks, int32_t rate, int32_t bits) {
    const uint32_t channels = uint32_t(tracks.size());
    const uint32_t frames = uint32_t(tracks.front().size());
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataSize = frames * channels * bytesPerSample;
    std::string out = "RIFF";
    put32(out, 36 + dataSize + (dataSize & 1));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate) * channels * bytesPerSample);
    put16(out, channels * bytesPerSample);
    put16(out, uint32_t(bits));
    out += "data";
    put32(out, dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        for (const Track& track : tracks) {
            const int16_t s = clip16(track[i]);
            if (bits == 8)
                out += char(uint8_t((s >> 8) + 128));
            else
                put16(out, uint16_t(s));
        }
    }
    if (dataSize & 1) out += '\0';
    return out;
}

constexpr int32_t kRate = 22050;

int64_t samplesOf(int32_t milliseconds, int32_t rate = kRate) { return int64_t(milliseconds) * rate / 1000; }

// ---------------------------------------------------------------- the samples

// A soft thud on dirt: low-passed noise with a quick fall. 16-bit mono.
Track footstep() {
    Track out(static_cast<size_t>(samplesOf(180)), 0);
    Noise noise(0x5173u);
    LowPass low{6000};
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = scale(low(noise.next()), envelope(int64_t(n), samplesOf(4), int64_t(out.size()))) * 3;
    return out;
}

// A blade through the air: noise that swells and passes from left to right.
// 8-bit stereo.
std::vector<Track> swing() {
    const int64_t length = samplesOf(300);
    Track left(static_cast<size_t>(length), 0), right(static_cast<size_t>(length), 0);
    Noise noise(0x5719u);
    LowPass low{14000};
    for (int64_t n = 0; n < length; ++n) {
        const int32_t swell = int32_t(n < length / 2 ? n * 32768 / (length / 2) : (length - n) * 32768 / (length / 2));
        const int32_t s = scale(low(noise.next()), swell);
        const int32_t toRight = int32_t(n * 32768 / length);
        left[size_t(n)] = scale(s, 32768 - toRight);
        right[size_t(n)] = scale(s, toRight);
    }
    return {left, right};
}

// A rising shimmer.
Track cast() {
    const int64_t length = samplesOf(420);
    Track out(static_cast<size_t>(length), 0);
    uint32_t phase = 0, shimmer = 0;
    for (int64_t n = 0; n < length; ++n) {
        // 400 Hz up to 1600 Hz.
        phase += uint32_t((40000 + 120000 * n / length) * 65536 / (int64_t(kRate) * 100));
        shimmer += uint32_t(int64_t(1700) * 65536 / (int64_t(kRate) * 100));
        const int32_t tone = scale(isin(phase), 16384 + scale(isin(shimmer), 12000));
        out[size_t(n)] = scale(tone, envelope(n, samplesOf(60), length));
    }
    return out;
}

// A body on the ground: a low tone falling in pitch under a burst of noise.
Track fall() {
    const int64_t length = samplesOf(350);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0xFA11u);
    LowPass low{3000};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((9000 - 5000 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t body = isin(phase) / 2 + low(noise.next()) * 2;
        out[size_t(n)] = scale(body, envelope(n, samplesOf(3), length));
    }
    return out;
}

// Two quick snaps.
Track bite() {
    const int64_t length = samplesOf(200);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0xB17Eu);
    LowPass low{20000};
    for (int64_t n = 0; n < length; ++n) {
        const int32_t e = std::max(envelope(n, samplesOf(2), samplesOf(70)),
                                   envelope(n - samplesOf(100), samplesOf(2), samplesOf(80)));
        out[size_t(n)] = scale(low(noise.next()), e);
    }
    return out;
}

// A short cry falling in pitch.
Track yelp() {
    const int64_t length = samplesOf(260);
    Track out(static_cast<size_t>(length), 0);
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((110000 - 60000 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) * 3 / 4 + isin(phase * 2) / 4;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(15), length));
    }
    return out;
}

// A low growl: a rough hum under dark noise, swelling and dying away.
Track growl() {
    const int64_t length = samplesOf(520);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x6A01u);
    LowPass low{2500};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((9000 + 2500 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t rough = (isin(tonePhase(n, 2300, kRate)) + kFull) / 2;
        const int32_t body = scale(isin(phase), rough) / 2 + low(noise.next()) / 3;
        out[size_t(n)] = scale(body, envelope(n, samplesOf(120), length));
    }
    return out;
}

// A grunt of pain: a short cry breaking downward over a rasp; the heroes'
// voices start lower.
Track pain(int64_t start = 42000, uint32_t seed = 0x9A17u) {
    const int64_t length = samplesOf(220);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(seed);
    LowPass low{6000};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((start - 26000 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) / 2 + isin(phase * 3) / 6 + low(noise.next()) / 4;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(6), length));
    }
    return out;
}

// A mireling's chatter: three quick chirps, each rising, the last the highest.
Track chatter() {
    const int64_t length = samplesOf(420);
    Track out(static_cast<size_t>(length), 0);
    const int64_t chirp = samplesOf(110);
    const int64_t gap = samplesOf(150);
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        const int64_t k = std::min<int64_t>(n / gap, 2);
        const int64_t t = n - k * gap;
        phase += uint32_t((90000 + 20000 * k + 60000 * t / chirp) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) * 2 / 3 + isin(phase * 2) / 5;
        out[size_t(n)] = scale(voice, envelope(t, samplesOf(8), chirp));
    }
    return out;
}

// A shriek on sighting prey: a harsh cry that leaps up and holds.
Track shriek() {
    const int64_t length = samplesOf(380);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x5421u);
    LowPass low{16000};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        const int64_t rise = std::min<int64_t>(n, samplesOf(60));
        phase += uint32_t((70000 + 90000 * rise / samplesOf(60)) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) / 2 + isin(phase * 3) / 5 + low(noise.next()) / 5;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(20), length));
    }
    return out;
}

// A grumble as the chase is given up: a low voice sinking under a rasp.
Track grumble() {
    const int64_t length = samplesOf(600);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x6B02u);
    LowPass low{4000};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((22000 - 9000 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t wobble = (isin(tonePhase(n, 700, kRate)) + kFull) / 2;
        const int32_t voice = scale(isin(phase), 16384 + wobble / 2) / 2 + low(noise.next()) / 4;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(80), length));
    }
    return out;
}

// A husk's moan: a slow low tone that wavers up and back down.
Track moan() {
    const int64_t length = samplesOf(900);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x3A0Fu);
    LowPass low{1800};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        const int32_t bend = isin(loopPhase(n, 1, length) / 2);  // 0 up to 1 and back
        phase += uint32_t((13000 + int64_t(bend) * 5000 / kFull) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) / 2 + isin(phase * 2) / 6 + low(noise.next()) / 3;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(250), length));
    }
    return out;
}

// A gravecaller's call to the dead: a low chant that climbs a fifth over a
// breath of noise, with a slow tremble.
Track gravecall() {
    const int64_t length = samplesOf(1200);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x6A5Eu);
    LowPass low{2500};
    uint32_t phase = 0, fifth = 0;
    for (int64_t n = 0; n < length; ++n) {
        const uint32_t step = uint32_t((11000 + 5500 * n / length) * 65536 / (int64_t(kRate) * 100));
        phase += step;
        fifth += step + step / 2;
        const int32_t tremble = (isin(tonePhase(n, 600, kRate)) + kFull) / 2;
        const int32_t voice = scale(isin(phase) / 2 + isin(fifth) / 4, 20000 + tremble / 3) + low(noise.next()) / 4;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(300), length));
    }
    return out;
}

// A hound's whine as it gives up a chase: a thin voice sliding down.
Track whine() {
    const int64_t length = samplesOf(700);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x7E11u);
    LowPass low{6000};
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        phase += uint32_t((90000 - 50000 * n / length) * 65536 / (int64_t(kRate) * 100));
        const int32_t wobble = (isin(tonePhase(n, 900, kRate)) + kFull) / 2;
        const int32_t voice = scale(isin(phase), 20000 + wobble / 3) / 2 + low(noise.next()) / 8;
        out[size_t(n)] = scale(voice, envelope(n, samplesOf(60), length));
    }
    return out;
}

// Gnawing at a carcass: three wet, crunching bites of filtered noise.
Track gnaw() {
    const int64_t length = samplesOf(900);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0x6A3Du);
    LowPass low{2500};
    const int64_t bite = samplesOf(300);
    for (int64_t n = 0; n < length; ++n) {
        const int64_t t = n % bite;
        const int32_t crunch = low(noise.next()) / 2 + noise.next() / 6;
        out[size_t(n)] = scale(crunch, envelope(t, samplesOf(10), samplesOf(180)));
    }
    return out;
}

// A hound's two barks.
Track bark() {
    const int64_t length = samplesOf(420);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0xBA4Cu);
    LowPass low{9000};
    const int64_t one = samplesOf(140);
    const int64_t second = samplesOf(220);
    uint32_t phase = 0;
    for (int64_t n = 0; n < length; ++n) {
        const int64_t t = n < second ? n : n - second;
        phase += uint32_t((52000 - 22000 * std::min(t, one) / one) * 65536 / (int64_t(kRate) * 100));
        const int32_t voice = isin(phase) / 2 + low(noise.next()) / 3;
        out[size_t(n)] = scale(voice, envelope(t, samplesOf(4), one));
    }
    return out;
}

// Wings: noise beating 18 times a second.
Track flutter() {
    const int64_t length = samplesOf(400);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0xF1A7u);
    LowPass low{9000};
    for (int64_t n = 0; n < length; ++n) {
        const int32_t beat = (isin(tonePhase(n, 1800, kRate)) + kFull) / 2;
        out[size_t(n)] = scale(scale(low(noise.next()) * 2, beat), envelope(n, samplesOf(20), length));
    }
    return out;
}

// A coin: two metallic partials ringing out.
Track coin(int64_t centiHertz) {
    const int64_t length = samplesOf(250);
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n) {
        const int32_t ring =
            isin(tonePhase(n, centiHertz, kRate)) / 2 + isin(tonePhase(n, centiHertz * 27 / 10, kRate)) / 4;
        out[size_t(n)] = scale(ring, envelope(n, samplesOf(2), length));
    }
    return out;
}

// Steel on steel: a clang over a short noise.
Track swordHit(int64_t centiHertz, uint32_t seed) {
    const int64_t length = samplesOf(320);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(seed);
    for (int64_t n = 0; n < length; ++n) {
        const int32_t clang =
            isin(tonePhase(n, centiHertz, kRate)) / 3 + isin(tonePhase(n, centiHertz * 23 / 10, kRate)) / 4;
        const int32_t hit = scale(noise.next(), envelope(n, 1, samplesOf(30)));
        out[size_t(n)] = scale(clang, envelope(n, samplesOf(2), length)) + hit / 2;
    }
    return out;
}

// A distant crow: two hoarse calls.
Track crow() {
    const int64_t length = samplesOf(700);
    Track out(static_cast<size_t>(length), 0);
    Noise noise(0xC50Bu);
    LowPass low{16000};
    for (int64_t n = 0; n < length; ++n) {
        const int32_t e = std::max(envelope(n, samplesOf(20), samplesOf(250)),
                                   envelope(n - samplesOf(380), samplesOf(20), samplesOf(300)));
        const int32_t call = scale(isin(tonePhase(n, 62000, kRate)), 20000) + scale(low(noise.next()), 12000);
        out[size_t(n)] = scale(call, e) / 2;
    }
    return out;
}

// Crickets: a high chirp three times.
Track cricket() {
    const int64_t length = samplesOf(600);
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n) {
        const int64_t within = n % samplesOf(200);
        const int32_t e = envelope(within, samplesOf(5), samplesOf(90));
        out[size_t(n)] = scale(scale(isin(tonePhase(n, 450000, kRate)), e), 9000);
    }
    return out;
}

// Wind over the heath, a second that loops: noise faded across its ends.
Track wind() {
    const int64_t length = samplesOf(1000);
    const int64_t overlap = samplesOf(200);
    Noise noise(0x3119u);
    LowPass low{1500};
    Track raw(static_cast<size_t>(length + overlap), 0);
    for (int64_t n = 0; n < length + overlap; ++n) raw[size_t(n)] = low(noise.next()) * 3;
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n) {
        int32_t s = raw[size_t(n)];
        // The start takes over from the tail smoothly, so the loop has no seam.
        if (n < overlap)
            s = int32_t((int64_t(raw[size_t(n)]) * n + int64_t(raw[size_t(length + n)]) * (overlap - n)) / overlap);
        out[size_t(n)] = s;
    }
    return out;
}

// Rain, a second and a half that loops: brighter noise for harder rain, with
// drops (short clicks) at seeded places, its ends faded like the wind's.
Track rain(int32_t brightness, int32_t dropsPerSecond, int32_t gain, uint32_t seed) {
    const int64_t length = samplesOf(1500);
    const int64_t overlap = samplesOf(250);
    Noise noise(seed);
    Noise drops(seed ^ 0x7A11u);
    LowPass low{brightness};
    Track raw(static_cast<size_t>(length + overlap), 0);
    const int64_t dropEvery = kRate / std::max(dropsPerSecond, 1);
    for (int64_t n = 0; n < length + overlap; ++n) {
        int32_t s = low(noise.next()) * gain;
        if (n % dropEvery < 24) s += (drops.next() >> 2) * int32_t(24 - n % dropEvery) / 24;
        raw[size_t(n)] = clip16(s);
    }
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n) {
        int32_t s = raw[size_t(n)];
        if (n < overlap)
            s = int32_t((int64_t(raw[size_t(n)]) * n + int64_t(raw[size_t(length + n)]) * (overlap - n)) / overlap);
        out[size_t(n)] = s;
    }
    return out;
}

// Thunder: a long low rumble, deep noise that swells and rolls away.
Track thunder() {
    Track out(static_cast<size_t>(samplesOf(2500)), 0);
    Noise noise(0x7B0Du);
    LowPass low{700};
    LowPass lower{300};
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = clip16(scale(lower(low(noise.next())), envelope(int64_t(n), samplesOf(120), int64_t(out.size()))) * 9);
    return out;
}

// A torch's fire, a second that loops: a soft low roar with sharp pops at
// seeded places, its ends faded into each other like the wind's.
Track fireCrackle() {
    const int64_t length = samplesOf(1000);
    const int64_t overlap = samplesOf(150);
    Noise noise(0x7F1Eu);
    Noise pops(0x7F2Eu);
    LowPass low{900};
    Track raw(static_cast<size_t>(length + overlap), 0);
    int64_t popAt = -1;
    for (int64_t n = 0; n < length + overlap; ++n) {
        int32_t s = low(noise.next()) * 2;
        if (popAt < 0 && pops.next() + 32768 < 24) popAt = n;
        if (popAt >= 0) {
            const int64_t within = n - popAt;
            if (within >= samplesOf(12)) {
                popAt = -1;
            } else {
                s += scale(noise.next(), envelope(within, 1, samplesOf(10))) / 2;
            }
        }
        raw[size_t(n)] = s;
    }
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n) {
        int32_t s = raw[size_t(n)];
        if (n < overlap)
            s = int32_t((int64_t(raw[size_t(n)]) * n + int64_t(raw[size_t(length + n)]) * (overlap - n)) / overlap);
        out[size_t(n)] = s;
    }
    return out;
}

// ---------------------------------------------------------------- the streams

constexpr int32_t kBeepRate = 22050;
constexpr int32_t kMusicRate = 44100;
constexpr int64_t kMusicSeconds = 4;

// The console's beep: 880 Hz for a fifth of a second.
std::vector<Track> beep() {
    const int64_t length = samplesOf(200, kBeepRate);
    Track out(static_cast<size_t>(length), 0);
    for (int64_t n = 0; n < length; ++n)
        out[size_t(n)] = scale(isin(tonePhase(n, 88000, kBeepRate)), envelope(n, samplesOf(5, kBeepRate), length)) / 2;
    return {out};
}

// A call of horns: each note (in hundredths of a hertz) sounds for the
// same time, with soft edges, one after the other.
std::vector<Track> hornCall(const std::vector<int32_t>& notes, int32_t noteMilliseconds) {
    const int64_t noteLength = samplesOf(noteMilliseconds, kBeepRate);
    Track out;
    for (int32_t note : notes)
        for (int64_t n = 0; n < noteLength; ++n)
            out.push_back(
                scale(isin(tonePhase(n, note, kBeepRate)), envelope(n, samplesOf(20, kBeepRate), noteLength)) / 2);
    return {out};
}

// Four seconds that loop: a pad whose tones make whole cycles over the loop,
// and a plucked tune whose last note has died away before the loop ends.
std::vector<Track> theme() {
    const int64_t length = kMusicSeconds * kMusicRate;
    Track left(static_cast<size_t>(length), 0), right(static_cast<size_t>(length), 0);
    // Whole cycles in four seconds: A2, E3, A3 and C4, a little apart
    // between the ears.
    const int64_t padLeft[] = {440, 659, 880, 1046};
    const int64_t padRight[] = {441, 660, 879, 1047};
    // The tune: a note each half second, in hundredths of a hertz.
    const int64_t tune[] = {44000, 52325, 65926, 58733, 52325, 49388, 44000, 32963};
    const int64_t noteLength = kMusicRate / 2;
    for (int64_t n = 0; n < length; ++n) {
        int32_t padL = 0, padR = 0;
        for (int i = 0; i < 4; ++i) {
            padL += isin(loopPhase(n, padLeft[i], length)) / 10;
            padR += isin(loopPhase(n, padRight[i], length)) / 10;
        }
        const int64_t note = n / noteLength;
        const int64_t within = n % noteLength;
        const int32_t pluck = scale(isin(tonePhase(within, tune[note], kMusicRate)),
                                    envelope(within, samplesOf(8, kMusicRate), noteLength * 9 / 10)) /
                              3;
        // The tune wanders from side to side.
        const int32_t toRight = note % 2 ? 22000 : 11000;
        left[size_t(n)] = padL + scale(pluck, 32768 - toRight);
        right[size_t(n)] = padR + scale(pluck, toRight);
    }
    return {left, right};
}

// Four seconds of fighting that loop: a drum on every quarter second, harder
// on the beat, under a low ostinato in a minor key whose notes make whole
// cycles over their eighth of a second, and a horn a fifth above on the
// first and third second.
std::vector<Track> battle() {
    const int64_t length = kMusicSeconds * kMusicRate;
    Track left(static_cast<size_t>(length), 0), right(static_cast<size_t>(length), 0);
    const int64_t beat = kMusicRate / 4;
    const int64_t step = kMusicRate / 8;
    // Cycles per eighth of a second: about D2, F2, A2 and C3.
    const int64_t ostinato[] = {9, 11, 14, 16, 14, 11, 9, 7};
    Noise noise(0x6261u);
    LowPass drum{5000};
    for (int64_t n = 0; n < length; ++n) {
        const int64_t inBeat = n % beat;
        const int32_t hit = (n / beat) % 4 == 0 ? 28000 : 16000;
        const int32_t thump = scale(drum(noise.next()), scale(hit, envelope(inBeat, samplesOf(3, kMusicRate), beat)));
        const int64_t note = (n / step) % 8;
        const int32_t bass = isin(loopPhase(n % step, ostinato[note], step)) / 5;
        int32_t horn = 0;
        const int64_t second = n / kMusicRate;
        if (second % 2 == 0) {
            const int64_t within = n % kMusicRate;
            horn = scale(isin(tonePhase(within, 22000, kMusicRate)),
                         envelope(within, samplesOf(40, kMusicRate), kMusicRate)) /
                   4;
        }
        left[size_t(n)] = thump * 2 + bass + scale(horn, 22000);
        right[size_t(n)] = thump * 2 + bass + scale(horn, 11000);
    }
    return {left, right};
}

// A hero comes back: four rising notes of a major chord, each ringing on.
std::vector<Track> resurrection() {
    const int64_t noteLength = samplesOf(140);
    const int64_t notes[] = {52325, 65926, 78399, 104650};
    const int64_t ring = samplesOf(600);
    Track out(static_cast<size_t>(noteLength * 3 + ring), 0);
    for (int64_t k = 0; k < 4; ++k)
        for (int64_t n = 0; n < ring; ++n)
            out[size_t(k * noteLength + n)] +=
                scale(isin(tonePhase(n, notes[k], kRate)), envelope(n, samplesOf(6), ring)) / 4;
    return {out};
}

// Ogg Vorbis of the tracks, with a seeded stream serial number.
std::string encodeVorbis(const std::vector<Track>& tracks, int32_t rate, uint32_t serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, long(tracks.size()), rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return std::string();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    std::string out;
    ogg_page page;
    ogg_packet packet;
    auto takePages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    };
    {
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentHeader);
        ogg_stream_packetin(&stream, &codeHeader);
        takePages(true);
    }
    const size_t frames = tracks.front().size();
    const size_t chunk = 1024;
    // The last call writes 0 samples: the end of the stream.
    for (size_t at = 0;; at += chunk) {
        const size_t count = std::min(chunk, frames - std::min(at, frames));
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t c = 0; c < tracks.size(); ++c)
                for (size_t i = 0; i < count; ++i) buffer[c][i] = float(clip16(tracks[c][at + i])) / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, int(count));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                takePages(false);
            }
        }
        if (count == 0) break;
    }
    takePages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

struct Stream {
    std::vector<Track> tracks;
    int32_t rate;
};

std::map<std::string, std::string> textFiles() {
    return {
        {"Sounds/Items/money.snd",
         "// Coins changing hands: one of two, never more than two at once.\n"
         "Sound Sounds/Items/coin1.wav\n"
         "Sound Sounds/Items/coin2.wav\n"
         "MaxCount 2\n"
         "Volume 0.8\n"
         "VolumeVariation 0.2\n"},
        {"Sounds/Player/discoveredGate.snd",
         "// A gate found and activated: one of two rings.\n"
         "Sound Sounds/Player/discoveredGate1.wav\n"
         "Sound Sounds/Player/discoveredGate2.wav\n"
         "MaxCount 1\n"},
        {"Sounds/swordHit.snd",
         "// A blade striking home, a little different every time.\n"
         "Sound Sounds/Combat/swordHit1.wav\n"
         "Sound Sounds/Combat/swordHit2.wav\n"
         "MinDist 96\n"
         "PitchVariation 0.08\n"
         "MaxCountStartedAtOnce 1\n"},
        {"Sounds/heath.lsb",
         "// The open heath: wind all the time, now and then a crow or the crickets.\n"
         "// randomSound name delay interval chance minDistance maxDistance\n"
         "randomSound Sounds/Ambient/crow.wav 10 2 0.5 100 300\n"
         "randomSound Sounds/Ambient/cricket.wav 6 3 0.3 50 200\n"
         "baseSound Sounds/Ambient/wind.wav\n"},
        {"Sounds/barrows.lsb",
         "// The barrows below the heath: the wind in the passages, now and then the\n"
         "// crickets in the stones.\n"
         "// randomSound name delay interval chance minDistance maxDistance\n"
         "randomSound Sounds/Ambient/cricket.wav 12 4 0.2 50 200\n"
         "baseSound Sounds/Ambient/wind.wav\n"},
    };
}

std::map<std::string, std::string> waveFiles() {
    return {
        {"Sounds/Steps/footstep.wav", wave({footstep()}, kRate, 16)},
        {"Sounds/Combat/swing.wav", wave(swing(), kRate, 8)},
        {"Sounds/Combat/cast.wav", wave({cast()}, kRate, 16)},
        {"Sounds/Creatures/fall.wav", wave({fall()}, kRate, 16)},
        {"Sounds/Creatures/bite.wav", wave({bite()}, kRate, 16)},
        {"Sounds/Creatures/yelp.wav", wave({yelp()}, kRate, 16)},
        {"Sounds/Creatures/flutter.wav", wave({flutter()}, kRate, 16)},
        {"Sounds/Creatures/growl.wav", wave({growl()}, kRate, 16)},
        {"Sounds/Creatures/pain.wav", wave({pain()}, kRate, 16)},
        {"Sounds/Player/painWarrior.wav", wave({pain(31000, 0x9A18u)}, kRate, 16)},
        {"Sounds/Player/painRogue.wav", wave({pain(37000, 0x9A19u)}, kRate, 16)},
        {"Sounds/Creatures/chatter.wav", wave({chatter()}, kRate, 16)},
        {"Sounds/Creatures/shriek.wav", wave({shriek()}, kRate, 16)},
        {"Sounds/Creatures/grumble.wav", wave({grumble()}, kRate, 16)},
        {"Sounds/Creatures/moan.wav", wave({moan()}, kRate, 16)},
        {"Sounds/Creatures/gravecall.wav", wave({gravecall()}, kRate, 16)},
        {"Sounds/Creatures/bark.wav", wave({bark()}, kRate, 16)},
        {"Sounds/Creatures/whine.wav", wave({whine()}, kRate, 16)},
        {"Sounds/Creatures/gnaw.wav", wave({gnaw()}, kRate, 16)},
        {"Sounds/Items/coin1.wav", wave({coin(210000)}, kRate, 16)},
        {"Sounds/Items/coin2.wav", wave({coin(247000)}, kRate, 16)},
        // A worn item breaking: a dull, low clang.
        {"Sounds/Items/itemBroke.wav", wave({swordHit(61000, 0x5003u)}, kRate, 16)},
        // Life drawn from a victim and power burnt away: a bright and a dull ring.
        {"Sounds/Magic/lifesteal.wav", wave({coin(88000)}, kRate, 16)},
        {"Sounds/Magic/powerburn.wav", wave({swordHit(52000, 0x5004u)}, kRate, 16)},
        {"Sounds/Combat/swordHit1.wav", wave({swordHit(131000, 0x5001u)}, kRate, 16)},
        {"Sounds/Combat/swordHit2.wav", wave({swordHit(117000, 0x5002u)}, kRate, 16)},
        {"Sounds/Ambient/crow.wav", wave({crow()}, kRate, 16)},
        {"Sounds/Ambient/cricket.wav", wave({cricket()}, kRate, 16)},
        {"Sounds/Ambient/wind.wav", wave({wind()}, kRate, 16)},
        {"Sounds/Ambient/fireCrackle.wav", wave({fireCrackle()}, kRate, 16)},
        // Rain in three strengths, each a seamless loop, and thunder.
        {"Sounds/Weather/rainLight.wav", wave({rain(1200, 6, 1, 0x4A01u)}, kRate, 16)},
        {"Sounds/Weather/rainMedium.wav", wave({rain(3000, 14, 2, 0x4A02u)}, kRate, 16)},
        {"Sounds/Weather/rainHard.wav", wave({rain(6000, 30, 3, 0x4A03u)}, kRate, 16)},
        {"Sounds/Weather/thunder.wav", wave({thunder()}, kRate, 16)},
        // The interface's cues: rings for good news, clangs for bad.
        {"Sounds/Interface/itemPickup.wav", wave({coin(160000)}, kRate, 16)},
        {"Sounds/Interface/itemRepair.wav", wave({swordHit(98000, 0x5101u)}, kRate, 16)},
        {"Sounds/Interface/questComplete.wav", wave({coin(330000)}, kRate, 16)},
        {"Sounds/Interface/questFailed.wav", wave({swordHit(44000, 0x5102u)}, kRate, 16)},
        {"Sounds/Interface/messageAlert.wav", wave({coin(280000)}, kRate, 16)},
        {"Sounds/Interface/chatAlert.wav", wave({coin(360000)}, kRate, 16)},
        {"Sounds/Interface/invalidAction.wav", wave({swordHit(36000, 0x5103u)}, kRate, 16)},
        {"Sounds/Interface/lostEffect.wav", wave({coin(120000)}, kRate, 16)},
        {"Sounds/Interface/buyItem.wav", wave({coin(230000)}, kRate, 16)},
        {"Sounds/Interface/sellItem.wav", wave({coin(190000)}, kRate, 16)},
        {"Sounds/Interface/useSlot.wav", wave({cast()}, kRate, 16)},
        {"Sounds/Interface/skillIncrease.wav", wave({coin(400000)}, kRate, 16)},
        {"Sounds/Interface/attributeIncrease.wav", wave({coin(440000)}, kRate, 16)},
        {"Sounds/Interface/wonGame.wav", wave({coin(520000)}, kRate, 16)},
        {"Sounds/Interface/lostGame.wav", wave({swordHit(30000, 0x5104u)}, kRate, 16)},
        {"Sounds/Interface/townAttackWarning.wav", wave({swordHit(150000, 0x5105u)}, kRate, 16)},
        // The menus' controls: a bright tick when chosen, a faint one under
        // the mouse.
        {"Sounds/Interface/uiSelect.wav", wave({coin(480000)}, kRate, 16)},
        {"Sounds/Interface/uiHover.wav", wave({coin(600000)}, kRate, 16)},
        // A help topic offered: a clear ring between the two.
        {"Sounds/Interface/newHelpTopic.wav", wave({coin(540000)}, kRate, 16)},
        // A gulp: the low wet knock of a bottle emptied.
        {"Sounds/Items/drinkUse.wav", wave({bite()}, kRate, 16)},
        // The hero's own feedback: soft rings while busy, clangs for chests
        // and stashes, a tick for a quest's last minute, a low pulse for
        // failing health.
        {"Sounds/Player/identifying.wav", wave({coin(140000)}, kRate, 16)},
        {"Sounds/Player/doneIdentifying.wav", wave({coin(420000)}, kRate, 16)},
        {"Sounds/Player/openingChest.wav", wave({swordHit(70000, 0x5301u)}, kRate, 16)},
        {"Sounds/Player/searchingStash.wav", wave({swordHit(56000, 0x5302u)}, kRate, 16)},
        {"Sounds/Player/searchingBody.wav", wave({gnaw()}, kRate, 16)},
        {"Sounds/Player/searchingObject.wav", wave({swordHit(84000, 0x5303u)}, kRate, 16)},
        {"Sounds/Player/creatingGate.wav", wave({cast()}, kRate, 16)},
        {"Sounds/Player/timeTick.wav", wave({coin(600000)}, kRate, 16)},
        {"Sounds/Player/lowHealth.wav", wave({swordHit(24000, 0x5304u)}, kRate, 16)},
        {"Sounds/Player/tradeRequest.wav", wave({coin(300000)}, kRate, 16)},
        // A freed captive's bright thanks.
        {"Sounds/Creatures/rescue.wav", wave({coin(175000)}, kRate, 16)},
        // A gate activated: two bright rings; a trip through a gate: the
        // rushing cast.
        {"Sounds/Player/discoveredGate1.wav", wave({coin(330000)}, kRate, 16)},
        {"Sounds/Player/discoveredGate2.wav", wave({coin(440000)}, kRate, 16)},
        {"Sounds/Objects/teleport.wav", wave({cast()}, kRate, 16)},
    };
}

std::map<std::string, Stream> streams() {
    return {
        {"Sounds/debugBeep.ogg", Stream{beep(), kBeepRate}},
        {"Sounds/Music/theme.ogg", Stream{theme(), kMusicRate}},
        {"Sounds/Music/battle.ogg", Stream{battle(), kMusicRate}},
        {"Sounds/Player/resurrect.ogg", Stream{resurrection(), kRate}},
        {"Sounds/covenantEliminated.ogg", Stream{beep(), kBeepRate}},
        // Locks: a dull clank when one holds, a bright click when it gives.
        {"Sounds/Objects/doorLocked.ogg", Stream{{swordHit(40000, 0x5201u)}, kRate}},
        {"Sounds/Objects/lockPicked.ogg", Stream{{coin(250000)}, kRate}},
        // Traps: a sharp click as one springs, the hiss of a dart, a bell
        // that wakes the halls and a soft click as one is made safe. The
        // dart is a short high knock: noise does not survive the encoder.
        {"Sounds/Objects/trapClick.ogg", Stream{{swordHit(90000, 0x5203u)}, kRate}},
        {"Sounds/Objects/trapDart.ogg", Stream{{swordHit(160000, 0x5206u)}, kRate}},
        {"Sounds/Objects/alarmBell.ogg", Stream{{coin(176000)}, kRate}},
        {"Sounds/Objects/trapDisarmed.ogg", Stream{{coin(205000)}, kRate}},
        // A rare find on the ground and a hidden way revealed: high rings.
        {"Sounds/Items/uniqueSpawn.ogg", Stream{{coin(480000)}, kRate}},
        {"Sounds/secretFound.ogg", Stream{{coin(300000)}, kRate}},
        // A covenant went to war: a low call falling a fifth.
        {"Sounds/declaredWar.ogg", Stream{hornCall({33000, 22000}, 300), kBeepRate}},
        // A raid began: three quick rising calls.
        {"Sounds/startedRaid.ogg", Stream{hornCall({26200, 33000, 39200}, 150), kBeepRate}},
        // A gamble: a bright ring when it paid, a dull knock when it did not.
        {"Sounds/gamblingSuccess.ogg", Stream{{coin(420000)}, kRate}},
        {"Sounds/gamblingFailure.ogg", Stream{{swordHit(38000, 0x5202u)}, kRate}},
        // A level gained: a call rising through a triad.
        {"Sounds/levelUp.ogg", Stream{hornCall({26200, 33000, 39200, 52400}, 120), kBeepRate}},
        // A recruit joins: two calls, the second higher.
        {"Sounds/newRecruit.ogg", Stream{hornCall({29400, 39200}, 200), kBeepRate}},
        // The own town under attack: a high call and a low one, twice over.
        {"Sounds/alarm.ogg", Stream{hornCall({39200, 29400, 39200, 29400}, 140), kBeepRate}},
        // Another covenant offers a treaty: a soft call and a bright ring.
        {"Sounds/treatyRequest.ogg", Stream{hornCall({33000, 44000}, 180), kBeepRate}},
    };
}

// The committed stream decodes to what was encoded: the same channels,
// rate and length, and samples close to the tracks (the codec is lossy).
bool streamMatches(const std::string& bytes, const Stream& expected, std::string& why) {
    StreamSource source{bytes.data(), int32_t(bytes.size())};
    VorbisStream decoder;
    if (!decoder.open(&source)) return why = "not an Ogg Vorbis stream", false;
    const int32_t channels = int32_t(expected.tracks.size());
    if (decoder.channels() != channels || decoder.rate() != expected.rate) return why = "other channels or rate", false;
    std::vector<int16_t> decoded;
    std::vector<char> block(44100);
    for (;;) {
        const int32_t got = decoder.decode(block.data(), int32_t(block.size()), false);
        if (got <= 0) break;
        const size_t old = decoded.size();
        decoded.resize(old + size_t(got) / 2);
        for (size_t i = 0; i < size_t(got) / 2; ++i)
            decoded[old + i] = int16_t(uint16_t(uint8_t(block[2 * i])) | uint16_t(uint8_t(block[2 * i + 1])) << 8);
    }
    const size_t frames = expected.tracks.front().size();
    if (decoded.size() != frames * size_t(channels)) return why = "another length", false;
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            const double want = clip16(expected.tracks[size_t(c)][i]);
            const double got = decoded[i * size_t(channels) + size_t(c)];
            signal += want * want;
            error += (got - want) * (got - want);
        }
    }
    // Within a tenth of the signal's level: the same sound, not another one.
    if (error > 0.01 * signal) return why = "other sound", false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mksound OUT | mksound --check DIR\n");
        return 2;
    }
    const std::string folder = args.front();
    std::map<std::string, std::string> exact = waveFiles();
    for (const auto& [path, text] : textFiles()) exact[path] = text;
    const std::map<std::string, Stream> encoded = streams();
    if (check) {
        int differences = countDifferingFiles(folder, exact);
        for (const auto& [path, stream] : encoded) {
            std::string onDisk, why;
            if (!readFileBytes(folder + "/" + path, onDisk)) {
                std::fprintf(stderr, "missing: %s\n", path.c_str());
                ++differences;
            } else if (!streamMatches(onDisk, stream, why)) {
                std::fprintf(stderr, "differs: %s (%s)\n", path.c_str(), why.c_str());
                ++differences;
            }
        }
        if (differences)
            std::fprintf(stderr, "%d files are not what mksound writes; run mksound %s\n", differences, folder.c_str());
        return differences ? 1 : 0;
    }
    for (const auto& [path, stream] : encoded) {
        const std::string bytes = encodeVorbis(stream.tracks, stream.rate, 0x7468u + uint32_t(path.size()));
        if (bytes.empty()) {
            std::fprintf(stderr, "cannot encode %s\n", path.c_str());
            return 1;
        }
        exact[path] = bytes;
    }
    for (const auto& [path, bytes] : exact) {
        if (!writeFileBytes(folder + "/" + path, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), path.c_str());
            return 1;
        }
    }
    return 0;
}
