/*
 * Turns blocks of stereo samples into pieces of a different length at the same pitch by pushing
 * them through a libavfilter graph of source, tempo filters and sink. Process decides per block
 * whether to pass it through, retune the running graph or drain and rebuild it, then Feed puts
 * samples in and Collect hands what is ready to Emit. Emit alone calls the sink and advances
 * nextTime, so every change of graph must leave that clock right for the next piece.
 */
#include "platform/media/TimeStretch.h"

#include <cstdint> // before FFmpeg's headers: their C++ check wants the constant macros

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr double kSameTempo = 1e-6;
// Four halvings reach 0.5^4 = 1/16, which is exactly kMinTempo; a lower minimum would need a
// longer chain.
constexpr int kMaxChain = 4;
} // namespace

// Owns the filter graph and two reusable frames. The source, sink and tempo pointers are borrowed:
// freeing the graph frees those filters too.
struct TimeStretch::Graph {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::vector<AVFilterContext*> tempos;
    AVFrame* in = av_frame_alloc();
    AVFrame* out = av_frame_alloc();

    ~Graph() {
        av_frame_free(&out);
        av_frame_free(&in);
        avfilter_graph_free(&graph);
    }
};

// A rate of at least 1 keeps the divisions by rate below valid.
TimeStretch::TimeStretch(int sampleRate) : rate(std::max(1, sampleRate)) {}

// Defined here because unique_ptr needs the complete Graph to delete it.
TimeStretch::~TimeStretch() = default;

void TimeStretch::SetTempo(double value) {
    // clamp would let a NaN through, and it would then spoil every later time stamp.
    if (!std::isfinite(value)) return;
    tempo = std::clamp(value, kMinTempo, kMaxTempo);
}

int TimeStretch::ChainLength(double value) {
    if (!(value < 0.5)) return 1;
    // Counts the halvings needed, rounded up: 0.3 gives 1.74, so two filters of about 0.548 each.
    // The small subtraction keeps exact powers from rounding up to one filter too many, so 0.25
    // stays at 2.
    int length = static_cast<int>(std::ceil(std::log(value) / std::log(0.5) - 1e-9));
    return std::clamp(length, 1, kMaxChain);
}

bool TimeStretch::Bypassed() const { return std::abs(tempo - 1.0) < kSameTempo; }

bool TimeStretch::Process(const float* samples, int frames, double time, const Sink& sink) {
    if (frames <= 0 || !samples) return true;
    // A gap or a jump: what the filter holds belongs to other media times.
    if (!anchored || std::abs(time - inputEnd) > kGapSeconds) {
        graph.reset();
        anchored = true;
        nextTime = time;
    }
    inputEnd = time + double(frames) / rate;

    // Must run before anything new is emitted, so that the old chain's tail reaches the sink ahead
    // of this block.
    if (graph && (Bypassed() || ChainLength(tempo) != ChainLength(graphTempo))) {
        Retire(sink);
        nextTime = time; // the drained chain gave everything before this input
    }
    if (Bypassed()) {
        // Unstretched blocks take their own time stamp each time, so small timing differences do
        // not add up.
        nextTime = time;
        Emit(samples, frames, 1.0, sink);
        return true;
    }
    if (!graph) {
        nextTime = time;
        if (!Build()) return false;
    } else if (std::abs(tempo - graphTempo) >= kSameTempo) {
        // With the chain length unchanged, each filter gets an equal share: going from 0.3 to 0.4
        // moves both filters from about 0.548 to 0.632, and the samples they hold are kept.
        double factor = std::pow(tempo, 1.0 / double(graph->tempos.size()));
        char argument[32];
        std::snprintf(argument, sizeof(argument), "%.9f", factor);
        for (AVFilterContext* filter : graph->tempos)
            avfilter_graph_send_command(graph->graph, filter->name, "tempo", argument, nullptr, 0, 0);
        graphTempo = tempo;
    }
    if (!Feed(samples, frames)) return false;
    Collect(sink, graphTempo);
    // Stamps never run ahead of the input they came from.
    if (nextTime > inputEnd) nextTime = inputEnd;
    return true;
}

void TimeStretch::Drain(const Sink& sink) {
    if (graph) Retire(sink);
}

// The tempo survives; clearing anchored makes the next block set the clock even if its time
// happens to follow on.
void TimeStretch::Reset() {
    graph.reset();
    anchored = false;
    fed = 0;
}

bool TimeStretch::Build() {
    // Built aside and moved into graph only once configured, so a failure leaves graph null and
    // the next stretched block tries again.
    auto made = std::make_unique<Graph>();
    const int length = ChainLength(tempo);
    const double factor = std::pow(tempo, 1.0 / length);
    auto fail = [this](const char* what) {
        error = std::string("the sound's time stretch cannot be made: ") + what;
        return false;
    };
    if (!made->graph || !made->in || !made->out) return fail("out of memory");
    made->graph->nb_threads = 1; // the decoder's worker is the thread

    char arguments[160];
    // A time base of one sample lets Feed use its running sample count as the pts.
    std::snprintf(arguments, sizeof(arguments), "sample_rate=%d:sample_fmt=flt:channel_layout=stereo:time_base=1/%d",
                  rate, rate);
    if (avfilter_graph_create_filter(&made->source, avfilter_get_by_name("abuffer"), "in", arguments, nullptr,
                                     made->graph) < 0)
        return fail("abuffer");
    AVFilterContext* previous = made->source;
    for (int i = 0; i < length; ++i) {
        char name[16], tempoArgument[48];
        std::snprintf(name, sizeof(name), "tempo%d", i);
        std::snprintf(tempoArgument, sizeof(tempoArgument), "tempo=%.9f", factor);
        AVFilterContext* filter = nullptr;
        if (avfilter_graph_create_filter(&filter, avfilter_get_by_name("atempo"), name, tempoArgument, nullptr,
                                         made->graph) < 0 ||
            avfilter_link(previous, 0, filter, 0) < 0)
            return fail("atempo");
        made->tempos.push_back(filter);
        previous = filter;
    }
    // The output stays what the device takes: stereo float at the same rate.
    made->sink = avfilter_graph_alloc_filter(made->graph, avfilter_get_by_name("abuffersink"), "out");
    if (!made->sink) return fail("abuffersink");
    const int formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
    const int rates[] = {rate, -1};
    if (av_opt_set_int_list(made->sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0 ||
        av_opt_set_int_list(made->sink, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN) < 0 ||
        av_opt_set(made->sink, "ch_layouts", "stereo", AV_OPT_SEARCH_CHILDREN) < 0 ||
        avfilter_init_str(made->sink, nullptr) < 0 || avfilter_link(previous, 0, made->sink, 0) < 0)
        return fail("abuffersink");
    if (avfilter_graph_config(made->graph, nullptr) < 0) return fail("the filter graph");
    graph = std::move(made);
    graphTempo = tempo;
    fed = 0;
    return true;
}

bool TimeStretch::Feed(const float* samples, int frames) {
    AVFrame* in = graph->in;
    av_frame_unref(in);
    // The sample count, format and layout must be set before av_frame_get_buffer, which sizes the
    // buffer from them.
    in->nb_samples = frames;
    in->format = AV_SAMPLE_FMT_FLT;
    in->sample_rate = rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&in->ch_layout, &stereo);
    in->pts = fed;
    if (av_frame_get_buffer(in, 0) < 0) {
        error = "out of memory for the sound";
        return false;
    }
    std::memcpy(in->data[0], samples, std::size_t(frames) * 2 * sizeof(float));
    fed += frames;
    // On success the graph takes over the buffer and the frame comes back empty for reuse; on
    // failure it still has to be released here.
    if (av_buffersrc_add_frame_flags(graph->source, in, 0) < 0) {
        error = "the sound's time stretch refused a piece";
        av_frame_unref(in);
        return false;
    }
    return true;
}

void TimeStretch::Collect(const Sink& sink, double pace) {
    AVFrame* out = graph->out;
    // Stops when the sink needs more input or has ended; a block may therefore yield no output, or
    // several pieces.
    while (av_buffersink_get_frame(graph->sink, out) >= 0) {
        Emit(reinterpret_cast<const float*>(out->data[0]), out->nb_samples, pace, sink);
        av_frame_unref(out);
    }
}

void TimeStretch::Emit(const float* samples, int frames, double pace, const Sink& sink) {
    if (frames <= 0) return;
    // Converts heard length to media length: 480 frames at 48000 Hz and pace 2 last 0.01 s but
    // cover 0.02 s of media.
    double span = double(frames) * pace / rate;
    if (sink) sink(samples, frames, nextTime, span);
    nextTime += span;
}

// The chain's end: everything it holds comes out at its own tempo, then it goes.
void TimeStretch::Retire(const Sink& sink) {
    // A null frame marks the end of input, which makes the filters release their tail. The graph
    // accepts nothing after that, so it is discarded.
    if (av_buffersrc_add_frame_flags(graph->source, nullptr, 0) >= 0) Collect(sink, graphTempo);
    graph.reset();
}
