// The time stretch on generated sound, headless: lengths, pitch (by FFT), the media
// times of what comes out, and changes of tempo on the way.
#include "platform/media/TimeStretch.h"
#include "tests/fixtures/FrequencyAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr int kRate = 48000;
constexpr int kChunk = 1024;

std::vector<float> Sine(double seconds, double hz, float level = 0.5f) {
    std::vector<float> samples(std::size_t(seconds * kRate) * 2);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        float v = level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    return samples;
}

struct Output {
    std::vector<float> samples;
    struct Piece {
        double time, span;
        int frames;
    };
    std::vector<Piece> pieces;

    TimeStretch::Sink Sink() {
        return [this](const float* data, int frames, double time, double span) {
            samples.insert(samples.end(), data, data + std::size_t(frames) * 2);
            pieces.push_back({time, span, frames});
        };
    }
    std::size_t Frames() const { return samples.size() / 2; }
    double Span() const {
        double total = 0;
        for (const Piece& p : pieces) total += p.span;
        return total;
    }
    // Calls visit(media time, left sample) for every output frame, by the stamps.
    template <class Visit>
    void EachFrame(Visit visit) const {
        std::size_t at = 0;
        for (const Piece& p : pieces)
            for (int i = 0; i < p.frames; ++i, ++at) visit(p.time + double(i) * p.span / p.frames, samples[2 * at]);
    }
};

// Feeds `input` in decoder-sized pieces from media time `from`.
void Feed(TimeStretch& stretch, const std::vector<float>& input, double from, Output& out) {
    std::size_t frames = input.size() / 2;
    for (std::size_t at = 0; at < frames; at += kChunk) {
        int count = int(std::min<std::size_t>(kChunk, frames - at));
        ASSERT_TRUE(stretch.Process(&input[at * 2], count, from + double(at) / kRate, out.Sink())) << stretch.Error();
    }
}

class TimeStretchSpeeds : public ::testing::TestWithParam<double> {};

TEST_P(TimeStretchSpeeds, TheLengthFollowsTheSpeedAndThePitchStays) {
    const double speed = GetParam();
    const double seconds = 6;
    TimeStretch stretch(kRate);
    stretch.SetTempo(speed);
    Output out;
    Feed(stretch, Sine(seconds, 440), 0, out);
    stretch.Drain(out.Sink());

    const double expected = seconds * kRate / speed;
    EXPECT_NEAR(double(out.Frames()), expected, 0.02 * expected);
    // Everything that came out covers the input's media, from its start.
    ASSERT_FALSE(out.pieces.empty());
    EXPECT_DOUBLE_EQ(out.pieces.front().time, 0.0);
    EXPECT_NEAR(out.Span(), seconds, 0.02 * seconds);
    double heard = DominantFrequency(out.samples, out.Frames() / 4, 16384, kRate);
    EXPECT_NEAR(heard, 440.0, 440.0 * 0.02) << "at " << speed << "x";
}

INSTANTIATE_TEST_SUITE_P(Speeds, TimeStretchSpeeds, ::testing::Values(0.5, 1.5, 2.0, 3.0, 0.25),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "x" + std::to_string(int(std::lround(info.param * 100)));
                         });

// Short beeps over silence: where each one's energy lies in the output, mapped back
// through the stamps, is where it lies in the input (within 40 ms).
TEST_P(TimeStretchSpeeds, StampsKeepTheSoundInStepWithItsMediaTime) {
    const double speed = GetParam();
    const double seconds = 30;
    const std::vector<double> beeps = {1.0, 7.3, 15.0, 22.6, 28.5};
    std::vector<float> input(std::size_t(seconds * kRate) * 2, 0.0f);
    for (double at : beeps)
        for (int i = 0; i < kRate / 20; ++i) { // 50 ms of 1 kHz
            float v = 0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / kRate));
            std::size_t s = std::size_t(at * kRate) + std::size_t(i);
            input[2 * s] = input[2 * s + 1] = v;
        }
    TimeStretch stretch(kRate);
    stretch.SetTempo(speed);
    Output out;
    Feed(stretch, input, 10.0, out); // the media starts at 10 s
    stretch.Drain(out.Sink());

    for (double at : beeps) {
        const double centre = 10.0 + at + 0.025;
        double weight = 0, moment = 0;
        out.EachFrame([&](double t, float sample) {
            if (std::abs(t - centre) > 0.5) return;
            double e = double(sample) * sample;
            weight += e;
            moment += e * t;
        });
        ASSERT_GT(weight, 0) << "beep at " << at << " s is missing at " << speed << "x";
        EXPECT_NEAR(moment / weight, centre, 0.040) << "beep at " << at << " s, " << speed << "x";
    }
}

TEST(TimeStretch, AtOnceTheSamplesPassUntouchedWithTheirOwnTimes) {
    TimeStretch stretch(kRate);
    std::vector<float> input = Sine(0.5, 440);
    Output out;
    Feed(stretch, input, 3.0, out);
    EXPECT_EQ(out.samples, input);
    ASSERT_FALSE(out.pieces.empty());
    EXPECT_DOUBLE_EQ(out.pieces[0].time, 3.0);
    EXPECT_DOUBLE_EQ(out.pieces[1].time, 3.0 + double(kChunk) / kRate);
    EXPECT_NEAR(out.Span(), 0.5, 1e-9);
}

// 1x, 2x, 1.5x, 0.25x (a longer chain), back to 1x: each part lasts its media over its
// tempo, the stamps run on without gaps or overlaps, and the pitch stays.
TEST(TimeStretch, ChangingTheTempoOnTheWayKeepsTheSoundAndItsTimesContinuous) {
    TimeStretch stretch(kRate);
    Output out;
    const std::vector<std::pair<double, double>> parts = {{1.0, 2}, {2.0, 4}, {1.5, 3}, {0.25, 1}, {1.0, 2}};
    double media = 0, expectedFrames = 0;
    for (auto [tempo, seconds] : parts) {
        stretch.SetTempo(tempo);
        Feed(stretch, Sine(seconds, 440), media, out);
        media += seconds;
        expectedFrames += seconds * kRate / tempo;
    }
    stretch.Drain(out.Sink());
    EXPECT_NEAR(double(out.Frames()), expectedFrames, 0.02 * expectedFrames);
    EXPECT_NEAR(out.Span(), media, 0.02 * media);
    for (std::size_t i = 1; i < out.pieces.size(); ++i) {
        const auto& before = out.pieces[i - 1];
        EXPECT_NEAR(out.pieces[i].time, before.time + before.span, 0.03) << "piece " << i;
    }
    // The 2x part, in the middle of its output.
    std::size_t twiceFrom = std::size_t(2.0 * kRate + 0.5 * kRate);
    EXPECT_NEAR(DominantFrequency(out.samples, twiceFrom, 16384, kRate), 440.0, 8.8);
}

TEST(TimeStretch, InputThatJumpsStartsAfreshAtItsNewTime) {
    TimeStretch stretch(kRate);
    stretch.SetTempo(2.0);
    Output out;
    Feed(stretch, Sine(2, 440), 0, out);
    std::size_t before = out.pieces.size();
    Feed(stretch, Sine(2, 440), 40.0, out); // a seek without a reset
    ASSERT_GT(out.pieces.size(), before);
    for (std::size_t i = before; i < out.pieces.size(); ++i) EXPECT_GE(out.pieces[i].time, 40.0 - 1e-9);
    EXPECT_NEAR(out.pieces[before].time, 40.0, 1e-9);
}

TEST(TimeStretch, ResetForgetsWhatTheFilterHeld) {
    TimeStretch stretch(kRate);
    stretch.SetTempo(1.5);
    Output out;
    Feed(stretch, Sine(1, 440), 5.0, out);
    stretch.Reset();
    Output after;
    Feed(stretch, Sine(1, 440), 5.1, after); // close enough to follow on, but reset
    stretch.Drain(after.Sink());
    ASSERT_FALSE(after.pieces.empty());
    EXPECT_NEAR(after.pieces.front().time, 5.1, 1e-9);
    EXPECT_NEAR(after.Span(), 1.0, 0.02);
}

TEST(TimeStretch, TempoIsClampedAndChainsGrowBelowOneHalf) {
    struct Case {
        double asked, tempo;
        int chain;
    };
    for (Case c : {Case{3.0, 3.0, 1}, Case{0.5, 0.5, 1}, Case{0.3, 0.3, 2}, Case{0.25, 0.25, 2}, Case{0.2, 0.2, 3},
                   Case{0.01, TimeStretch::kMinTempo, 4}, Case{50, TimeStretch::kMaxTempo, 1}}) {
        TimeStretch stretch(kRate);
        stretch.SetTempo(c.asked);
        EXPECT_DOUBLE_EQ(stretch.Tempo(), c.tempo) << c.asked;
        EXPECT_EQ(TimeStretch::ChainLength(stretch.Tempo()), c.chain) << c.asked;
    }
    TimeStretch stretch(kRate);
    stretch.SetTempo(2.0);
    stretch.SetTempo(std::nan(""));
    EXPECT_DOUBLE_EQ(stretch.Tempo(), 2.0);
}
} // namespace
