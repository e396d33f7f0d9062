/*
 * Receives video from one PipeWire node and hands usable frames to a callback. Starting brings up
 * a loop thread, a connection over the given descriptor, a registry watch and a stream; agreeing
 * on a format stores the size and asks for buffers, after which processing passes on the newest
 * buffer. Callbacks run on the loop thread, and setting up or taking down the connection holds the
 * loop lock to keep them out. The end is reported at most once, through a flag that stopping sets
 * first, and teardown runs in reverse order of construction.
 */
#include "platform/screen/linux/PipeWireStream.h"

#include "diagnostics/TextError.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

// pw_init has to come before the other PipeWire calls; the once flag lets several streams start,
// even from different threads, with a single call.
void initializePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// A loop lock for the scope.
class LoopLock
{
public:
    // The loop thread holds this lock while it runs callbacks, so holding it elsewhere keeps them
    // from running meanwhile.
    explicit LoopLock(pw_thread_loop *loop) : m_loop(loop) { pw_thread_loop_lock(m_loop); }
    ~LoopLock() { pw_thread_loop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pw_thread_loop *m_loop;
};

} // namespace

struct PipeWireStream::Private
{
    // -1 once the connection has taken it over; until then the destructor closes it.
    int descriptor = -1;
    uint32_t nodeId = 0;
    int maximumFramesPerSecond = 30;
    FrameHandler onFrame;
    EndHandler onEnd;

    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    pw_registry *registry = nullptr;
    spa_hook registryListener{};
    // PipeWire keeps pointers to the hooks and event tables, so they live here as long as the
    // listeners do.
    pw_registry_events registryEvents{};
    spa_hook coreListener{};
    spa_hook streamListener{};
    pw_core_events coreEvents{};
    pw_stream_events streamEvents{};

    // Guards size and opaque: the loop thread writes them, while size() may be called from another
    // thread.
    mutable std::mutex sizeMutex;
    QSize size;
    bool opaque = true;
    std::atomic<bool> ended = false;

    // Several callbacks can notice the same end, for example a removed node and an unconnected
    // stream. The exchange lets only the first through, and after stop() has set the flag none
    // gets through.
    void end(const QString &error)
    {
        if (ended.exchange(true))
            return;
        if (onEnd)
            onEnd(error);
    }

    static void coreError(void *data, uint32_t id, int, int result, const char *message)
    {
        auto *self = static_cast<Private *>(data);
        // Errors on other ids concern single objects, not the connection.
        if (id == PW_ID_CORE)
            self->end(QStringLiteral("The connection to PipeWire failed: %1 (%2)")
                          .arg(QString::fromUtf8(message ? message : ""), QString::fromUtf8(spa_strerror(result))));
    }

    // The node goes away when the compositor stops sharing; the stream itself only pauses then.
    static void globalRemoved(void *data, uint32_t id)
    {
        auto *self = static_cast<Private *>(data);
        if (id == self->nodeId)
            self->end(QStringLiteral("The screen stream ended"));
    }

    static void stateChanged(void *data, pw_stream_state, pw_stream_state state, const char *error)
    {
        auto *self = static_cast<Private *>(data);
        switch (state) {
        case PW_STREAM_STATE_ERROR:
            self->end(QStringLiteral("The screen stream failed: ") + QString::fromUtf8(error ? error : ""));
            break;
        case PW_STREAM_STATE_UNCONNECTED:
            // The node went away (the desktop stopped sharing).
            self->end(QStringLiteral("The screen stream ended"));
            break;
        default:
            break;
        }
    }

    static void paramChanged(void *data, uint32_t id, const spa_pod *param)
    {
        auto *self = static_cast<Private *>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        uint32_t mediaType = 0;
        uint32_t mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
            || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return;
        {
            std::lock_guard lock(self->sizeMutex);
            self->size = QSize(int(info.size.width), int(info.size.height));
            self->opaque = info.format != SPA_VIDEO_FORMAT_BGRA;
        }

        // Shared memory only: frames are read by the processor, never imported into a GPU.
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod *params[3];
        // Eight buffers are preferred, with 2 to 16 accepted. Both memory types can be mapped,
        // which deliver() relies on to read pixels through a plain pointer.
        params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(8, 2, 16),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        params[1] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(int(sizeof(spa_meta_header)))));
        params[2] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size,
            SPA_POD_Int(int(sizeof(spa_meta_region)))));
        pw_stream_update_params(self->stream, params, 3);
    }

    static void process(void *data)
    {
        auto *self = static_cast<Private *>(data);
        // Only the newest frame matters; older ones still queued go straight back.
        pw_buffer *newest = nullptr;
        // With A, B and C queued, A and B are returned unread and C is delivered. Every buffer
        // taken out must be queued again, or the producer would run out of them.
        while (pw_buffer *next = pw_stream_dequeue_buffer(self->stream)) {
            if (newest)
                pw_stream_queue_buffer(self->stream, newest);
            newest = next;
        }
        if (!newest)
            return;
        self->deliver(*newest->buffer);
        // Only now, since the producer may overwrite the pixels as soon as it has the buffer back.
        pw_stream_queue_buffer(self->stream, newest);
    }

    void deliver(const spa_buffer &buffer)
    {
        if (buffer.n_datas < 1 || ended.load())
            return;
        const auto *header = static_cast<const spa_meta_header *>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
        if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED))
            return;
        const spa_data &plane = buffer.datas[0];
        // An empty chunk carries no new picture (only metadata changed).
        if (!plane.data || !plane.chunk || plane.chunk->size == 0)
            return;
        Frame frame;
        {
            std::lock_guard lock(sizeMutex);
            frame.size = size;
            frame.opaque = opaque;
        }
        if (frame.size.isEmpty())
            return;
        // Without a stride the rows are taken as tightly packed: 1920 pixels give 7680 bytes.
        frame.bytesPerRow = plane.chunk->stride > 0 ? plane.chunk->stride : frame.size.width() * 4;
        frame.pixels = static_cast<const uint8_t *>(plane.data) + plane.chunk->offset;
        if (size_t(frame.bytesPerRow) * size_t(frame.size.height()) > plane.maxsize - plane.chunk->offset)
            return;
        // A window's picture may fill only part of the buffer.
        const auto *crop = static_cast<const spa_meta_region *>(spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
        if (crop && spa_meta_region_is_valid(crop)) {
            const spa_region &region = crop->region;
            // The sums are done in 64 bits so that large values cannot wrap around. A crop that
            // reaches outside the frame is ignored and the whole frame delivered.
            if (region.position.x >= 0 && region.position.y >= 0
                && int64_t(region.position.x) + region.size.width <= frame.size.width()
                && int64_t(region.position.y) + region.size.height <= frame.size.height()) {
                // The stride stays that of the full buffer. With 7680 bytes per row, a crop at
                // (100, 50) moves the start by 50 * 7680 + 100 * 4 = 384400 bytes.
                frame.pixels += size_t(region.position.y) * size_t(frame.bytesPerRow) + size_t(region.position.x) * 4;
                frame.size = QSize(int(region.size.width), int(region.size.height));
            }
        }
        onFrame(frame);
    }
};

PipeWireStream::PipeWireStream(int descriptor, uint32_t nodeId, int maximumFramesPerSecond, FrameHandler onFrame, EndHandler onEnd)
    : d(std::make_unique<Private>())
{
    d->descriptor = descriptor;
    d->nodeId = nodeId;
    d->maximumFramesPerSecond = std::max(1, maximumFramesPerSecond);
    d->onFrame = std::move(onFrame);
    d->onEnd = std::move(onEnd);
    d->coreEvents.version = PW_VERSION_CORE_EVENTS;
    d->coreEvents.error = &Private::coreError;
    d->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    d->registryEvents.global_remove = &Private::globalRemoved;
    d->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    d->streamEvents.state_changed = &Private::stateChanged;
    d->streamEvents.param_changed = &Private::paramChanged;
    d->streamEvents.process = &Private::process;
}

PipeWireStream::~PipeWireStream()
{
    stop();
    if (d->descriptor >= 0)
        ::close(d->descriptor);
}

void PipeWireStream::start()
{
    if (d->loop)
        throw TextError(QStringLiteral("The screen stream has already been started"));
    initializePipeWire();
    d->loop = pw_thread_loop_new("corvane-screen", nullptr);
    if (!d->loop)
        throw TextError(QStringLiteral("PipeWire could not be started"));
    d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
    if (!d->context || pw_thread_loop_start(d->loop) < 0) {
        // stop() copes with a half-built stream: it skips what is null.
        stop();
        throw TextError(QStringLiteral("PipeWire could not be started"));
    }

    // The thread is already running; the lock keeps its callbacks out until everything is set up.
    // A throw below releases it and leaves the objects to stop(), which the destructor calls.
    LoopLock lock(d->loop);
    // The core owns the descriptor from here, also when it fails.
    d->core = pw_context_connect_fd(d->context, d->descriptor, nullptr, 0);
    d->descriptor = -1;
    if (!d->core)
        throw TextError(QStringLiteral("The connection to the screen stream failed"));
    pw_core_add_listener(d->core, &d->coreListener, &d->coreEvents, d.get());
    // Needed only to hear of the node's removal. Without a registry the stream still runs, and its
    // end shows through the stream state or a connection error.
    d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
    if (d->registry)
        pw_registry_add_listener(d->registry, &d->registryListener, &d->registryEvents, d.get());
    d->stream = pw_stream_new(d->core, "Corvane screen",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
                                                "Screen", nullptr));
    if (!d->stream)
        throw TextError(QStringLiteral("The screen stream could not be made"));
    pw_stream_add_listener(d->stream, &d->streamListener, &d->streamEvents, d.get());

    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle defaultSize{1920, 1080};
    spa_rectangle minimumSize{1, 1};
    spa_rectangle maximumSize{16384, 16384};
    // The wish is also the ceiling: for 30, rates from 0/1 to 30/1 are accepted, 0/1 standing for
    // a variable rate.
    spa_fraction defaultRate{uint32_t(d->maximumFramesPerSecond), 1};
    spa_fraction minimumRate{0, 1};
    spa_fraction maximumRate{uint32_t(d->maximumFramesPerSecond), 1};
    // The first entry of a choice is its default, so BGRx appears twice among the three: once as
    // the default and once as an alternative.
    const spa_pod *format = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA), SPA_FORMAT_VIDEO_size,
        SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minimumSize, &maximumSize), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minimumRate, &maximumRate)));
    // Success means only that the request was made; later failures arrive in stateChanged().
    // Mapping the buffers is what gives deliver() its data pointer.
    const int connected = pw_stream_connect(d->stream, PW_DIRECTION_INPUT, d->nodeId,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
    if (connected < 0)
        throw TextError(QStringLiteral("The screen stream could not connect: ") + QString::fromUtf8(spa_strerror(connected)));
}

void PipeWireStream::stop()
{
    if (!d->loop)
        return;
    // Set before the lock is taken, so that callbacks from here on neither begin a delivery nor
    // report an end.
    d->ended.store(true);
    {
        LoopLock lock(d->loop);
        if (d->stream) {
            // Removed first, or the disconnect would come back as an unconnected state.
            spa_hook_remove(&d->streamListener);
            pw_stream_disconnect(d->stream);
            pw_stream_destroy(d->stream);
            d->stream = nullptr;
        }
        if (d->registry) {
            spa_hook_remove(&d->registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(d->registry));
            d->registry = nullptr;
        }
        if (d->core) {
            spa_hook_remove(&d->coreListener);
            pw_core_disconnect(d->core);
            d->core = nullptr;
        }
    }
    // The lock must be released by now: this waits for the thread to end, and the thread needs the
    // lock for that.
    pw_thread_loop_stop(d->loop);
    // The context uses the loop, so it goes before it.
    if (d->context)
        pw_context_destroy(d->context);
    d->context = nullptr;
    pw_thread_loop_destroy(d->loop);
    d->loop = nullptr;
}

QSize PipeWireStream::size() const
{
    std::lock_guard lock(d->sizeMutex);
    return d->size;
}
