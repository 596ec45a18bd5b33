#include "platform/media/VideoDecoder.h"
#include "platform/core/JoinWatch.h"

#include "platform/media/VideoLimits.h"

#include "platform/core/Log.h"
#include "platform/media/HardwareDevice.h"
#include "platform/media/TimeStretch.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The file to play, opened without blocking and taken only when it is a regular
// file: the demuxer's own open of a FIFO waits for a writer for good, and the
// player's stop (and the quit) would wait for it. The demuxer then opens this
// very file through /proc, so a FIFO put in its place meanwhile is not reached.
class RegularFileHold {
public:
    explicit RegularFileHold(const std::string& path) : path(path) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            problem = std::strerror(errno);
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = S_ISFIFO(info.st_mode) ? "it is a FIFO, not a regular file" : "it is not a regular file";
            return;
        }
        const std::string held = "/proc/self/fd/" + std::to_string(fd);
        if (::access(held.c_str(), R_OK) == 0) this->path = held;
    }
    ~RegularFileHold() {
        if (fd >= 0) ::close(fd);
    }
    RegularFileHold(const RegularFileHold&) = delete;
    RegularFileHold& operator=(const RegularFileHold&) = delete;

    const std::string& Problem() const { return problem; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::string problem;
    int fd = -1;
};

// A video stream whose picture is over the limits, as far as the headers tell.
std::string OversizedPicture(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        if (stream->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (std::string problem = VideoLimits::Problem(stream->width, stream->height); !problem.empty()) return problem;
    }
    return {};
}

// Probing decodes a few pictures: each stream's decoder is held to the limit there too.
int FindStreamInfo(AVFormatContext* format) {
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (AVDictionary*& option : options) av_dict_set_int(&option, "max_pixels", VideoLimits::kMaxPixels, 0);
    int result = avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
    for (AVDictionary*& option : options) av_dict_free(&option);
    return result;
}

// An MP4 or MOV file's index already tells the decoders what they need (the codec
// and its setup, the picture size, the frame rate, the sound's rate and channels, the
// start and the length): probing such a file decodes pictures on one thread only to
// learn the same, and that delays the first picture. Any other container, or an
// index that leaves something out, is probed.
bool HeadersSuffice(const AVFormatContext* format) {
    if (!format->iformat || std::strncmp(format->iformat->name, "mov,", 4) != 0) return false;
    bool video = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0 || p->extradata_size <= 0 ||
                stream->avg_frame_rate.num <= 0 || stream->avg_frame_rate.den <= 0 ||
                stream->start_time == AV_NOPTS_VALUE)
                return false;
            video = true;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (p->codec_id == AV_CODEC_ID_NONE || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0 ||
                stream->start_time == AV_NOPTS_VALUE)
                return false;
        }
    }
    return video;
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The deleter of a VideoFrame's owner. It gives up one reference to the buffers, which FFmpeg
// frees with the last one.
void FreeFrame(void* frame) {
    auto* owned = static_cast<AVFrame*>(frame);
    av_frame_free(&owned);
}

// With no usable tag, a 1280x720 picture is taken as Bt709 and a 640x480 one as Bt601.
VideoColorMatrix MatrixOf(AVColorSpace space, int height) {
    switch (space) {
    case AVCOL_SPC_BT709: return VideoColorMatrix::Bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC: return VideoColorMatrix::Bt601;
    default: return height >= 720 ? VideoColorMatrix::Bt709 : VideoColorMatrix::Bt601; // untagged: by size
    }
}

bool IsFullRange(AVColorRange range, int format) { return range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P; }

constexpr const char* kHardwareTag = "[VideoPlayer] Hardware decoding: ";

// The decoder offers its formats; VA-API surfaces when it offers them, else what it
// would pick itself (the stream is then decoded in software).
AVPixelFormat PickVaapi(AVCodecContext* context, const AVPixelFormat* formats) {
    for (const AVPixelFormat* format = formats; *format != AV_PIX_FMT_NONE; ++format)
        if (*format == AV_PIX_FMT_VAAPI) return *format;
    return avcodec_default_get_format(context, formats);
}

bool HasVaapiConfig(const AVCodec* codec) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config) return false;
        if (config->device_type == AV_HWDEVICE_TYPE_VAAPI &&
            (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            return true;
    }
}

} // namespace

struct VideoDecoder::Codecs {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    // Gives the first picture of the file without the frame threads' delay (they
    // return a picture only once each thread has one), then goes.
    AVCodecContext* starter = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* downloaded = av_frame_alloc(); // a hardware picture in memory
    const AVCodec* videoCodec = nullptr;
    const AVCodecParameters* videoParameters = nullptr;
    std::unique_ptr<TimeStretch> stretch; // with a sound stream to write to
    bool stretchFailed = false;           // said once in the log
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int videoIndex = -1;
    int audioIndex = -1;
    AVRational videoBase{1, 1};
    AVRational audioBase{1, 1};
    double startTime = 0;
    float frameRate = 0;
    std::vector<float> samples;

    ~Codecs() {
        av_frame_free(&downloaded);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&sound);
        avcodec_free_context(&starter);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder(std::string path, std::shared_ptr<AudioStream> audio, bool looping, Notify notify,
                           VideoDecoderOptions options)
    : path(std::move(path)), audio(std::move(audio)), notify(std::move(notify)), options(options), looping(looping) {
    worker = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        JoinWatch watch("the video decoder of " + path);
        worker.join();
    }
}

VideoDecoder::Status VideoDecoder::GetStatus() const {
    std::lock_guard lock(mutex);
    return status;
}

std::string VideoDecoder::TakeError() {
    std::lock_guard lock(mutex);
    // Hands the error out once; the next call gets an empty string.
    return std::exchange(error, {});
}

std::optional<VideoDecoder::Item> VideoDecoder::Peek(std::size_t position) const {
    std::lock_guard lock(mutex);
    if (position >= queue.size()) return std::nullopt;
    // A copy, so it stays usable after Pop or Seek changes the queue.
    return queue[position];
}

void VideoDecoder::Pop() {
    {
        std::lock_guard lock(mutex);
        if (!queue.empty()) queue.pop_front();
    }
    // The worker may be waiting for room, either between packets or inside Push.
    wake.notify_all();
}

std::size_t VideoDecoder::Queued() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

void VideoDecoder::Seek(double seconds, std::uint64_t newGeneration) {
    {
        std::lock_guard lock(mutex);
        // A second seek before the worker wakes simply replaces the first. While a target is set
        // Push refuses pictures, so the queue cleared here stays empty until the worker has taken
        // the seek.
        seekTarget = std::max(0.0, seconds);
        seekGeneration = newGeneration;
        queue.clear();
    }
    wake.notify_all();
}

void VideoDecoder::Fail(std::string message) {
    {
        std::lock_guard lock(mutex);
        // Only the first failure is kept; later ones are often just its consequences.
        if (failed) return;
        failed = true;
        error = std::move(message);
    }
    // Called without the lock, so the callback may ask for the status or take the error without
    // waiting on itself.
    if (notify) notify();
}

void VideoDecoder::Run() {
    // The libraries' own chatter stays out of the program's output; failures come
    // back as return codes and reach the player's error event.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    codecs = std::make_unique<Codecs>();
    std::string openError;
    bool opened = Open(openError);
    {
        std::lock_guard lock(mutex);
        // Open has filled info by now. Setting the status under the lock after that means a reader
        // who sees Open through GetStatus also sees finished info.
        status = opened ? Status::Open : Status::Failed;
        if (!opened) {
            failed = true;
            error = openError;
        }
    }
    if (notify) notify();
    if (opened) Loop();
    codecs.reset(); // the file is closed on the worker, which opened it
}

bool VideoDecoder::Open(std::string& failure) {
    Codecs& c = *codecs;
    RegularFileHold file(path);
    if (!file.Problem().empty()) {
        failure = "cannot open the file: " + file.Problem();
        return false;
    }
    int result = avformat_open_input(&c.format, file.Path().c_str(), nullptr, nullptr);
    if (result < 0) {
        failure = "cannot open the file: " + ErrorText(result);
        return false;
    }
    // The container's headers first: probing the streams already decodes pictures.
    if (std::string problem = OversizedPicture(c.format); !problem.empty()) {
        failure = problem;
        return false;
    }
    result = HeadersSuffice(c.format) ? 0 : FindStreamInfo(c.format);
    if (result < 0) {
        failure = "cannot read the streams: " + ErrorText(result);
        return false;
    }
    if (std::string problem = OversizedPicture(c.format); !problem.empty()) {
        failure = problem;
        return false;
    }
    const AVCodec* videoCodec = nullptr;
    c.videoIndex = av_find_best_stream(c.format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    if (c.videoIndex < 0 || !videoCodec) {
        failure = "no video stream: " + ErrorText(c.videoIndex < 0 ? c.videoIndex : AVERROR_DECODER_NOT_FOUND);
        return false;
    }
    AVStream* stream = c.format->streams[c.videoIndex];
    c.videoCodec = videoCodec;
    c.videoParameters = stream->codecpar;
    std::string hardwareFailure;
    bool hardware = options.hardware == VideoHardwareDecoding::Auto &&
                    OpenVideo(videoCodec, stream->codecpar, true, hardwareFailure);
    if (!hardware && !OpenVideo(videoCodec, stream->codecpar, false, failure)) return false;
    if (!hardwareFailure.empty()) Log::Info(kHardwareTag + hardwareFailure + "; decoding in software");
    OpenStarter(videoCodec, stream->codecpar);
    c.videoBase = stream->time_base;
    c.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time * av_q2d(stream->time_base);
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    c.frameRate = rate.num > 0 && rate.den > 0 ? static_cast<float>(av_q2d(rate)) : 0.0f;

    const AVCodec* audioCodec = nullptr;
    c.audioIndex = av_find_best_stream(c.format, AVMEDIA_TYPE_AUDIO, -1, c.videoIndex, &audioCodec, 0);
    if (c.audioIndex >= 0 && audioCodec) {
        c.sound = avcodec_alloc_context3(audioCodec);
        avcodec_parameters_to_context(c.sound, c.format->streams[c.audioIndex]->codecpar);
        if (avcodec_open2(c.sound, audioCodec, nullptr) < 0) {
            avcodec_free_context(&c.sound); // a film without its sound still plays
            c.audioIndex = -1;
        } else {
            c.audioBase = c.format->streams[c.audioIndex]->time_base;
        }
    } else {
        c.audioIndex = -1;
    }

    info.width = c.video->width;
    info.height = c.video->height;
    info.frameRate = c.frameRate;
    double duration = c.format->duration != AV_NOPTS_VALUE ? c.format->duration / double(AV_TIME_BASE) : 0;
    if (duration <= 0 && stream->duration != AV_NOPTS_VALUE) duration = stream->duration * av_q2d(stream->time_base);
    info.duration = std::max(0.0, duration);
    if (stream->nb_frames > 0)
        info.frameCount = static_cast<std::uint64_t>(stream->nb_frames);
    else if (info.duration > 0 && c.frameRate > 0)
        info.frameCount = static_cast<std::uint64_t>(std::llround(info.duration * c.frameRate));
    info.hasAudio = c.sound != nullptr;
    info.matrix = MatrixOf(c.video->colorspace, c.video->height);
    info.fullRange = IsFullRange(c.video->color_range, c.video->pix_fmt);
    return true;
}

int VideoDecoder::ThreadsFor(int width, int height) {
    const long pixels = long(std::max(0, width)) * std::max(0, height);
    int wanted = pixels <= 1280L * 720    ? kThreadsUpTo720p
                 : pixels <= 1920L * 1088 ? kThreadsUpTo1080p
                                          : kThreadsAbove1080p;
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores > 0 ? std::min(wanted, cores) : wanted);
}

// The video decoder, on the hardware (one thread: the device does the work) or in
// software with the threads the picture needs. False with `failure` set when it
// does not open; a hardware failure leaves nothing behind.
bool VideoDecoder::OpenVideo(const AVCodec* codec, const AVCodecParameters* parameters, bool hardware,
                             std::string& failure) {
    Codecs& c = *codecs;
    avcodec_free_context(&c.video);
    c.video = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c.video, parameters);
    c.video->max_pixels = VideoLimits::kMaxPixels; // the decoder refuses larger pictures itself
    if (hardware) {
        if (!AttachHardware(codec, failure)) {
            avcodec_free_context(&c.video);
            return false;
        }
        c.video->thread_count = 1;
    } else {
        c.video->thread_count = options.threads > 0 ? options.threads : ThreadsFor(c.video->width, c.video->height);
        c.video->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    int result = avcodec_open2(c.video, codec, nullptr);
    if (result < 0) {
        failure = std::string(hardware ? "the hardware decoder does not open: " : "cannot open the video decoder: ") +
                  ErrorText(result);
        avcodec_free_context(&c.video);
        return false;
    }
    usesHardware.store(hardware);
    threads.store(c.video->thread_count);
    return true;
}

// The process's VA-API device on the decoder, when the machine has one and the codec
// can use it. A machine without one says so once (the first decoder that asks).
bool VideoDecoder::AttachHardware(const AVCodec* codec, std::string& failure) {
    if (!HasVaapiConfig(codec)) {
        failure = std::string("the ") + codec->name + " decoder has no VA-API path";
        return false;
    }
    std::string why;
    bool first = false;
    AVBufferRef* device = HardwareDevice::Vaapi(why, first);
    if (!device) {
        if (first) failure = "not available (" + why + ")";
        return false; // said once already
    }
    codecs->video->hw_device_ctx = device; // the context owns the reference
    codecs->video->get_format = PickVaapi;
    return true;
}

// A hardware failure while decoding: the same file goes on in software from the
// picture after the last one queued.
void VideoDecoder::FallBackToSoftware(const std::string& reason) {
    Codecs& c = *codecs;
    Log::Info(kHardwareTag + reason + "; decoding in software");
    std::string failure;
    if (!OpenVideo(c.videoCodec, c.videoParameters, false, failure)) {
        Fail(failure);
        return;
    }
    double from = lastDelivered >= 0 ? lastDelivered + 0.75 * (c.frameRate > 0 ? 1.0 / c.frameRate : 0.0) : 0.0;
    Rewind(lastDelivered >= 0 ? lastDelivered : 0.0);
    dropBefore = from;
}

// A VA-API picture into memory (NV12 mostly), in place of the surface.
bool VideoDecoder::Download() {
    Codecs& c = *codecs;
    av_frame_unref(c.downloaded);
    int result = av_hwframe_transfer_data(c.downloaded, c.frame, 0);
    if (result < 0 || av_frame_copy_props(c.downloaded, c.frame) < 0) {
        FallBackToSoftware("a picture does not download: " + ErrorText(result));
        return false;
    }
    av_frame_unref(c.frame);
    av_frame_move_ref(c.frame, c.downloaded);
    return true;
}

// One thread, drained after the first keyframe: the first picture comes from the
// first packet. Without it the threaded decoder alone gives every picture, a little
// later.
void VideoDecoder::OpenStarter(const AVCodec* codec, const AVCodecParameters* parameters) {
    Codecs& c = *codecs;
    c.starter = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c.starter, parameters);
    c.starter->thread_count = 1;
    c.starter->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Freeing also nulls the pointer, which is how ReadPacket knows there is no starter.
    if (avcodec_open2(c.starter, codec, nullptr) < 0) avcodec_free_context(&c.starter);
}

void VideoDecoder::Loop() {
    while (WaitForWork()) {
        // Back to the wait after a seek, so a newer seek or a stop is noticed before any packet is
        // read.
        if (ServeSeek()) continue;
        if (!atEnd) ReadPacket();
    }
}

// Waits until there is room in the queue (and the file is not at its end) or a
// seek or the stop is asked. False when stopping.
bool VideoDecoder::WaitForWork() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return stopping || seekTarget || (!atEnd && !failed && queue.size() < kQueueFrames); });
    return !stopping;
}

bool VideoDecoder::ServeSeek() {
    double target = 0;
    {
        // The lock is let go before the file is touched, so a slow seek on disk does not hold up
        // the main thread.
        std::lock_guard lock(mutex);
        if (!seekTarget) return false;
        target = *seekTarget;
        generation = seekGeneration;
        seekTarget.reset();
        queue.clear();
    }
    Rewind(target);
    // Rewind lands on a keyframe that may lie well before the target; this makes Deliver and
    // DeliverAudio skip what comes between.
    dropBefore = target;
    if (audio) audio->Clear(generation);
    return true;
}

// To the keyframe at or before `seconds`, with the decoders emptied.
void VideoDecoder::Rewind(double seconds) {
    Codecs& c = *codecs;
    auto timestamp = static_cast<std::int64_t>((seconds + c.startTime) / av_q2d(c.videoBase));
    if (av_seek_frame(c.format, c.videoIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(c.format, c.videoIndex, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(c.video);
    avcodec_free_context(&c.starter);
    startedUpTo.reset();
    if (c.sound) avcodec_flush_buffers(c.sound);
    swr_free(&c.resampler);
    if (c.stretch) c.stretch->Reset();
    atEnd = false;
    lastDropped.reset();
    lastDelivered = -1;
    packetsRead = 0;
    lastPacketTime = -1;
}

void VideoDecoder::ReadPacket() {
    Codecs& c = *codecs;
    int result = av_read_frame(c.format, c.packet);
    if (result == AVERROR_EOF || (result < 0 && c.format->pb && avio_feof(c.format->pb))) {
        AtEndOfFile();
        return;
    }
    if (result < 0) {
        Fail("cannot read the file: " + ErrorText(result));
        return;
    }
    int index = c.packet->stream_index;
    if (index == c.videoIndex) {
        ++packetsRead;
        if (c.packet->pts != AV_NOPTS_VALUE)
            lastPacketTime = std::max(lastPacketTime, c.packet->pts * av_q2d(c.videoBase) - c.startTime);
        if (c.starter) StartQuickly();
        result = avcodec_send_packet(c.video, c.packet);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            if (usesHardware.load()) {
                av_packet_unref(c.packet);
                FallBackToSoftware("the hardware refused a picture: " + ErrorText(result));
                return;
            }
            Fail("cannot decode the picture: " + ErrorText(result));
        }
        av_packet_unref(c.packet);
        DecodeVideo();
    } else if (index == c.audioIndex) {
        result = avcodec_send_packet(c.sound, c.packet);
        av_packet_unref(c.packet);
        if (result >= 0) DecodeAudio();
    } else {
        av_packet_unref(c.packet);
    }
}

void VideoDecoder::AtEndOfFile() {
    Codecs& c = *codecs;
    avcodec_send_packet(c.video, nullptr);
    DecodeVideo();
    if (c.sound) {
        avcodec_send_packet(c.sound, nullptr);
        DecodeAudio();
        if (c.stretch) c.stretch->Drain(SoundSink());
    }
    // A seek past the last picture still shows the last one.
    if (lastDropped) Push({std::exchange(lastDropped, nullptr), generation});
    dropBefore.reset();
    // The index knew of pictures later than the last one the file holds: it was cut short.
    AVStream* stream = c.format->streams[c.videoIndex];
    double expectedEnd = stream->duration != AV_NOPTS_VALUE ? stream->duration * av_q2d(stream->time_base) : 0;
    double slack = std::max(0.5, c.frameRate > 0 ? 2.0 / c.frameRate : 0.0);
    bool cutShort = packetsRead > 0 && expectedEnd > 0 && lastPacketTime + slack < expectedEnd;
    if (cutShort) {
        char where[64];
        std::snprintf(where, sizeof(where), "%.2f s of %.2f s", lastPacketTime, expectedEnd);
        Fail(std::string("the file ends early, at ") + where + ": " + ErrorText(AVERROR_EOF));
    }
    Push({nullptr, generation});
    if (looping.load() && !cutShort && packetsRead > 0)
        Rewind(0);
    else
        atEnd = true;
}

void VideoDecoder::StartQuickly() {
    Codecs& c = *codecs;
    if (avcodec_send_packet(c.starter, c.packet) < 0) return;
    int result = avcodec_receive_frame(c.starter, c.frame);
    // A stream that reorders its pictures holds a keyframe back until the pictures
    // after it came; the starter wants that one picture only, so it is drained for it
    // at once instead of decoding the next packets too.
    if (result == AVERROR(EAGAIN) && (c.packet->flags & AV_PKT_FLAG_KEY)) {
        if (avcodec_send_packet(c.starter, nullptr) >= 0) result = avcodec_receive_frame(c.starter, c.frame);
        if (result < 0) {
            avcodec_free_context(&c.starter); // drained without a picture: the threaded decoder gives it
            return;
        }
    }
    if (result < 0) return;
    avcodec_free_context(&c.starter);
    startedUpTo = -1.0; // Deliver sets the picture's time
    Deliver();
    av_frame_unref(c.frame);
}

void VideoDecoder::DecodeVideo() {
    Codecs& c = *codecs;
    while (true) {
        int result = avcodec_receive_frame(c.video, c.frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        if (result < 0) {
            if (usesHardware.load())
                FallBackToSoftware("the hardware failed on a picture: " + ErrorText(result));
            else
                Fail("cannot decode the picture: " + ErrorText(result));
            return;
        }
        Deliver();
        av_frame_unref(c.frame);
    }
}

// The decoded picture as a 4:2:0 VideoFrame: the decoder's own buffers when it
// already is 8-bit 4:2:0, else converted (a hardware picture is downloaded first).
void VideoDecoder::Deliver() {
    Codecs& c = *codecs;
    if (c.frame->format == AV_PIX_FMT_VAAPI && !Download()) return;
    std::int64_t stamp = c.frame->best_effort_timestamp != AV_NOPTS_VALUE ? c.frame->best_effort_timestamp
                                                                          : c.frame->pts;
    double time = stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(c.videoBase) - c.startTime;
    ++decodedFrames;

    AVFrame* owned = nullptr;
    if (c.frame->format == AV_PIX_FMT_YUV420P || c.frame->format == AV_PIX_FMT_YUVJ420P) {
        owned = av_frame_clone(c.frame);
    } else {
        owned = av_frame_alloc();
        owned->format = AV_PIX_FMT_YUV420P;
        owned->width = c.frame->width;
        owned->height = c.frame->height;
        if (av_frame_get_buffer(owned, 32) < 0) {
            av_frame_free(&owned);
            Fail("out of memory for a picture");
            return;
        }
        c.scaler = sws_getCachedContext(c.scaler, c.frame->width, c.frame->height, AVPixelFormat(c.frame->format),
                                        c.frame->width, c.frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
        if (!c.scaler) {
            av_frame_free(&owned);
            Fail("cannot convert the picture format");
            return;
        }
        sws_scale(c.scaler, c.frame->data, c.frame->linesize, 0, c.frame->height, owned->data, owned->linesize);
    }
    if (!owned) return;
    auto picture = std::make_shared<VideoFrame>();
    picture->owner = std::shared_ptr<void>(owned, FreeFrame);
    picture->width = owned->width;
    picture->height = owned->height;
    for (int plane = 0; plane < 3; ++plane) {
        picture->planes[plane] = owned->data[plane];
        picture->strides[plane] = owned->linesize[plane];
    }
    picture->time = time;
    picture->index = c.frameRate > 0 ? std::llround(time * c.frameRate) : 0;
    picture->matrix = MatrixOf(c.frame->colorspace, owned->height);
    picture->fullRange = IsFullRange(c.frame->color_range, c.frame->format);

    // The threaded decoder's copy of what the starter gave is dropped.
    if (startedUpTo) {
        if (*startedUpTo < 0) {
            startedUpTo = time;
        } else if (time <= *startedUpTo + 1e-6) {
            return;
        } else {
            startedUpTo.reset();
        }
    }
    // A seek decodes forward from its keyframe: pictures before the target are
    // dropped (the last of them kept for a target past the end).
    double halfFrame = c.frameRate > 0 ? 0.5 / c.frameRate : 0.001;
    if (dropBefore && time + halfFrame < *dropBefore) {
        lastDropped = std::move(picture);
        return;
    }
    dropBefore.reset();
    lastDropped.reset();
    if (Push({std::move(picture), generation})) lastDelivered = time;
}

// Waits for room, but gives up the picture when a seek or the stop is asked.
bool VideoDecoder::Push(Item item) {
    std::unique_lock lock(mutex);
    // A full queue stops the worker here, which also holds back reading and sound until the player
    // pops. Testing the seek and the stop keeps the destructor's join from hanging.
    wake.wait(lock, [this] { return stopping || seekTarget || queue.size() < kQueueFrames; });
    if (stopping || seekTarget) return false;
    queue.push_back(std::move(item));
    return true;
}

void VideoDecoder::DecodeAudio() {
    Codecs& c = *codecs;
    while (true) {
        int result = avcodec_receive_frame(c.sound, c.frame);
        if (result < 0) return; // EAGAIN, the end, or a damaged packet: the picture goes on
        // Without a stream the sound is still decoded, then dropped.
        if (audio) DeliverAudio();
        av_frame_unref(c.frame);
    }
}

// Resampled to the stream's stereo float at its rate, then time-stretched to the
// playback speed with the pitch kept (TimeStretch), so the sound keeps pace with a
// faster or slower picture and sounds as it was recorded.
void VideoDecoder::DeliverAudio() {
    Codecs& c = *codecs;
    std::int64_t stamp = c.frame->best_effort_timestamp != AV_NOPTS_VALUE ? c.frame->best_effort_timestamp
                                                                          : c.frame->pts;
    double time = stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(c.audioBase) - c.startTime;
    if (dropBefore && time + double(c.frame->nb_samples) / std::max(1, c.frame->sample_rate) < *dropBefore) return;
    const int rate = audio->SampleRate();
    if (!c.resampler) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&c.resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &c.frame->ch_layout,
                                AVSampleFormat(c.frame->format), c.frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(c.resampler) < 0) {
            swr_free(&c.resampler);
            return;
        }
    }
    int capacity = swr_get_out_samples(c.resampler, c.frame->nb_samples);
    if (capacity <= 0) return;
    c.samples.resize(std::size_t(capacity) * 2);
    auto* out = reinterpret_cast<std::uint8_t*>(c.samples.data());
    int made = swr_convert(c.resampler, &out, capacity, const_cast<const std::uint8_t**>(c.frame->extended_data),
                           c.frame->nb_samples);
    if (made <= 0) return;
    if (!c.stretch || c.stretch->SampleRate() != rate) c.stretch = std::make_unique<TimeStretch>(rate);
    c.stretch->SetTempo(speed.load());
    if (!c.stretch->Process(c.samples.data(), made, time, SoundSink()) && !c.stretchFailed) {
        c.stretchFailed = true; // the picture goes on; the sound is left out
        Log::Warning("[VideoPlayer] " + c.stretch->Error());
    }
}

TimeStretch::Sink VideoDecoder::SoundSink() {
    return [this](const float* samples, int frames, double time, double span) {
        audio->Write(samples, frames, time, span, generation);
    };
}
