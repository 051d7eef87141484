// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesised sounds: the effects, the instruments, the menu theme and the packages' songs,
// all made sample by sample and encoded to mp3 by ffmpeg.
#include "art.h"
#include "process.h"
#include "util.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace assetgen {

namespace {
// Builds sounds as mono float buffers at 44100 samples a second and writes them out as WAV or mp3.
// Small generators make tones and noise, and a mixer adds them into one buffer at given times in
// seconds. Effects are mixed from these by name; songs are rendered from note lists, one pass at a
// time, and the passes are joined. Mixed levels may go beyond 1 on the way, so both paths scale
// the finished buffer to a fixed peak before it is returned.
constexpr float kSr = static_cast<float>(kSampleRate);

using Buffer = std::vector<float>;

Buffer silence(float secs) {
    return Buffer(static_cast<size_t>(secs * kSr), 0.0f);
}

// Sums into what is already there and grows the buffer with silence when the new sound ends later,
// so parts may overlap and come in any order. The start time must not be negative, as it becomes
// an unsigned index.
void add(Buffer& out, const Buffer& in, float at, float gain = 1) {
    size_t start = static_cast<size_t>(at * kSr);
    if (out.size() < start + in.size()) out.resize(start + in.size(), 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
        out[start + i] += in[i] * gain;
}

enum class Wave { Sine, Square, Saw, Triangle };
// The phase counts cycles, not radians, and only its fraction matters: 3.25 reads as 0.25. The
// triangle starts at its top, 1 at phase 0 and -1 at 0.5, so it relies on the attack in tone for a
// soft start.
float osc(Wave w, float phase) {
    float p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine:
        return std::sin(2 * kPi * p);
    case Wave::Square:
        return p < 0.5f ? 0.6f : -0.6f;
    case Wave::Saw:
        return 0.8f * (2 * p - 1);
    case Wave::Triangle:
        return 4 * std::abs(p - 0.5f) - 1;
    }
    return 0;
}

// A tone whose frequency glides from f0 to f1, with attack and exponential decay.
Buffer tone(float f0, float f1, float secs, Wave w, float attack = 0.005f, float decay = 0.0f,
            float vibrato = 0) {
    Buffer b(static_cast<size_t>(secs * kSr));
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = i / kSr, u = t / secs;
        // The glide moves by equal ratios, as pitch is heard: from 380 to 1300 Hz the halfway
        // point is about 703 Hz, not 840. Both frequencies must be above 0. Vibrato is a share of
        // the frequency, so 0.02 sways it by 2 % either way, 5.5 times a second.
        float f = f0 * std::pow(f1 / f0, u) * (1 + vibrato * std::sin(2 * kPi * 5.5f * t));
        // Adding up the phase step by step keeps the wave unbroken while the frequency changes;
        // frequency times time would make it jump.
        phase += f / kSr;
        // Three factors: a linear rise over the attack, a fall to about 37 % after each decay
        // time, and a fade over the last 10 ms that prevents a click at the end. A decay of 0
        // means the tone holds its level.
        float env = std::min(1.0f, t / attack) * (decay > 0 ? std::exp(-t / decay) : 1.0f) *
                    std::min(1.0f, (secs - t) / 0.01f);
        b[i] = osc(w, phase) * env;
    }
    return b;
}

// Unlike in tone, the decay must be above 0 here, as it is divided by without a check.
Buffer noise(float secs, float decay, uint64_t seed, float highpass = 0) {
    Buffer b(static_cast<size_t>(secs * kSr));
    Rng rng(seed);
    float prev = 0, lp = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = i / kSr;
        float v = rng.uniform() * 2 - 1;
        float out = v;
        // The high-pass value is a smoothing factor from 0 to 1, not a frequency. The smoothed
        // signal is taken away from the raw noise, so a larger factor removes more of the lows. At
        // 0 the noise is smoothed instead and sounds duller.
        if (highpass > 0) {
            lp += highpass * (v - lp);
            out = v - lp;
        } else {
            prev += 0.25f * (v - prev);
            out = prev;
        }
        b[i] = out * std::exp(-t / decay) * std::min(1.0f, (secs - t) / 0.005f);
    }
    return b;
}

float midi(float note) {
    // Note 69 is 440 Hz and 12 notes double the frequency, so 60 gives about 261.6 Hz and 81 gives
    // 880 Hz.
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

void normalise(Buffer& b, float peak = 0.85f) {
    float m = 0;
    for (float v : b)
        m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : b)
            v *= peak / m;
}

// The step spreads the note starts. With 0 they sound together; two notes with step 0.07 and
// length 0.35 make 0.42 s.
Buffer chord(const std::vector<float>& notes, float step, float len, Wave w, float decay) {
    Buffer out;
    for (size_t i = 0; i < notes.size(); ++i)
        add(out, tone(midi(notes[i]), midi(notes[i]), len, w, 0.005f, decay), i * step, 0.5f);
    return out;
}

// The gains in each branch set only the balance between its parts, since the final scaling decides
// the loudness. A new effect needs a branch here; a name without one throws.
Buffer effect(const std::string& art) {
    Buffer b;
    if (art == "click") {
        add(b, tone(1800, 1200, 0.04f, Wave::Sine, 0.001f, 0.01f), 0);
        add(b, noise(0.02f, 0.004f, 1, 0.3f), 0, 0.3f);
    } else if (art == "tap") {
        add(b, tone(700, 320, 0.09f, Wave::Sine, 0.002f, 0.03f), 0);
    } else if (art == "tap_poster") {
        b = chord({76, 83}, 0.07f, 0.35f, Wave::Triangle, 0.12f);
    } else if (art == "tap_bubble") {
        add(b, tone(380, 1300, 0.09f, Wave::Sine, 0.002f, 0.05f), 0);
    } else if (art == "bubble_burst") {
        for (int i = 0; i < 4; ++i)
            add(b, tone(500 + i * 220.0f, 1400 + i * 300.0f, 0.06f, Wave::Sine, 0.002f, 0.03f), i * 0.05f,
                0.7f);
    } else if (art == "card_flip") {
        add(b, noise(0.14f, 0.05f, 2, 0.05f), 0);
        add(b, tone(900, 500, 0.05f, Wave::Sine, 0.002f, 0.015f), 0.06f, 0.3f);
    } else if (art == "fish_caught") {
        b = chord({72, 76, 79, 84, 88}, 0.06f, 0.4f, Wave::Sine, 0.15f);
        add(b, noise(0.3f, 0.1f, 3, 0.5f), 0.1f, 0.15f);
    } else if (art == "correct") {
        b = chord({72, 76, 79, 84}, 0.09f, 0.45f, Wave::Triangle, 0.18f);
    } else if (art == "wrong") {
        add(b, tone(midi(55), midi(54), 0.22f, Wave::Square, 0.005f, 0.2f), 0);
        add(b, tone(midi(50), midi(48), 0.38f, Wave::Square, 0.005f, 0.25f), 0.2f);
    } else if (art == "level_complete") {
        b = chord({67, 72, 76, 79}, 0.12f, 0.3f, Wave::Square, 0.15f);
        // Step 0 makes this a block chord. It enters at 0.5 s, while the last note of the run
        // before it, from 0.36 to 0.66 s, is still sounding.
        add(b, chord({72, 76, 79, 84}, 0.0f, 1.1f, Wave::Triangle, 0.6f), 0.5f, 0.9f);
        for (int i = 0; i < 8; ++i)
            add(b, tone(2000 + i * 300.0f, 2600 + i * 300.0f, 0.08f, Wave::Sine, 0.002f, 0.04f),
                0.5f + i * 0.08f, 0.15f);
    } else if (art == "pickup_piece") {
        add(b, tone(440, 880, 0.1f, Wave::Triangle, 0.003f, 0.05f), 0);
    } else if (art == "pickup") {
        add(b, tone(660, 990, 0.07f, Wave::Sine, 0.002f, 0.03f), 0);
        add(b, tone(990, 1320, 0.08f, Wave::Sine, 0.002f, 0.04f), 0.06f);
    } else if (art == "cowbell") {
        add(b, tone(540, 540, 0.7f, Wave::Square, 0.001f, 0.18f), 0);
        add(b, tone(800, 800, 0.7f, Wave::Square, 0.001f, 0.15f), 0);
    } else if (art == "tambourine") {
        for (int i = 0; i < 3; ++i)
            add(b, noise(0.3f, 0.07f, 10 + static_cast<uint64_t>(i), 0.6f), i * 0.11f, 1.0f - i * 0.25f);
    } else if (art == "fart") {
        // Made by hand because the pitch wobbles at two rates while it sinks, which tone cannot
        // do. The frequency stays above 22 Hz even with both wobbles at their lowest.
        Buffer f(static_cast<size_t>(0.75f * kSr));
        float phase = 0;
        Rng rng("fart");
        for (size_t i = 0; i < f.size(); ++i) {
            float t = i / kSr;
            float freq = 85 + 25 * std::sin(2 * kPi * 7 * t) + 15 * std::sin(2 * kPi * 2.3f * t) - 30 * t;
            phase += freq / kSr;
            float env = std::min(1.0f, t / 0.03f) * std::min(1.0f, (0.75f - t) / 0.15f);
            f[i] = (osc(Wave::Saw, phase) * 0.8f + (rng.uniform() - 0.5f) * 0.5f) * env;
        }
        b = f;
    } else if (art == "drum") {
        add(b, tone(130, 45, 0.55f, Wave::Sine, 0.001f, 0.18f), 0);
        add(b, noise(0.05f, 0.015f, 4), 0, 0.5f);
    } else if (art == "kazoo") {
        for (auto [n, at, len] : {std::tuple{67.0f, 0.0f, 0.25f}, {72.0f, 0.25f, 0.25f}, {76.0f, 0.5f, 0.5f}})
            add(b, tone(midi(n), midi(n), len, Wave::Saw, 0.02f, 0, 0.02f), at, 0.7f);
        add(b, noise(1.0f, 1.0f, 5, 0.7f), 0, 0.05f);
    } else if (art == "bicyclebell") {
        // Two strokes 0.22 s apart. The higher partials are quieter and die away sooner, as in
        // struck metal.
        for (int k = 0; k < 2; ++k) {
            add(b, tone(2200, 2200, 0.6f, Wave::Sine, 0.001f, 0.2f), k * 0.22f);
            add(b, tone(3150, 3150, 0.6f, Wave::Sine, 0.001f, 0.15f), k * 0.22f, 0.6f);
            add(b, tone(5050, 5050, 0.4f, Wave::Sine, 0.001f, 0.08f), k * 0.22f, 0.3f);
        }
    } else if (art == "trumpet") {
        for (auto [n, at, len] :
             {std::tuple{67.0f, 0.0f, 0.18f}, {67.0f, 0.2f, 0.18f}, {72.0f, 0.4f, 0.6f}}) {
            add(b, tone(midi(n), midi(n), len, Wave::Saw, 0.03f, 0.6f, 0.01f), at, 0.6f);
            add(b, tone(midi(n + 12), midi(n + 12), len, Wave::Square, 0.04f, 0.5f), at, 0.15f);
        }
    } else {
        throw std::runtime_error("no sound effect '" + art + "'");
    }
    normalise(b);
    return b;
}

// [SECTION] Songs: public-domain nursery tunes, written as (MIDI note, beats); 0 is a rest.
using Tune = std::vector<std::pair<int, float>>;
const std::map<std::string, Tune>& tunes() {
    static const std::map<std::string, Tune> t{
        {"twinkle_twinkle",
         {{60, 1}, {60, 1}, {67, 1}, {67, 1}, {69, 1}, {69, 1}, {67, 2}, {65, 1}, {65, 1}, {64, 1}, {64, 1},
          {62, 1}, {62, 1}, {60, 2}, {67, 1}, {67, 1}, {65, 1}, {65, 1}, {64, 1}, {64, 1}, {62, 2}, {67, 1},
          {67, 1}, {65, 1}, {65, 1}, {64, 1}, {64, 1}, {62, 2}, {60, 1}, {60, 1}, {67, 1}, {67, 1}, {69, 1},
          {69, 1}, {67, 2}, {65, 1}, {65, 1}, {64, 1}, {64, 1}, {62, 1}, {62, 1}, {60, 2}}},
        {"frere_jacques",
         {{60, 1},    {62, 1},    {64, 1}, {60, 1}, {60, 1},    {62, 1},    {64, 1},    {60, 1},
          {64, 1},    {65, 1},    {67, 2}, {64, 1}, {65, 1},    {67, 2},    {67, 0.5f}, {69, 0.5f},
          {67, 0.5f}, {65, 0.5f}, {64, 1}, {60, 1}, {67, 0.5f}, {69, 0.5f}, {67, 0.5f}, {65, 0.5f},
          {64, 1},    {60, 1},    {60, 1}, {55, 1}, {60, 2},    {60, 1},    {55, 1},    {60, 2}}},
        {"itsy_bitsy_spider",
         {{55, 0.5f}, {60, 1},    {60, 0.5f}, {60, 1},    {62, 0.5f}, {64, 1.5f}, {64, 1},    {64, 0.5f},
          {62, 1},    {60, 0.5f}, {62, 1},    {64, 0.5f}, {60, 3},    {64, 1.5f}, {64, 1},    {65, 0.5f},
          {67, 3},    {67, 1.5f}, {65, 1},    {64, 0.5f}, {65, 1},    {67, 0.5f}, {64, 3},    {60, 1.5f},
          {60, 1},    {62, 0.5f}, {64, 3},    {64, 1.5f}, {62, 1},    {60, 0.5f}, {62, 1},    {64, 0.5f},
          {60, 1.5f}, {55, 1},    {55, 0.5f}, {60, 1},    {60, 0.5f}, {60, 1},    {62, 0.5f}, {64, 1.5f},
          {64, 1},    {64, 0.5f}, {62, 1},    {60, 0.5f}, {62, 1},    {64, 0.5f}, {60, 3}}},
        {"bear_went_over_the_mountain",
         {{60, 1}, {64, 0.5f}, {64, 1}, {64, 0.5f}, {62, 1}, {64, 0.5f}, {65, 1.5f}, {64, 1.5f},
          {64, 1}, {62, 0.5f}, {62, 1}, {62, 0.5f}, {60, 1}, {62, 0.5f}, {64, 1.5f}, {60, 1.5f},
          {60, 1}, {64, 0.5f}, {64, 1}, {64, 0.5f}, {62, 1}, {64, 0.5f}, {65, 1.5f}, {69, 1.5f},
          {67, 1}, {67, 0.5f}, {67, 1}, {65, 0.5f}, {62, 1}, {64, 0.5f}, {60, 3}}},
        {"theme",
         {{67, 0.5f}, {69, 0.5f}, {72, 1},    {69, 0.5f}, {67, 0.5f}, {64, 1},    {62, 0.5f}, {64, 0.5f},
          {67, 1},    {64, 1},    {60, 0.5f}, {62, 0.5f}, {64, 1},    {67, 0.5f}, {69, 0.5f}, {67, 1},
          {64, 0.5f}, {62, 0.5f}, {60, 2},    {72, 0.5f}, {74, 0.5f}, {76, 1},    {74, 0.5f}, {72, 0.5f},
          {69, 1},    {67, 0.5f}, {69, 0.5f}, {72, 1},    {67, 1},    {64, 0.5f}, {67, 0.5f}, {69, 1},
          {67, 0.5f}, {64, 0.5f}, {62, 1},    {64, 0.5f}, {62, 0.5f}, {60, 2}}},
    };
    return t;
}

// The transposition is in semitones and moves lead and bass together, so the harmony is kept. The
// vibrato is the share that tone expects.
struct Voice {
    int transpose;
    Wave lead;
    float vibrato;
    float bpm;
};
Voice voiceFor(const std::string& lang) {
    if (lang == "se") return {2, Wave::Triangle, 0.004f, 104};
    if (lang == "no") return {-3, Wave::Sine, 0.008f, 96};
    if (lang == "nl") return {5, Wave::Square, 0.003f, 108};
    return {0, Wave::Triangle, 0.0f, 100}; // dk and the shared theme
}

// One pass of the tune with a bass on every beat and a soft click of the beat.
Buffer renderTune(const Tune& tune, const Voice& v, bool lead2) {
    float beat = 60.0f / v.bpm;
    Buffer out;
    float t = 0;
    for (auto [note, beats] : tune) {
        // Times scale with the note: it sounds for 92 % of its length, so repeated notes are heard
        // apart. A rest adds no sound but still moves the time on.
        float len = beats * beat;
        if (note > 0) {
            float f = midi(static_cast<float>(note + v.transpose));
            add(out, tone(f, f, len * 0.92f, v.lead, 0.01f, len * 1.5f, v.vibrato), t, 0.55f);
            add(out, tone(f * 2, f * 2, len * 0.9f, Wave::Sine, 0.01f, len * 0.8f), t, lead2 ? 0.18f : 0.08f);
        }
        t += len;
    }
    // Bass: the root of the key on the first and third beat of every bar of four.
    for (float b = 0; b + beat <= t; b += 2 * beat) {
        // The root changes with each bar of four: beats 0 and 2 play note 48, beats 4 and 6 play
        // 43, before transposition.
        int root = (static_cast<int>(b / beat) / 4) % 2 ? 43 : 48;
        float f = midi(static_cast<float>(root + v.transpose));
        add(out, tone(f, f, beat * 1.6f, Wave::Triangle, 0.01f, 0.5f), b, 0.3f);
        add(out, noise(0.04f, 0.01f, static_cast<uint64_t>(b * 1000), 0.5f), b, 0.06f);
    }
    // Cuts a bass note that rings past the end and fills the gap after a short last note, so a
    // pass lasts exactly its beats and the next one starts in time.
    out.resize(static_cast<size_t>(t * kSr), 0.0f);
    return out;
}
} // namespace

std::vector<float> synthEffect(const std::string& art) {
    return effect(art);
}

std::vector<float> synthSong(const Entry& e) {
    auto it = tunes().find(e.art);
    if (it == tunes().end()) throw std::runtime_error("no tune '" + e.art + "'");
    Voice v = voiceFor(e.raw.value("lang", std::string("dk")));
    bool loop = e.params.value("loops", false);
    // A loop takes this tempo in place of the language's own, but keeps its key, wave and vibrato.
    if (loop) v.bpm = 120;
    Buffer song;
    // Songs run 30 to 60 s: the tune is repeated, the last pass an octave higher in the lead.
    float total = 0;
    int pass = 0;
    Buffer one = renderTune(it->second, v, false);
    float len = one.size() / kSr;
    // Enough passes to reach 30 s, and at least one. A tune of 48 beats at 100 bpm lasts 28.8 s,
    // so it gets 2 passes and 57.6 s; 28 beats at 120 bpm last 14 s and get 3 passes, 42 s.
    int passes = std::max(1, static_cast<int>(std::ceil(30.0f / len)));
    // The first pass is always taken, however long the tune; a later one only if the song stays
    // within 60 s.
    while (pass < passes && (pass == 0 || total + len <= 60.0f)) {
        // Odd passes are rendered again with a louder octave above the lead; even ones reuse the
        // first buffer.
        Buffer b = pass % 2 ? renderTune(it->second, v, true) : one;
        add(song, b, total);
        total += len;
        ++pass;
    }
    song.resize(static_cast<size_t>(total * kSr), 0.0f);
    // Silence adds nothing to the sum and only lengthens the buffer. A loop goes without it, as
    // the gap would be heard at every restart.
    if (!loop) add(song, silence(0.8f), total); // a little air after the last note
    normalise(song, 0.8f);
    return song;
}

void writeWav(const std::vector<float>& samples, const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + file);
    // These write the number's bytes as they lie in memory, which suits WAV only on a
    // little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 for the rest of the header, plus the
    // data. One second has 88200 data bytes, so 88236 is written.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // Plain PCM, one channel, 2 bytes a sample, so 88200 bytes a second. These must agree with the
    // 16-bit samples written below.
    u32(16), u16(1), u16(1), u32(kSampleRate), u32(kSampleRate * 2), u16(2), u16(16);
    out.write("data", 4);
    u32(bytes);
    // The clamp comes before the conversion, so 1.2 becomes 32767 and does not wrap round to a
    // negative sample.
    for (float v : samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
}

// The samples go to ffmpeg through its standard input as raw floats. Raw data has no header, so
// format, rate and channel count must stand before the input option. An existing file is
// overwritten, and the bit-exact flag and dropped metadata keep varying details out of the output.
void encodeMp3(const std::vector<float>& samples, const std::string& file) {
    runProgram({"ffmpeg",
                "-nostdin",
                "-hide_banner",
                "-loglevel",
                "error",
                "-y",
                "-f",
                "f32le",
                "-ar",
                std::to_string(kSampleRate),
                "-ac",
                "1",
                "-i",
                "pipe:0",
                "-c:a",
                "libmp3lame",
                "-b:a",
                "96k",
                "-fflags",
                "+bitexact",
                "-map_metadata",
                "-1",
                "-f",
                "mp3",
                file},
               [&](const auto& write) { write(samples.data(), samples.size() * sizeof(float)); });
}

} // namespace assetgen
