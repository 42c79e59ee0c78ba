// Sound synthesis: noise, oscillators and envelopes for the effects, a small sequencer for the
// music. Everything is seeded, so every build writes the same bytes.
#include "Sounds.h"

#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace gen {
namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

using Samples = std::vector<double>;

// Returns a zeroed buffer whose length is the truncated sample count, e.g. 0.5 s gives 11025
// samples; 0 s gives an empty buffer.
Samples Silence(double seconds) {
    return Samples(size_t(seconds * kRate), 0.0);
}

// Normalises the buffer so its loudest sample lands at `gain` of full scale, then writes a mono
// 16-bit PCM WAV with a 44-byte header; returns false if the file cannot be opened or fully
// written.
bool WriteWav(const std::string &file, const Samples &samples, double gain) {
    // Starting just above zero keeps the division defined for an all-silent buffer, which then
    // writes zeros.
    double peak = 1e-9;
    for (double s : samples)
        peak = std::max(peak, std::fabs(s));
    std::vector<uint8_t> out;
    // WAV fields are little-endian, so the lowest byte goes out first.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    uint32_t bytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // sample data.
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    // Byte rate, then block align: 2 bytes per frame for one 16-bit channel.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    // Each sample is scaled, clamped to [-1, 1] and rounded to int16; half the peak at gain 0.8
    // becomes 0.4 × 32767 ≈ 13107.
    for (double s : samples)
        u16(uint16_t(int16_t(std::lround(std::clamp(s / peak * gain, -1.0, 1.0) * 32767))));
    // The deleter closes the file on every return; if fopen fails, f is null and the function
    // returns false.
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(file.c_str(), "wb"), std::fclose);
    return f && std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
}

// One-pole low-pass and the high-pass it leaves.
struct LowPass {
    double k, y = 0;
    // k is the fraction of the gap to the input that is closed each sample; a 3000 Hz cutoff gives
    // about 0.57.
    explicit LowPass(double cutoff) : k(1 - std::exp(-kTau * cutoff / kRate)) {}
    // Keeps state, so samples must arrive in order and one instance filters only one stream.
    double operator()(double x) { return y += k * (x - y); }
};

struct Noise {
    CRandom random;
    explicit Noise(uint32_t seed) : random(seed) {}
    // Uniform in [-1, 1) from the seeded generator, so the same seed always gives the same noise.
    double operator()() { return random.Real(-1, 1); }
};

// A tone whose pitch glides from `from` to `to` Hz; `shape` 0 sine, 1 square, 2 saw, 3 triangle.
void Tone(Samples &out, double at, double seconds, double from, double to, int shape, double volume,
          double attack, double release) {
    // Phase is kept in cycles and accumulated rather than computed from t, so a gliding frequency
    // stays continuous.
    double phase = 0;
    size_t start = size_t(at * kRate), count = size_t(seconds * kRate);
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kRate, f = from + (to - from) * t / seconds;
        phase += f / kRate;
        double p = phase - std::floor(phase), v;
        switch (shape) {
        case 0:
            v = std::sin(kTau * p);
            break;
        case 1:
            // The square is held at ±0.6 rather than ±1.
            v = p < 0.5 ? 0.6 : -0.6;
            break;
        case 2:
            v = 2 * p - 1;
            break;
        default:
            // The triangle is +1 at the start and end of each cycle and −1 at its middle.
            v = 4 * std::fabs(p - 0.5) - 1;
            break;
        }
        // The envelope rises linearly over `attack`, holds at 1, then falls to 0 over the last
        // `release` seconds. The 1e-4 floor keeps a zero attack or release from dividing by zero.
        // An attack of 0.002 s rises over about 44 samples.
        double env = std::min({1.0, t / std::max(attack, 1e-4), (seconds - t) / std::max(release, 1e-4)});
        // Samples past the buffer's end are dropped, and the tone is added to what the buffer
        // already holds.
        if (start + i < out.size())
            out[start + i] += v * volume * std::max(0.0, env);
    }
}

// Noise with an exponential decay through a low-pass at `cutoff`.
void Burst(Samples &out, double at, double seconds, double decay, double cutoff, double volume,
           uint32_t seed) {
    Noise noise(seed);
    LowPass lp(cutoff);
    size_t start = size_t(at * kRate);
    // Stops at the buffer's end or after `seconds`, whichever comes first. `decay` is the time
    // constant: after `decay` seconds the level is 1/e of its start.
    for (size_t i = 0; start + i < out.size() && double(i) < seconds * kRate; ++i)
        out[start + i] += lp(noise()) * volume * std::exp(-double(i) / kRate / decay);
}

void Shotgun(Samples &s) {
    // A bright burst and a duller, louder one, under a sine thump that falls from 90 to 40 Hz.
    Burst(s, 0, 0.7, 0.12, 3000, 1.0, 11);
    Burst(s, 0, 0.7, 0.25, 500, 1.2, 12);
    Tone(s, 0, 0.35, 90, 40, 0, 0.9, 0.002, 0.3);
}

void Reload(Samples &s) {
    for (double at : {0.05, 0.32}) {
        // Each of the two clicks is a short bright burst, a brief high ping and a softer burst 70
        // ms later; the seeds come from the start time, so the two clicks differ.
        Burst(s, at, 0.06, 0.01, 6000, 1.0, uint32_t(at * 100));
        Tone(s, at, 0.08, 2400, 2300, 0, 0.25, 0.001, 0.07);
        Burst(s, at + 0.07, 0.08, 0.015, 2500, 0.7, uint32_t(at * 100) + 1);
    }
}

void Swing(Samples &s) {
    // A noise whoosh through a state-variable filter whose band sweeps up and back down across the
    // whole buffer.
    Noise noise(21);
    double lowY = 0, bandY = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / double(s.size());
        // The centre is 400 Hz at both ends and 2600 Hz at the midpoint.
        double f = 400 + 2200 * std::sin(t * 3.14159); // a swept band
        // The filter's tuning coefficient for centre f; the 0.5 factor on bandY sets how wide the
        // band is.
        double k = 2 * std::sin(3.14159 * f / kRate);
        double x = noise();
        lowY += k * bandY;
        double high = x - lowY - 0.5 * bandY;
        bandY += k * high;
        // Writes rather than adds; the squared sine fades the sound in and out over the buffer
        // length that Sounds_Write gave it.
        s[i] = bandY * std::pow(std::sin(t * 3.14159), 2);
    }
}

void Coin(Samples &s) {
    // Two square notes; the second has a sine an octave above it (2638 = 2 × 1319) and a long
    // release for the ring.
    Tone(s, 0, 0.09, 988, 988, 1, 0.5, 0.002, 0.02);
    Tone(s, 0.08, 0.35, 1319, 1319, 1, 0.5, 0.002, 0.3);
    Tone(s, 0.08, 0.35, 2638, 2638, 0, 0.15, 0.002, 0.3);
}

// A resonance at `centre` Hz: a two-pole band-pass filter (constant peak gain).
struct BandPass {
    double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(double centre, double q) {
        // w is the centre in radians per sample and alpha sets the bandwidth from q. Every
        // coefficient is divided by a0, so the recurrence needs no division.
        double w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        // The x1 feed-forward term is zero for this band-pass, so only x and x2 feed forward.
        double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        // Shifts the two-sample histories; the old x1 and y1 must move into x2 and y2 before they
        // are overwritten.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// A cry: a buzzing voice whose pitch falls, shaped by two vowel resonances that close from "ah"
// towards "oh", with breath.
void Cry(Samples &s, double from, double to, double seconds, uint32_t seed) {
    Samples voice = Silence(seconds);
    // The buzz is a sawtooth glide whose release covers the last 60% of the cry.
    Tone(voice, 0, seconds, from, to, 2, 1.0, 0.015, seconds * 0.6);
    Noise noise(seed);
    // Of the four cries, only the two enemy ones (starting at 170 and 150 Hz) take the lower set.
    const double low = from < 200 ? 0.85 : 1.0; // a deeper voice has lower resonances
    // All four filters run on every sample, so their states stay current while the crossfade moves
    // between the pairs.
    BandPass open1(750 * low, 4), open2(1250 * low, 5), closed1(480 * low, 4), closed2(850 * low, 5);
    for (size_t i = 0; i < voice.size() && i < s.size(); ++i) {
        // t runs from 0 to 1 across the voice, crossfading the open pair into the closed pair; the
        // low noise adds breath.
        double t = double(i) / double(voice.size()), v = voice[i] + noise() * 0.08;
        s[i] += (1 - t) * (open1(v) + 0.6 * open2(v)) + t * (closed1(v) + 0.6 * closed2(v));
    }
}

void Jump(Samples &s) {
    Tone(s, 0, 0.14, 280, 620, 1, 0.6, 0.005, 0.08);
}

// ---- music ------------------------------------------------------------------------------

double Midi(int note) {
    // Equal temperament around note 69 at 440 Hz: note 57 gives 220 Hz and note 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

struct Song {
    double beat; // seconds per beat
    int beats;   // length of the loop
    Samples mix;
    // The mix holds exactly one loop; 138 bpm over 64 beats is about 27.8 s.
    Song(double bpm, int beatCount)
        : beat(60.0 / bpm), beats(beatCount), mix(size_t(beat * beatCount * kRate)) {}

    // Adds into a scratch buffer and folds whatever runs past the end back to the start, so the
    // loop joins without a click.
    void Add(double at, const std::function<void(Samples &)> &voice, double seconds) {
        Samples scratch = Silence(seconds);
        voice(scratch);
        // `at` is given in beats and becomes a sample offset into the loop.
        size_t start = size_t(at * beat * kRate);
        // The modulo wraps the tail of a late sound onto the start of the loop.
        for (size_t i = 0; i < scratch.size(); ++i)
            mix[(start + i) % mix.size()] += scratch[i];
    }
    void Note(double at, double length, int note, int shape, double volume) {
        // Lengths are in beats; the release is half the note, so each note fades across its second
        // half.
        double seconds = length * beat;
        Add(
            at,
            [=](Samples &s) {
                Tone(s, 0, seconds, Midi(note), Midi(note), shape, volume, 0.01, seconds * 0.5);
            },
            seconds);
    }
    void Kick(double at) {
        Add(
            at, [](Samples &s) { Tone(s, 0, 0.25, 120, 40, 0, 1.0, 0.002, 0.2); }, 0.25);
    }
    void Snare(double at) {
        // The seed comes from the hit's beat, so each snare in the loop has its own noise but
        // every build repeats it.
        Add(
            at, [at](Samples &s) { Burst(s, 0, 0.2, 0.06, 5000, 0.6, uint32_t(at * 8) + 3); }, 0.2);
    }
    void Hat(double at) {
        Add(
            at,
            [at](Samples &s) {
                // Subtracting the noise's own 3000 Hz low-pass leaves only the highs, a thin tick;
                // n and s are both 0.05 s long.
                Samples n = Silence(0.05);
                Burst(n, 0, 0.05, 0.012, 9000, 0.25, uint32_t(at * 8) + 5);
                LowPass lp(3000);
                for (size_t i = 0; i < n.size(); ++i)
                    s[i] += n[i] - lp(n[i]);
            },
            0.05);
    }
};

// Chords by root note; each bar a root, bass on the beats, the melody an arpeggio with variation.
void Title(Samples &out) {
    Song song(84, 32);                                     // eight bars of four
    const int roots[8] = {57, 53, 48, 55, 57, 53, 52, 52}; // A F C G A F E E
    const int melody[32] = {69, 72, 76, 74, 72, 69, 72, 65, 67, 72, 76, 79, 74, 71, 67, 71,
                            69, 72, 76, 81, 77, 72, 69, 65, 64, 68, 71, 76, 74, 71, 68, 64};
    for (int bar = 0; bar < 8; ++bar) {
        int root = roots[bar];
        // The A and E bars are flagged minor, but the next line gives E a major third anyway, so
        // only A bars play a minor third.
        bool minor = root == 57 || root == 52;
        for (int step = 0; step < 4; ++step) {
            double at = bar * 4 + step;
            // Bass plays the root an octave down, one triangle note per beat.
            song.Note(at, 1, root - 12, 3, 0.45);
            int third = (root == 52) ? 4 : (minor ? 3 : 4);
            // Two eighth notes per beat. On even steps k = 0 plays the root and k = 1 the fifth;
            // on odd steps k = 0 plays the third and k = 1 the root. An A bar therefore runs A E C
            // A A E C A.
            for (int k = 0; k < 2; ++k)
                song.Note(at + k * 0.5, 0.5, root + (step + k) % 2 * (k ? 7 : third), 0, 0.12);
            song.Note(at, 1.0, melody[bar * 4 + step], 1, 0.16);
        }
        // Kick on beat one, snare on beat three, and a hat on every off-beat.
        song.Kick(bar * 4);
        song.Snare(bar * 4 + 2);
        for (int h = 0; h < 4; ++h)
            song.Hat(bar * 4 + h + 0.5);
    }
    // The finished loop replaces whatever `out` held.
    out = std::move(song.mix);
}

void Level(Samples &out) {
    Song song(138, 64);                    // sixteen bars
    const int roots[4] = {45, 45, 48, 43}; // A A C G
    const int riff[8] = {0, 0, 12, 0, 10, 0, 7, 5};
    const int lead[16] = {76, 74, 72, 69, 72, 74, 76, 79, 77, 76, 74, 72, 74, 72, 71, 69};
    for (int bar = 0; bar < 16; ++bar) {
        int root = roots[bar % 4];
        // An eighth-note saw riff over the bar's root; each note lasts 0.45 beat, leaving a small
        // gap.
        for (int e = 0; e < 8; ++e)
            song.Note(bar * 4 + e * 0.5, 0.45, root + riff[e], 2, 0.35);
        // Beats where (bar + q) % 3 is 2 are rests, so the gaps shift from bar to bar. The lead's
        // sixteen notes repeat every four bars and drop a whole tone in each fourth bar.
        if (bar >= 4) // the lead comes in after the first phrase
            for (int q = 0; q < 4; ++q)
                if ((bar + q) % 3 != 2)
                    song.Note(bar * 4 + q, 0.9, lead[(bar * 4 + q) % 16] - (bar % 4 == 3 ? 2 : 0), 1, 0.14);
        for (int q = 0; q < 4; ++q) {
            // Kicks on beats one and three, snares on two and four, and a hat on every off-beat.
            if (q % 2 == 0)
                song.Kick(bar * 4 + q);
            else
                song.Snare(bar * 4 + q);
            song.Hat(bar * 4 + q + 0.5);
        }
        // Every fourth bar adds a kick on its last off-beat.
        if (bar % 4 == 3)
            song.Kick(bar * 4 + 3.5);
    }
    out = std::move(song.mix);
}

} // namespace

// Renders each entry into its own buffer and writes it as <name>.wav. A failed write is reported
// on stderr and the rest are still written; the function then returns false.
bool Sounds_Write(const std::string &folder) {
    std::filesystem::create_directories(folder);
    struct Effect {
        const char *name;
        double seconds, gain;
        std::function<void(Samples &)> make;
    };
    // The music entries have 0 seconds: their buffers start empty, Level and Title replace them
    // with a whole loop, and the fade below is skipped for them.
    const Effect effects[] = {
        {"xFireShotgun", 0.7, 0.95, Shotgun},
        {"xReloadShotgun", 0.5, 0.8, Reload},
        {"xSwordSwing", 0.32, 0.8, Swing},
        {"mMusic", 0, 0.7, Level},
        {"mTitle", 0, 0.7, Title},
        {"xMoney", 0.45, 0.6, Coin},
        {"xVessPain", 0.28, 0.8, [](Samples &s) { Cry(s, 260, 170, 0.28, 31); }},
        {"xEnemyPain", 0.28, 0.8, [](Samples &s) { Cry(s, 170, 115, 0.28, 32); }},
        {"xVessDie", 0.9, 0.85, [](Samples &s) { Cry(s, 240, 70, 0.9, 33); }},
        {"xEnemyDie", 0.9, 0.85, [](Samples &s) { Cry(s, 150, 45, 0.9, 34); }},
        {"xJump", 0.16, 0.5, Jump},
    };
    bool ok = true;
    for (const Effect &e : effects) {
        Samples s = Silence(e.seconds);
        // Each effect draws into its pre-sized buffer. The fade that follows scales the last 220
        // samples (or the whole buffer, if shorter) by i / fade, which brings the final sample to
        // 0.
        e.make(s);
        // Effects end in a 10 ms fade, so no tail stops on a click; the music loops as it is.
        for (size_t i = 0, fade = std::min(s.size(), size_t(kRate / 100)); e.seconds > 0 && i < fade; ++i)
            s[s.size() - 1 - i] *= double(i) / double(fade);
        std::string file = folder + "/" + e.name + ".wav";
        if (!WriteWav(file, s, e.gain)) {
            std::fprintf(stderr, "gamegen: cannot write %s\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace gen
