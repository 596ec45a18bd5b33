/*
 * Makes synthetic MP4 clips with FFmpeg: painted pictures encoded as H.264 beside a sine tone
 * encoded as AAC. Encode checks the spec and hands it to a ClipWriter, whose Write opens the
 * muxer, adds both streams, writes the header, encodes, flushes and writes the trailer; FFmpeg
 * needs that order. Pictures and tone take the same way out, through Send and Drain into the
 * muxer, and the `next` counters of the two streams decide whose turn it is. A failing step puts
 * its reason in the caller's error string and returns false, which ends the run, and the
 * destructor releases the muxer.
 */
#include "refservice/ClipEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Float samples span -1 to 1, so the tone peaks at a quarter of full scale.
constexpr double kTonePeak = 0.25;

// FFmpeg's free functions take the address of a pointer and null it; here that clears just the
// deleter's own copy.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// A small deterministic generator for the noise of benchmark videos.
class XorShift {
public:
    // A state of zero would yield zero for ever, so that seed is replaced.
    explicit XorShift(std::uint32_t seed) : state(seed == 0 ? 0x9e3779b9u : seed) {}
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

private:
    std::uint32_t state;
};

// The codec and the frame are owned here, while `stream` belongs to the muxer and goes with it.
// The one frame is filled again for each send. `next` counts pictures for video and samples for
// audio.
struct EncodedStream {
    CodecContext codec;
    AVStream* stream = nullptr;
    Frame frame;
    std::int64_t next = 0; // pts of the next frame, in the codec's time base
};

class ClipWriter {
public:
    // `spec` and `error` are kept as references and must outlive the writer. The seed depends on
    // the pattern alone, so the same spec paints the same noise each time.
    ClipWriter(const ClipSpec& spec, std::string& error)
        : spec(spec), error(error), noise(0x5eed0000u + std::uint32_t(spec.pattern)) {}

    ~ClipWriter() {
        if (format != nullptr) {
            // The file is closed first, because its handle is stored in the context freed next.
            if (format->pb != nullptr) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    bool Write(const std::string& path, int& seconds) {
        if (!OpenOutput(path) || !AddVideo() || !AddAudio() || !WriteHeader(path)) {
            return false;
        }
        // The encoders may still hold packets after the last frame; both are emptied before the
        // trailer, which writes the index of what the file holds.
        if (!EncodeAll() || !Flush(video) || !Flush(audio)) {
            return false;
        }
        const int result = av_write_trailer(format);
        if (result < 0) {
            return Fail("cannot finish the file", result);
        }
        // Divides evenly, because VideoDone ends the picture on a whole second.
        seconds = static_cast<int>(video.next / spec.fps);
        return true;
    }

private:
    bool Fail(const std::string& what, int code) {
        error = what + ": " + ErrorText(code);
        return false;
    }

    bool OpenOutput(const std::string& path) {
        const int result = avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str());
        return result >= 0 ? true : Fail("cannot make an MP4 muxer", result);
    }

    bool OpenCodec(EncodedStream& target, const AVCodec* codec, AVDictionary** options) {
        // MP4 keeps the codec headers in the file header, not in the stream, and the encoder has
        // to know this before it is opened.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            target.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int result = avcodec_open2(target.codec.get(), codec, options);
        // Options the encoder did not take are left in the dictionary, so it is freed here on
        // success and failure, and callers need not do it.
        av_dict_free(options);
        if (result < 0) {
            return Fail(std::string("cannot open the ") + codec->name + " encoder", result);
        }
        target.stream = avformat_new_stream(format, nullptr);
        if (target.stream == nullptr) {
            error = "cannot add a stream";
            return false;
        }
        // A wish only: the muxer may pick another time base when it writes the header, which is
        // why Drain rescales each packet.
        target.stream->time_base = target.codec->time_base;
        result = avcodec_parameters_from_context(target.stream->codecpar, target.codec.get());
        return result >= 0 ? true : Fail("cannot copy codec parameters", result);
    }

    bool AddVideo() {
        // Preferred by name because the options set below are the ones libx264 knows.
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) {
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        }
        if (codec == nullptr) {
            error = "no H.264 encoder in this FFmpeg build";
            return false;
        }
        video.codec.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = video.codec.get();
        context->width = spec.width;
        context->height = spec.height;
        // One tick is one picture, so a picture's timestamp is simply its number.
        context->time_base = AVRational{1, spec.fps};
        context->framerate = AVRational{spec.fps, 1};
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->gop_size = spec.fps; // a key frame every second keeps seeking quick
        // The demo clips are made behind the window at a first start: on the caller's
        // thread alone, with no look-ahead, no B-frames and no weighted copies of the
        // reference picture, the encoder holds a picture or two instead of the dozen its
        // defaults keep in flight (about 28 MiB less at 640 x 360; the files come out
        // the same size). The large benchmark clip takes four threads.
        context->thread_count = spec.noisy ? 4 : 1;
        AVDictionary* options = nullptr;
        if (!spec.noisy) av_dict_set(&options, "x264-params", "rc-lookahead=0:sync-lookahead=0:bframes=0:weightp=0", 0);
        av_dict_set(&options, "preset", spec.noisy ? "ultrafast" : "veryfast", 0);
        // In x264 a qp of 0 is lossless, so the noise survives whole and the file grows fast; crf
        // 30 favours a small file.
        av_dict_set(&options, spec.noisy ? "qp" : "crf", spec.noisy ? "0" : "30", 0);
        if (!OpenCodec(video, codec, &options)) {
            return false;
        }
        return MakeFrame(video, [&](AVFrame* frame) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = spec.width;
            frame->height = spec.height;
        });
    }

    bool AddAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr) {
            error = "no AAC encoder in this FFmpeg build";
            return false;
        }
        audio.codec.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = audio.codec.get();
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->sample_rate = spec.sampleRate;
        av_channel_layout_default(&context->ch_layout, spec.channels);
        context->bit_rate = spec.channels == 1 ? 48000 : 96000;
        context->time_base = AVRational{1, spec.sampleRate};
        AVDictionary* options = nullptr;
        if (!OpenCodec(audio, codec, &options)) {
            return false;
        }
        return MakeFrame(audio, [&](AVFrame* frame) {
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = spec.sampleRate;
            // An encoder that takes frames of any length reports 0, and 1024 samples are used
            // then. The size is known only after the codec is open, so the frame is made last.
            frame->nb_samples = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
            av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
        });
    }

    // `shape` must set the format and the dimensions, or for sound the sample count and channels,
    // because av_frame_get_buffer works out the size of the planes from them.
    template <typename Shape>
    bool MakeFrame(EncodedStream& target, Shape shape) {
        target.frame.reset(av_frame_alloc());
        if (!target.frame) {
            error = "out of memory";
            return false;
        }
        shape(target.frame.get());
        const int result = av_frame_get_buffer(target.frame.get(), 0);
        return result >= 0 ? true : Fail("cannot allocate a frame", result);
    }

    bool WriteHeader(const std::string& path) {
        int result = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            return Fail("cannot create " + path, result);
        }
        AVDictionary* options = nullptr;
        // The index goes first so a player can start before the whole file is read.
        if (!spec.noisy) {
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        result = avformat_write_header(format, &options);
        av_dict_free(&options);
        return result >= 0 ? true : Fail("cannot write the MP4 header", result);
    }

    // A byte target takes precedence over `seconds`. It counts packets that have left the encoder,
    // not pictures still inside, and the clip then runs to the next full second: at 30 fps, a
    // target met at picture 40 stops at 60.
    bool VideoDone() const {
        const bool wholeSecond = video.next % spec.fps == 0;
        if (spec.minBytes > 0) {
            return wholeSecond && video.next > 0 && videoBytes >= spec.minBytes;
        }
        return video.next >= std::int64_t(spec.seconds) * spec.fps;
    }

    // Interleaves the two streams by time; the tone ends with the picture.
    bool EncodeAll() {
        while (true) {
            const bool videoDone = VideoDone();
            // The samples that cover the pictures so far: 60 pictures at 30 fps and 48000 Hz make
            // 96000. The division rounds down, so the tone can reach this mark and still count as
            // earlier than the picture; the last branch then sends a picture, and the loop cannot
            // stall.
            const std::int64_t audioEnd = video.next * spec.sampleRate / spec.fps;
            // A tie goes to the picture, so it starts the file. At 30 fps and 48000 Hz, picture 0
            // is followed by two tone frames of 1024 samples, up to 2048, which passes the 1600
            // samples of one picture, and then picture 1 is due.
            const bool videoFirst = av_compare_ts(video.next, video.codec->time_base, audio.next,
                                                  audio.codec->time_base) <= 0;
            if (!videoDone && videoFirst) {
                if (!SendVideoFrame()) {
                    return false;
                }
            } else if (audio.next < audioEnd) {
                // While pictures are still to come the tone goes out in full frames; after the
                // last one it is cut to the samples left, so only its final frame may be short.
                if (!SendAudioFrame(videoDone ? audioEnd - audio.next : INT64_MAX)) {
                    return false;
                }
            } else if (videoDone) {
                return true;
            } else if (!SendVideoFrame()) {
                return false;
            }
        }
    }

    bool SendVideoFrame() {
        AVFrame* frame = video.frame.get();
        // The encoder may still refer to the buffers of the last picture; this gives the frame
        // fresh ones in that case, so painting does not alter a picture still being encoded.
        const int result = av_frame_make_writable(frame);
        if (result < 0) {
            return Fail("cannot reuse a video frame", result);
        }
        Paint(frame, static_cast<int>(video.next));
        frame->pts = video.next++;
        return Send(video, frame);
    }

    bool SendAudioFrame(std::int64_t samplesLeft) {
        AVFrame* frame = audio.frame.get();
        const int result = av_frame_make_writable(frame);
        if (result < 0) {
            return Fail("cannot reuse an audio frame", result);
        }
        const int fullSize = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
        frame->nb_samples = static_cast<int>(std::min<std::int64_t>(fullSize, samplesLeft));
        const double step = 2.0 * std::numbers::pi * spec.toneHz / spec.sampleRate;
        for (int i = 0; i < frame->nb_samples; ++i) {
            // The phase comes from the sample's place in the whole clip, so the wave runs on
            // without a click where two frames meet.
            const float value = static_cast<float>(kTonePeak * std::sin(step * double(audio.next + i)));
            for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
                reinterpret_cast<float*>(frame->data[channel])[i] = value;
            }
        }
        // The timestamp is that of the frame's first sample, so it is set before the counter moves
        // on.
        frame->pts = audio.next;
        audio.next += frame->nb_samples;
        return Send(audio, frame);
    }

    // Diagonal bands drifting sideways and a bright square crossing the picture,
    // in colours chosen by the pattern number.
    void Paint(AVFrame* frame, int index) {
        if (spec.solidYuv) {
            PaintSolid(frame, *spec.solidYuv);
            return;
        }
        const int band = 24 + 8 * (spec.pattern % 4);
        const int speed = 3 + spec.pattern % 5;
        const int square = spec.height / 5;
        // The square starts again at the left after crossing. At 640 x 360 it is 72 wide and wraps
        // every 568 pixels; the max avoids a remainder by zero, or by a negative number, in a very
        // narrow picture.
        const int squareX = (index * (speed + 2)) % std::max(1, spec.width - square);
        const int squareY = (spec.height - square) / 2 +
                            static_cast<int>((spec.height / 4) * std::sin(index * 0.08 + spec.pattern));
        for (int y = 0; y < spec.height; ++y) {
            std::uint8_t* row = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
            for (int x = 0; x < spec.width; ++x) {
                const bool inSquare = x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
                int luma = inSquare ? 235 : (((x + y + index * speed) / band) % 2 != 0 ? 170 : 70);
                if (spec.noisy) {
                    // Adds -32 to 31; the cast comes before the subtraction, which would wrap in
                    // unsigned arithmetic.
                    luma += static_cast<int>(noise.Next() % 64) - 32;
                }
                // 16 to 235 is the usual range of video luma.
                row[x] = static_cast<std::uint8_t>(std::clamp(luma, 16, 235));
            }
        }
        // A step of 2.1 radians is about a third of the colour circle, so neighbouring patterns
        // differ clearly. The results stay within 58 to 198 and fit a byte.
        const double hue = spec.pattern * 2.1;
        const auto u = static_cast<std::uint8_t>(128 + 70 * std::cos(hue));
        const auto v = static_cast<std::uint8_t>(128 + 70 * std::sin(hue));
        // The colour planes have half the width and height in this format; Encode lets only even
        // sizes through, so no row or column is left over.
        for (int y = 0; y < spec.height / 2; ++y) {
            std::uint8_t* rowU = frame->data[1] + std::ptrdiff_t(y) * frame->linesize[1];
            std::uint8_t* rowV = frame->data[2] + std::ptrdiff_t(y) * frame->linesize[2];
            for (int x = 0; x < spec.width / 2; ++x) {
                rowU[x] = u;
                rowV[x] = v;
            }
        }
    }

    static void PaintSolid(AVFrame* frame, const std::array<std::uint8_t, 3>& yuv) {
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
            const int columns = plane == 0 ? frame->width : (frame->width + 1) / 2;
            for (int y = 0; y < rows; ++y) {
                // Filled row by row, since a line in memory may be longer than the picture is
                // wide.
                std::fill_n(frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane], columns, yuv[plane]);
            }
        }
    }

    // Emptying the encoder after each frame means it has room for the next, so a refusal here is a
    // real error and not a request to read packets first.
    bool Send(EncodedStream& target, AVFrame* frame) {
        const int result = avcodec_send_frame(target.codec.get(), frame);
        if (result < 0) {
            return Fail("the encoder refused a frame", result);
        }
        return Drain(target);
    }

    // A null frame tells the encoder that no more will come; Drain then reads until the end of the
    // stream, and the encoder takes no further frames.
    bool Flush(EncodedStream& target) { return Send(target, nullptr); }

    bool Drain(EncodedStream& target) {
        Packet packet(av_packet_alloc());
        while (true) {
            int result = avcodec_receive_packet(target.codec.get(), packet.get());
            // Both are normal ends: the encoder wants another frame, or it has been flushed and is
            // empty.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return true;
            }
            if (result < 0) {
                return Fail("the encoder failed", result);
            }
            if (&target == &video) {
                // Counted before the write, which takes over the packet's data and leaves the
                // packet blank for the next round.
                videoBytes += static_cast<std::uint64_t>(packet->size);
                // Without a duration on each picture the muxer cannot count the
                // last one, and the file reports one frame less than it holds.
                if (packet->duration == 0) {
                    // One tick is one picture here; this has to happen before the rescaling below.
                    packet->duration = 1;
                }
            }
            // With a stream time base of 1/15360, for example, picture 30 at 30 fps moves from
            // tick 30 to 15360.
            av_packet_rescale_ts(packet.get(), target.codec->time_base, target.stream->time_base);
            packet->stream_index = target.stream->index;
            result = av_interleaved_write_frame(format, packet.get());
            if (result < 0) {
                return Fail("cannot write a packet", result);
            }
        }
    }

    const ClipSpec& spec;
    std::string& error;
    XorShift noise;
    AVFormatContext* format = nullptr;
    EncodedStream video;
    EncodedStream audio;
    std::uint64_t videoBytes = 0;
};

} // namespace

// `seconds` is set only on success. A length of zero is accepted when `minBytes` gives the clip
// another way to end, and the frame rate must be positive because the timing divides by it.
bool ClipEncoder::Encode(const ClipSpec& spec, const std::string& path, int& seconds, std::string& error) {
    if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 != 0 || spec.height % 2 != 0 || spec.fps <= 0 ||
        (spec.seconds <= 0 && spec.minBytes == 0)) {
        error = "a clip needs an even, positive size, a frame rate and a length";
        return false;
    }
    ClipWriter writer(spec, error);
    return writer.Write(path, seconds);
}
