// Over the FFmpeg libraries (libavformat, libavcodec, libswscale,
// libswresample) and OpenAL Soft: QuickTime movies (Movies.h).
#include "QuickTime/Movies.h"

#include "MovieSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Holds at most one image. RenderFrame's result is stored here by DrawDueFrames, and
// QTVisualContextCopyImageForTime takes it out again. Movies keep only a plain pointer to the
// context, so it has to outlive their use of it.
struct OpaqueQTVisualContext {
    QTPixelBufferContextAttributes attributes{};
    CVPixelBufferRef newImage = nullptr; // the latest drawn frame, until copied
};

// Owned by its movie through a unique_ptr, so a Track handle keeps its address while the list
// grows and dies with the movie.
struct OpaqueTrack {
    int stream = -1;
    bool video = false;
    bool enabled = true;
};

namespace {

// Every return of NewMovieFromProperties stores its result here, success included, so this is the
// outcome of the latest attempt to open a movie.
OSErr gMoviesError = noErr;

// The movie clock: the steady clock, or while held a time moved on only by
// AdvanceMovieClock.
std::mutex gClockLock;
bool gClockHeld = false;
Clock::time_point gHeldTime{};

// Movie time is measured through this function, so holding the clock freezes all movies together.
Clock::time_point Now()
{
    std::lock_guard<std::mutex> lock(gClockLock);
    return gClockHeld ? gHeldTime : Clock::now();
}

constexpr size_t kIoBufferSize = 32768;

// A read cursor over bytes the movie does not own. Packets are still read from them during
// playback, so the caller's memory must stay valid until the movie is disposed of. position stays
// between 0 and size.
struct MemoryReader {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // Worked out in 64 bits and cut to what is left: a request for 32768 bytes with 100 remaining
    // copies 100, and the next call gets a count of 0 and reports the end of the file.
    const int64_t count = std::min<int64_t>(size, reader->size - reader->position);
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, reader->data + reader->position, size_t(count));
    reader->position += count;
    return int(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // FFmpeg asks for the total size this way; the position must not move.
    if (whence & AVSEEK_SIZE)
        return reader->size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = reader->position; break;
    case SEEK_END: base = reader->size; break;
    default: return -1;
    }
    // A target equal to size is allowed, and the next read then reports the end. With 1000 bytes,
    // SEEK_END and -100 give 900. A refused seek leaves the position as it was.
    const int64_t target = base + offset;
    if (target < 0 || target > reader->size)
        return -1;
    reader->position = target;
    return target;
}

// One opened stream with the packets waiting for it, which it owns. A stream of -1 matches no
// packet, so DemuxFor routes nothing to a closed decoder.
struct Decoder {
    int stream = -1;
    AVCodecContext* codec = nullptr;
    std::deque<AVPacket*> packets;
    // Set once the null packet that starts draining has been sent, so that DecodeNext sends it
    // only once per pass through the file.
    bool sentEnd = false;

    void Close()
    {
        avcodec_free_context(&codec);
        // The loop variable is a copy of the pointer, so the queue holds stale pointers until it
        // is cleared just below.
        for (AVPacket* packet : packets)
            av_packet_free(&packet);
        packets.clear();
        stream = -1;
        sentEnd = false;
    }
};

} // namespace

// Owns the demuxer, decoders, tracks and sound, but only borrows the visual context. The I/O
// context keeps a pointer to the memory member, so a movie has to stay at one address once it is
// opened.
struct OpaqueMovie {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    MemoryReader memory;
    // Shared by both decoders, because they read from the same file position.
    bool demuxEnded = false;

    std::vector<std::unique_ptr<OpaqueTrack>> tracks;
    Decoder video;
    Decoder audio;
    // Sorted and free of duplicates, in movie time units; GetMovieNextInterestingTime depends on
    // that for its binary search.
    std::vector<TimeValue> sampleTimes; // video frame starts, ascending
    TimeValue duration = 0;
    int width = 0;
    int height = 0;
    Rect box{};

    bool active = false;
    bool playing = false;
    // The movie time at the moment startedAt was taken. While the movie is stopped this is simply
    // its current time.
    TimeValue baseTime = 0;
    Clock::time_point startedAt{};
    int16_t volume = 256;

    QTVisualContextRef visual = nullptr;
    MovieDrawingCompleteUPP drawingComplete = nullptr;
    long drawingRefCon = 0;
    // Decoding runs one frame ahead of the clock; that frame waits here for a later MoviesTask.
    // pendingTime means something only while this is set.
    AVFrame* pendingFrame = nullptr; // decoded, not yet due
    TimeValue pendingTime = 0;
    SwsContext* scaler = nullptr;

    QTAudioContextRef audioContext = nullptr; // one reference held
    std::unique_ptr<MacStandIn::MovieSound> sound;

    ~OpaqueMovie()
    {
        // The sound goes first, since it was created from the audio codec and the audio context
        // that are let go below.
        sound.reset();
        QTAudioContextRelease(audioContext);
        av_frame_free(&pendingFrame);
        sws_freeContext(scaler);
        video.Close();
        audio.Close();
        avformat_close_input(&format);
        if (io) {
            // FFmpeg may have replaced the buffer it was given, so the current one is freed
            // through the I/O context. This comes after the demuxer is closed, because the demuxer
            // reads through it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

namespace {

// Measures from the stream's own start, so its first sample lands at 0. With a time base of
// 1/90000 and a start of 9000, a time of 99000 leaves 90000 ticks, which is one second or
// kStandInMovieTimeScale units.
TimeValue StreamTimeToMovie(const AVStream* stream, int64_t t)
{
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return TimeValue(av_rescale_q(t - start, stream->time_base, AVRational{1, kStandInMovieTimeScale}));
}

bool OpenDecoder(Movie movie, Decoder& decoder, int stream)
{
    decoder.Close();
    const AVCodecParameters* parameters = movie->format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    decoder.codec = avcodec_alloc_context3(codec);
    if (!decoder.codec || avcodec_parameters_to_context(decoder.codec, parameters) < 0 ||
        avcodec_open2(decoder.codec, codec, nullptr) < 0) {
        decoder.Close();
        return false;
    }
    // Set only after everything succeeded, so a failed open leaves the decoder closed with stream
    // at -1.
    decoder.stream = stream;
    return true;
}

// Reads packets until the decoder has one queued or the file ends.
void DemuxFor(Movie movie, Decoder& decoder)
{
    AVPacket* packet = av_packet_alloc();
    // Packets met on the way that belong to the other decoder are queued there rather than lost,
    // so video and sound can be pulled at different rates.
    while (decoder.packets.empty() && !movie->demuxEnded && packet) {
        if (av_read_frame(movie->format, packet) < 0) {
            movie->demuxEnded = true;
            break;
        }
        Decoder* owner = packet->stream_index == movie->video.stream ? &movie->video
                         : packet->stream_index == movie->audio.stream ? &movie->audio
                                                                       : nullptr;
        if (owner && owner->codec) {
            // The queue now owns this packet, so a fresh one is needed for the next read. If that
            // allocation fails, the loop ends.
            owner->packets.push_back(packet);
            packet = av_packet_alloc();
        } else {
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
}

// The decoder's next frame, or null at the end of its stream or on a decoding error.
AVFrame* DecodeNext(Movie movie, Decoder& decoder)
{
    if (!decoder.codec)
        return nullptr;
    AVFrame* frame = av_frame_alloc();
    // Frames are taken out before more data goes in. A packet is sent only when the codec says it
    // needs input, and any result other than that or a frame ends the loop.
    for (;;) {
        const int received = avcodec_receive_frame(decoder.codec, frame);
        if (received == 0)
            return frame;
        if (received != AVERROR(EAGAIN))
            break;
        DemuxFor(movie, decoder);
        if (!decoder.packets.empty()) {
            AVPacket* packet = decoder.packets.front();
            const int sent = avcodec_send_packet(decoder.codec, packet);
            // The codec wants its output collected first. The packet stays at the front of the
            // queue and is offered again on a later turn.
            if (sent == AVERROR(EAGAIN))
                continue;
            decoder.packets.pop_front();
            av_packet_free(&packet);
            // A corrupt packet is skipped and decoding goes on with the next; other errors end it.
            // The packet is already off the queue either way, so it is not sent twice.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                break;
        } else if (!decoder.sentEnd) {
            // A null packet makes the codec give out the frames it still holds back, for example
            // for reordering.
            decoder.sentEnd = true;
            avcodec_send_packet(decoder.codec, nullptr);
        } else {
            break;
        }
    }
    av_frame_free(&frame);
    return nullptr;
}

// Only for video frames, as it uses the video stream's time base. A frame without a timestamp gets
// time 0 and is therefore due at once.
TimeValue FrameTime(Movie movie, const AVFrame* frame)
{
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return StreamTimeToMovie(movie->format->streams[movie->video.stream], pts);
}

// Collects the start time of every video sample and the movie's duration,
// then goes back to the start of the file.
bool ScanVideoSamples(Movie movie, int videoStream)
{
    const AVStream* stream = movie->format->streams[videoStream];
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    TimeValue end = 0;
    while (av_read_frame(movie->format, packet) >= 0) {
        if (packet->stream_index == videoStream) {
            // Some packets carry no presentation time; the decoding time then stands in for it,
            // and a packet with neither is left out of the list.
            const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t != AV_NOPTS_VALUE) {
                const TimeValue start = StreamTimeToMovie(stream, t);
                movie->sampleTimes.push_back(start);
                // StreamTimeToMovie subtracts the stream's start, so the start is added first to
                // convert a plain length. With a start of 9000 and a duration of 3000, 12000 goes
                // in and 3000 ticks are converted.
                end = std::max(end, start + StreamTimeToMovie(stream, packet->duration + (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time)));
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Packets come in decoding order, so with reordered frames the times can arrive as 0, 3, 1, 2.
    // Removing duplicates below needs them sorted.
    std::sort(movie->sampleTimes.begin(), movie->sampleTimes.end());
    movie->sampleTimes.erase(std::unique(movie->sampleTimes.begin(), movie->sampleTimes.end()), movie->sampleTimes.end());
    movie->duration = end;
    // The container may run longer than the last video sample, for instance when the sound
    // outlasts the picture, so the larger value wins.
    if (movie->format->duration != AV_NOPTS_VALUE)
        movie->duration = std::max(movie->duration, TimeValue(av_rescale(movie->format->duration, kStandInMovieTimeScale, AV_TIME_BASE)));
    // The scan has read the file to its end, so playback would find no packets without this seek.
    return av_seek_frame(movie->format, videoStream, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Brings the file, both decoders and the sound back to the start but leaves the clock alone;
// GoToBeginningOfMovie resets that itself.
void Rewind(Movie movie)
{
    if (movie->video.stream >= 0) {
        const AVStream* stream = movie->format->streams[movie->video.stream];
        av_seek_frame(movie->format, movie->video.stream, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time, AVSEEK_FLAG_BACKWARD);
    } else {
        // Without video there is no stream to steer by, so the whole file is sought to time 0,
        // with any landing point accepted.
        avformat_seek_file(movie->format, -1, INT64_MIN, 0, INT64_MAX, 0);
    }
    movie->demuxEnded = false;
    for (Decoder* decoder : {&movie->video, &movie->audio}) {
        // Besides dropping old frames, the flush takes a drained codec out of its end state, in
        // which it would refuse new packets.
        if (decoder->codec)
            avcodec_flush_buffers(decoder->codec);
        for (AVPacket* packet : decoder->packets)
            av_packet_free(&packet);
        decoder->packets.clear();
        decoder->sentEnd = false;
    }
    av_frame_free(&movie->pendingFrame);
    if (movie->sound)
        movie->sound->Reset();
}

// A movie started 1.5 seconds ago from a base of 2 seconds is at 3.5 seconds. The clamp keeps it
// at the duration once the end is passed, although playing stays true; IsMovieDone relies on this.
TimeValue CurrentTime(Movie movie)
{
    TimeValue t = movie->baseTime;
    if (movie->playing) {
        const double elapsed = std::chrono::duration<double>(Now() - movie->startedAt).count();
        t += TimeValue(elapsed * kStandInMovieTimeScale);
    }
    return std::clamp(t, TimeValue(0), movie->duration);
}

// AV_PIX_FMT_NONE marks an unsupported format; QTPixelBufferContextCreate refuses such a context
// up front.
AVPixelFormat AvFormatFor(OSType format)
{
    switch (format) {
    case k24RGBPixelFormat: return AV_PIX_FMT_RGB24;
    case k32BGRAPixelFormat: return AV_PIX_FMT_BGRA;
    case k2vuyPixelFormat: return AV_PIX_FMT_UYVY422;
    case kYUV420PixelFormat: return AV_PIX_FMT_YUV420P;
    default: return AV_PIX_FMT_NONE;
    }
}

// Converts the frame into a new pixel buffer of the visual context's format.
CVPixelBufferRef RenderFrame(Movie movie, const AVFrame* frame)
{
    const QTPixelBufferContextAttributes& a = movie->visual->attributes;
    const AVPixelFormat target = AvFormatFor(a.pixelFormat);
    CVPixelBufferRef buffer = nullptr;
    if (target == AV_PIX_FMT_NONE || CVPixelBufferCreate(nullptr, a.width, a.height, a.pixelFormat, a.bytesPerRowAlignment, &buffer) != kCVReturnSuccess)
        return nullptr;
    // Returns the same scaler while sizes and formats are unchanged, and otherwise frees it and
    // makes another, so the old pointer must always be overwritten with the result.
    movie->scaler = sws_getCachedContext(movie->scaler, frame->width, frame->height, AVPixelFormat(frame->format), int(a.width),
                                         int(a.height), target, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!movie->scaler) {
        CVPixelBufferRelease(buffer);
        return nullptr;
    }
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // A buffer that reports no planes still has one block of pixels to fill, hence at least one
    // pass.
    const size_t planeCount = std::max<size_t>(1, CVPixelBufferGetPlaneCount(buffer));
    for (size_t p = 0; p < planeCount; ++p) {
        planes[p] = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, p));
        strides[p] = int(CVPixelBufferGetBytesPerRowOfPlane(buffer, p));
    }
    sws_scale(movie->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return buffer;
}

void DrawDueFrames(Movie movie, TimeValue now)
{
    AVFrame* due = nullptr;
    // Catches up with the clock and keeps only the newest due frame. With frames at 0, 20, 40 and
    // 60 and the clock at 45, the first two are freed, 40 is drawn and 60 stays pending.
    for (;;) {
        if (!movie->pendingFrame) {
            movie->pendingFrame = DecodeNext(movie, movie->video);
            if (!movie->pendingFrame)
                break;
            movie->pendingTime = FrameTime(movie, movie->pendingFrame);
        }
        if (movie->pendingTime > now)
            break;
        av_frame_free(&due);
        due = movie->pendingFrame;
        movie->pendingFrame = nullptr;
    }
    if (!due)
        return;
    if (CVPixelBufferRef image = RenderFrame(movie, due)) {
        // An image nobody has copied yet is dropped in favour of the newer one. The new image is
        // in place before the callback runs, so the callback can fetch it.
        CVPixelBufferRelease(movie->visual->newImage);
        movie->visual->newImage = image;
        if (movie->drawingComplete)
            movie->drawingComplete(movie, movie->drawingRefCon);
    }
    av_frame_free(&due);
}

// Keeps the decoder on the first enabled sound track.
void SelectSoundTrack(Movie movie)
{
    int wanted = -1;
    for (const auto& track : movie->tracks)
        if (!track->video && track->enabled) {
            wanted = track->stream;
            break;
        }
    // Usually the case, which makes this cheap enough for every MoviesTask. With no enabled sound
    // track and no open decoder both sides are -1.
    if (wanted == movie->audio.stream)
        return;
    // The sound must go before the codec it was created from is closed.
    movie->sound.reset();
    movie->audio.Close();
    if (wanted >= 0 && OpenDecoder(movie, movie->audio, wanted))
        movie->sound = MacStandIn::MovieSound::Create(movie->audioContext, movie->audio.codec, movie->volume);
    // When the track changes in the middle of playback, the new sound has to be started here, as
    // StartMovie will not run again.
    if (movie->sound && movie->playing)
        movie->sound->Play();
}

} // namespace

OSErr GetMoviesError()
{
    return gMoviesError;
}

// An early return destroys the half-built movie through its unique_ptr, so the destructor has to
// cope with members that were never set. The caller's pointer is written only on success.
OSStatus NewMovieFromProperties(ItemCount inputPropertyCount, QTNewMoviePropertyElement* inputProperties, ItemCount,
                                QTNewMoviePropertyElement*, Movie* theMovie)
{
    if (!theMovie || (inputPropertyCount > 0 && !inputProperties))
        return gMoviesError = paramErr;
    auto movie = std::unique_ptr<OpaqueMovie>(new (std::nothrow) OpaqueMovie);
    if (!movie)
        return gMoviesError = memFullErr;
    const char* path = nullptr;
    const PointerDataRefRecord* memory = nullptr;
    for (ItemCount i = 0; i < inputPropertyCount; ++i) {
        QTNewMoviePropertyElement& p = inputProperties[i];
        // Each property gets its own status. An unknown one, or one of the wrong size, is marked
        // paramErr but does not fail the call.
        p.propStatus = noErr;
        if (p.propClass == kQTPropertyClass_DataLocation && p.propID == kQTDataLocationPropertyID_UTF8PosixPath &&
            p.propValueSize == sizeof(const char*)) {
            std::memcpy(&path, p.propValueAddress, sizeof path);
        } else if (p.propClass == kQTPropertyClass_DataLocation && p.propID == kQTDataLocationPropertyID_DataReference &&
                   p.propValueSize == sizeof(QTNewMovieDataReference)) {
            const auto* reference = static_cast<const QTNewMovieDataReference*>(p.propValueAddress);
            if (reference->dataRefType != PointerDataHandlerSubType || !reference->dataRef || !*reference->dataRef)
                return gMoviesError = couldNotResolveDataRef;
            // The reference is a handle, a pointer to a pointer, to a record that describes the
            // caller's bytes. If a path is given as well, the memory is used.
            memory = reinterpret_cast<const PointerDataRefRecord*>(*reference->dataRef);
        } else if (p.propClass == kQTPropertyClass_Context && p.propID == kQTContextPropertyID_VisualContext &&
                   p.propValueSize == sizeof(QTVisualContextRef)) {
            std::memcpy(&movie->visual, p.propValueAddress, sizeof movie->visual);
        } else if (p.propClass == kQTPropertyClass_Context && p.propID == kQTContextPropertyID_AudioContext &&
                   p.propValueSize == sizeof(QTAudioContextRef)) {
            std::memcpy(&movie->audioContext, p.propValueAddress, sizeof movie->audioContext);
            // Balanced by the release in the movie's destructor.
            MacStandIn::RetainAudioContext(movie->audioContext);
        } else if (p.propClass == kQTPropertyClass_NewMovieProperty && p.propID == kQTNewMoviePropertyID_Active &&
                   p.propValueSize == sizeof(Boolean)) {
            movie->active = *static_cast<const Boolean*>(p.propValueAddress) != 0;
        } else {
            p.propStatus = paramErr;
        }
    }

    AVDictionary* options = nullptr;
    if (memory) {
        if (!memory->data || memory->dataLength <= 0)
            return gMoviesError = couldNotResolveDataRef;
        movie->memory = MemoryReader{static_cast<const uint8_t*>(memory->data), memory->dataLength, 0};
        auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        movie->format = avformat_alloc_context();
        movie->io = ioBuffer ? avio_alloc_context(ioBuffer, int(kIoBufferSize), 0, &movie->memory, ReadMemory, nullptr, SeekMemory) : nullptr;
        if (!movie->io || !movie->format) {
            // Without an I/O context nothing else owns the buffer. Once there is one, the
            // destructor frees both.
            if (!movie->io)
                av_free(ioBuffer);
            return gMoviesError = memFullErr;
        }
        movie->format->pb = movie->io;
        // Tells FFmpeg that the I/O context is the caller's, so closing the demuxer leaves it for
        // the destructor to free.
        movie->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // On failure FFmpeg frees the demuxer and nulls the pointer, so the destructor does not
        // free it again.
        if (avformat_open_input(&movie->format, nullptr, nullptr, nullptr) < 0)
            return gMoviesError = invalidMovie;
    } else if (path && *path) {
        // Only local files: the name never selects a protocol or device.
        const std::string url = std::string("file:") + path;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&movie->format, url.c_str(), nullptr, &options);
        // Options that were not consumed are left in the dictionary, which is ours to free whether
        // or not the open succeeded.
        av_dict_free(&options);
        if (opened < 0)
            return gMoviesError = opened == AVERROR(ENOENT) ? OSErr(fnfErr) : OSErr(invalidMovie);
    } else {
        return gMoviesError = couldNotResolveDataRef;
    }
    if (avformat_find_stream_info(movie->format, nullptr) < 0)
        return gMoviesError = invalidMovie;

    for (unsigned i = 0; i < movie->format->nb_streams; ++i) {
        const AVMediaType type = movie->format->streams[i]->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        // Cover art shows up as a video stream holding a single picture; it must not become the
        // movie's video track.
        if (movie->format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        auto track = std::make_unique<OpaqueTrack>();
        track->stream = int(i);
        track->video = type == AVMEDIA_TYPE_VIDEO;
        // Only the first video stream gets a decoder and sets the size; later ones are merely
        // listed as tracks. Failing to open it fails the movie, whereas a sound track that cannot
        // be opened leaves the movie silent.
        if (track->video && movie->video.stream < 0) {
            if (!OpenDecoder(movie.get(), movie->video, int(i)))
                return gMoviesError = badImageDescription;
            movie->width = movie->format->streams[i]->codecpar->width;
            movie->height = movie->format->streams[i]->codecpar->height;
        }
        movie->tracks.push_back(std::move(track));
    }
    if (movie->video.stream >= 0) {
        // The upper limit also keeps width and height within the 16-bit fields of the box.
        if (movie->width <= 0 || movie->height <= 0 || movie->width > 16384 || movie->height > 16384 ||
            !ScanVideoSamples(movie.get(), movie->video.stream))
            return gMoviesError = invalidMovie;
    } else if (movie->format->duration != AV_NOPTS_VALUE) {
        movie->duration = TimeValue(av_rescale(movie->format->duration, kStandInMovieTimeScale, AV_TIME_BASE));
    }
    movie->box = Rect{0, 0, int16_t(movie->height), int16_t(movie->width)};
    SelectSoundTrack(movie.get());
    *theMovie = movie.release();
    return gMoviesError = noErr;
}

void DisposeMovie(Movie theMovie)
{
    delete theMovie;
}

void SetMovieDrawingCompleteProc(Movie theMovie, long, MovieDrawingCompleteUPP proc, long refCon)
{
    if (!theMovie)
        return;
    theMovie->drawingComplete = proc;
    theMovie->drawingRefCon = refCon;
}

void GetMovieBox(Movie theMovie, Rect* boxRect)
{
    if (theMovie && boxRect)
        *boxRect = theMovie->box;
}

void SetMovieBox(Movie theMovie, const Rect* boxRect)
{
    if (!theMovie || !boxRect)
        return;
    // Only moves it: frames are drawn at the movie's natural size.
    const int16_t height = int16_t(theMovie->box.bottom - theMovie->box.top);
    const int16_t width = int16_t(theMovie->box.right - theMovie->box.left);
    // A movie 320 wide and 240 high, moved to top 10 and left 20, gets bottom 250 and right 340.
    theMovie->box = Rect{boxRect->top, boxRect->left, int16_t(boxRect->top + height), int16_t(boxRect->left + width)};
}

OSStatus SetMovieVisualContext(Movie theMovie, QTVisualContextRef visualContext)
{
    if (!theMovie)
        return paramErr;
    // The context is borrowed, not retained. Null turns drawing off, as MoviesTask then decodes no
    // video.
    theMovie->visual = visualContext;
    return noErr;
}

// Deactivating also stops the clock. Activating again does not restart it; that takes StartMovie.
void SetMovieActive(Movie theMovie, Boolean active)
{
    if (!theMovie)
        return;
    theMovie->active = active != 0;
    if (!theMovie->active)
        StopMovie(theMovie);
}

Boolean GetMovieActive(Movie theMovie)
{
    return theMovie && theMovie->active;
}

void GoToBeginningOfMovie(Movie theMovie)
{
    if (!theMovie)
        return;
    Rewind(theMovie);
    theMovie->baseTime = 0;
    // A playing movie carries on from 0; without a new start the time already elapsed would be
    // added to the new base.
    theMovie->startedAt = Now();
    if (theMovie->sound && theMovie->playing)
        theMovie->sound->Play();
}

// There is nothing to prepare, since MoviesTask decodes on demand.
OSErr PrerollMovie(Movie theMovie, TimeValue, Fixed)
{
    return theMovie ? OSErr(noErr) : OSErr(invalidMovie);
}

void StartMovie(Movie theMovie)
{
    // Starting a playing movie again must do nothing, or a new startedAt would throw it back to
    // baseTime.
    if (!theMovie || theMovie->playing)
        return;
    theMovie->active = true;
    theMovie->playing = true;
    theMovie->startedAt = Now();
    if (theMovie->sound)
        theMovie->sound->Play();
}

void StopMovie(Movie theMovie)
{
    if (!theMovie || !theMovie->playing)
        return;
    // Must come before playing is cleared, because CurrentTime counts the elapsed time only while
    // it is set.
    theMovie->baseTime = CurrentTime(theMovie);
    theMovie->playing = false;
    if (theMovie->sound)
        theMovie->sound->Pause();
}

// Has to be called regularly: drawing, sound track changes and refilling the sound queue all
// happen here. An active but stopped movie still draws the frame due at its current time.
void MoviesTask(Movie theMovie, long)
{
    if (!theMovie || !theMovie->active)
        return;
    const TimeValue now = CurrentTime(theMovie);
    if (theMovie->visual && theMovie->video.codec)
        DrawDueFrames(theMovie, now);
    SelectSoundTrack(theMovie);
    if (theMovie->sound && theMovie->playing)
        theMovie->sound->Feed([theMovie] { return DecodeNext(theMovie, theMovie->audio); });
}

Boolean IsMovieDone(Movie theMovie)
{
    // No movie counts as done, and so does one of zero duration from the outset.
    return !theMovie || CurrentTime(theMovie) >= theMovie->duration;
}

TimeValue GetMovieTime(Movie theMovie, TimeRecord* currentTime)
{
    if (!theMovie)
        return 0;
    const TimeValue t = CurrentTime(theMovie);
    if (currentTime)
        *currentTime = TimeRecord{t, kStandInMovieTimeScale, nullptr};
    return t;
}

TimeScale GetMovieTimeScale(Movie theMovie)
{
    return theMovie ? kStandInMovieTimeScale : 0;
}

TimeValue GetMovieDuration(Movie theMovie)
{
    return theMovie ? theMovie->duration : 0;
}

void SetMovieVolume(Movie theMovie, int16_t volume)
{
    if (!theMovie)
        return;
    theMovie->volume = volume;
    if (theMovie->sound)
        theMovie->sound->SetVolume(volume);
}

int16_t GetMovieVolume(Movie theMovie)
{
    return theMovie ? theMovie->volume : 0;
}

void GetMovieNextInterestingTime(Movie theMovie, int16_t interestingTimeFlags, int16_t numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed, TimeValue* interestingTime,
                                 TimeValue* interestingDuration)
{
    // -1 with a length of 0 is what the caller gets when no sample matches.
    TimeValue found = -1;
    TimeValue length = 0;
    bool visual = numMediaTypes == 0;
    for (int16_t i = 0; i < numMediaTypes && whichMediaTypes; ++i)
        visual = visual || whichMediaTypes[i] == VisualMediaCharacteristic;
    if (theMovie && visual && (interestingTimeFlags & nextTimeMediaSample)) {
        const auto& times = theMovie->sampleTimes;
        // With samples at 0, 20 and 40 and a time of 20, nextTimeEdgeOK finds 20 itself; without
        // it the answer is 40.
        const auto next = (interestingTimeFlags & nextTimeEdgeOK) ? std::lower_bound(times.begin(), times.end(), time)
                                                                  : std::upper_bound(times.begin(), times.end(), time);
        if (next != times.end()) {
            found = *next;
            // A sample lasts until the next one starts, and the last one until the end of the
            // movie.
            length = (next + 1 != times.end() ? *(next + 1) : theMovie->duration) - found;
        }
    }
    if (interestingTime)
        *interestingTime = found;
    if (interestingDuration)
        *interestingDuration = length;
}

long GetMovieTrackCount(Movie theMovie)
{
    return theMovie ? long(theMovie->tracks.size()) : 0;
}

Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags)
{
    if (!theMovie || index < 1)
        return nullptr;
    const bool wantVideo = trackType == VisualMediaCharacteristic || trackType == 0x76696465; // 'vide'
    const bool wantAudio = trackType == AudioMediaCharacteristic || trackType == 0x736F756E;  // 'soun'
    long seen = 0;
    for (const auto& track : theMovie->tracks) {
        if ((track->video ? !wantVideo : !wantAudio) || ((flags & movieTrackEnabledOnly) && !track->enabled))
            continue;
        // The index starts at 1 and counts only tracks that pass the filter: index 2 for sound is
        // the second sound track, wherever it stands in the list.
        if (++seen == index)
            return track.get();
    }
    return nullptr;
}

void SetTrackEnabled(Track theTrack, Boolean isEnabled)
{
    // Only a flag; for sound, the next MoviesTask on an active movie acts on it through
    // SelectSoundTrack.
    if (theTrack)
        theTrack->enabled = isEnabled != 0;
}

Boolean GetTrackEnabled(Track theTrack)
{
    return theTrack && theTrack->enabled;
}

OSStatus QTPixelBufferContextCreate(void*, const QTPixelBufferContextAttributes* attributes, QTVisualContextRef* newPixelBufferContext)
{
    if (!attributes || !newPixelBufferContext || attributes->width == 0 || attributes->height == 0 ||
        AvFormatFor(attributes->pixelFormat) == AV_PIX_FMT_NONE)
        return paramErr;
    auto* context = new (std::nothrow) OpaqueQTVisualContext;
    if (!context)
        return memFullErr;
    context->attributes = *attributes;
    if (context->attributes.bytesPerRowAlignment == 0)
        context->attributes.bytesPerRowAlignment = 1;
    *newPixelBufferContext = context;
    return noErr;
}

void QTVisualContextRelease(QTVisualContextRef visualContext)
{
    if (!visualContext)
        return;
    CVPixelBufferRelease(visualContext->newImage);
    delete visualContext;
}

Boolean QTVisualContextIsNewImageAvailable(QTVisualContextRef visualContext, const void*)
{
    return visualContext && visualContext->newImage;
}

OSStatus QTVisualContextCopyImageForTime(QTVisualContextRef visualContext, void*, const void*, CVImageBufferRef* newImage)
{
    if (!visualContext || !newImage)
        return paramErr;
    *newImage = visualContext->newImage; // handed over with its reference
    // The caller now owns the reference. Until another frame is drawn, a further copy yields null,
    // still with noErr.
    visualContext->newImage = nullptr;
    return noErr;
}

// Nothing to do, as MoviesTask puts images into the context directly.
void QTVisualContextTask(QTVisualContextRef) {}

namespace MacStandIn {

void HoldMovieClock(bool held)
{
    std::lock_guard<std::mutex> lock(gClockLock);
    // Holding a clock that is already held keeps its time, so earlier advances are not lost. On
    // release, Now returns to the steady clock, and playing movies jump by the difference.
    if (held && !gClockHeld)
        gHeldTime = Clock::now();
    gClockHeld = held;
}

void AdvanceMovieClock(double seconds)
{
    std::lock_guard<std::mutex> lock(gClockLock);
    // Ignored unless the clock is held, and it never moves back. Rounding to the nearest tick
    // keeps steps such as 1/60 second from always falling short.
    if (gClockHeld && seconds > 0)
        gHeldTime += std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
}

MovieSoundState GetMovieSoundState(Movie theMovie)
{
    if (!theMovie || !theMovie->sound)
        return MovieSoundState{0, 0, 0};
    return theMovie->sound->State();
}

} // namespace MacStandIn
