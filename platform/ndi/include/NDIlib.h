// The network video library's C API as this program uses it: start-up, source discovery,
// senders, receivers, frame synchronisers and a custom video allocator.
//
// The implementation is a local transport: senders announce themselves in a registry folder
// (NDI_LAYER_DIR, else $XDG_RUNTIME_DIR/ndi-layer, else /run/user/<uid>/ndi-layer when the
// system made that folder, else /tmp/ndi-layer-<uid>) and serve their
// receivers over Unix stream sockets; pictures lie in shared memory that receivers map
// read-only, or go through the socket where shared memory cannot be had. NDI_LAYER_FAIL (a
// comma-separated list of initialize, finder, sender, receiver, framesync, pipe for the wake-up
// pipe of a sender, and shm for shared memory) makes the named operations fail, for tests.
#pragma once

#include <cstdint>

#if defined(__cplusplus)
extern "C"
{
#endif

    // ---------------------------------------------------------------------------------------------
    // Frames
    // ---------------------------------------------------------------------------------------------

#define NDI_LIB_FOURCC(ch0, ch1, ch2, ch3)                                                                             \
    ((uint32_t)(uint8_t)(ch0) | ((uint32_t)(uint8_t)(ch1) << 8) | ((uint32_t)(uint8_t)(ch2) << 16) |                   \
     ((uint32_t)(uint8_t)(ch3) << 24))

    typedef enum NDIlib_frame_type_e
    {
        NDIlib_frame_type_none = 0,
        NDIlib_frame_type_video = 1,
        NDIlib_frame_type_audio = 2,
        NDIlib_frame_type_metadata = 3,
        NDIlib_frame_type_error = 4,
        // The connection count or the tally of a sender changed since the last capture.
        NDIlib_frame_type_status_change = 100
    } NDIlib_frame_type_e;

    // Pixel layouts. UYVY: packed 4:2:2 (Cb Y0 Cr Y1). UYVA: a UYVY plane followed by an alpha plane
    // of one byte per pixel (rows xres bytes apart). BGRA, BGRX, RGBA, RGBX: 4 bytes per pixel.
    // I420: Y plane, then U and V planes at half the stride and half the height. NV12: Y plane, then
    // one plane of interleaved U and V at the full stride and half the height.
    typedef enum NDIlib_FourCC_video_type_e
    {
        NDIlib_FourCC_video_type_UYVY = NDI_LIB_FOURCC('U', 'Y', 'V', 'Y'),
        NDIlib_FourCC_video_type_UYVA = NDI_LIB_FOURCC('U', 'Y', 'V', 'A'),
        NDIlib_FourCC_video_type_BGRA = NDI_LIB_FOURCC('B', 'G', 'R', 'A'),
        NDIlib_FourCC_video_type_BGRX = NDI_LIB_FOURCC('B', 'G', 'R', 'X'),
        NDIlib_FourCC_video_type_RGBA = NDI_LIB_FOURCC('R', 'G', 'B', 'A'),
        NDIlib_FourCC_video_type_RGBX = NDI_LIB_FOURCC('R', 'G', 'B', 'X'),
        NDIlib_FourCC_video_type_I420 = NDI_LIB_FOURCC('I', '4', '2', '0'),
        NDIlib_FourCC_video_type_NV12 = NDI_LIB_FOURCC('N', 'V', '1', '2')
    } NDIlib_FourCC_video_type_e;

    // Audio layout: planar 32-bit float, one channel after the other.
    typedef enum NDIlib_FourCC_audio_type_e
    {
        NDIlib_FourCC_audio_type_FLTP = NDI_LIB_FOURCC('F', 'L', 'T', 'p')
    } NDIlib_FourCC_audio_type_e;

    typedef enum NDIlib_frame_format_type_e
    {
        NDIlib_frame_format_type_interleaved = 0,
        NDIlib_frame_format_type_progressive = 1,
        NDIlib_frame_format_type_field_0 = 2,
        NDIlib_frame_format_type_field_1 = 3
    } NDIlib_frame_format_type_e;

    // Timecodes and timestamps are 100 ns ticks since 1970 (UTC). A sender replaces this timecode
    // by the current time; a timestamp of this value means "unknown".
    static const int64_t NDIlib_send_timecode_synthesize = INT64_MAX;
    static const int64_t NDIlib_recv_timestamp_undefined = INT64_MAX;

    typedef struct NDIlib_video_frame_v2_t
    {
        int xres = 0;
        int yres = 0;
        NDIlib_FourCC_video_type_e FourCC = NDIlib_FourCC_video_type_UYVY;
        int frame_rate_N = 30000;
        int frame_rate_D = 1001;
        float picture_aspect_ratio = 0.0f;  // 0: xres / yres
        NDIlib_frame_format_type_e frame_format_type = NDIlib_frame_format_type_progressive;
        int64_t timecode = NDIlib_send_timecode_synthesize;
        uint8_t* p_data = nullptr;
        int line_stride_in_bytes = 0;  // 0: the tightest stride of the FourCC
        const char* p_metadata = nullptr;
        int64_t timestamp = 0;
    } NDIlib_video_frame_v2_t;

    typedef struct NDIlib_audio_frame_v2_t
    {
        int sample_rate = 48000;
        int no_channels = 2;
        int no_samples = 0;
        int64_t timecode = NDIlib_send_timecode_synthesize;
        float* p_data = nullptr;
        int channel_stride_in_bytes = 0;  // 0: no_samples * 4
        const char* p_metadata = nullptr;
        int64_t timestamp = 0;
    } NDIlib_audio_frame_v2_t;

    typedef struct NDIlib_audio_frame_v3_t
    {
        int sample_rate = 48000;
        int no_channels = 2;
        int no_samples = 0;
        int64_t timecode = NDIlib_send_timecode_synthesize;
        NDIlib_FourCC_audio_type_e FourCC = NDIlib_FourCC_audio_type_FLTP;
        uint8_t* p_data = nullptr;
        int channel_stride_in_bytes = 0;  // 0: no_samples * 4
        const char* p_metadata = nullptr;
        int64_t timestamp = 0;
    } NDIlib_audio_frame_v3_t;

    // A text (usually one XML element) with its length in bytes, not counting the terminating zero.
    typedef struct NDIlib_metadata_frame_t
    {
        int length = 0;
        int64_t timecode = NDIlib_send_timecode_synthesize;
        char* p_data = nullptr;
    } NDIlib_metadata_frame_t;

    typedef struct NDIlib_tally_t
    {
        bool on_program = false;
        bool on_preview = false;
    } NDIlib_tally_t;

    // ---------------------------------------------------------------------------------------------
    // Library
    // ---------------------------------------------------------------------------------------------

    // Starts the library; false when it cannot run here. Idempotent.
    bool NDIlib_initialize(void);
    // Ends the library's use by this process. Every instance must be destroyed before.
    void NDIlib_destroy(void);
    // A static text naming the library and its version.
    const char* NDIlib_version(void);
    // This transport's own, not the library's: why the registry folder was refused at the last
    // creation call that looked at it, naming the folder and how to choose another; an empty
    // text when it was usable. Valid on the calling thread until its next call.
    const char* NDIlib_layer_registry_problem(void);

    // ---------------------------------------------------------------------------------------------
    // Sources and discovery
    // ---------------------------------------------------------------------------------------------

    // A source as discovery reports it: its full name "HOST (name)" and the address to reach it.
    typedef struct NDIlib_source_t
    {
        const char* p_ndi_name = nullptr;
        const char* p_url_address = nullptr;
    } NDIlib_source_t;

    typedef struct NDIlib_find_create_t
    {
        bool show_local_sources = true;
        const char* p_groups = nullptr;
        const char* p_extra_ips = nullptr;
    } NDIlib_find_create_t;

    typedef struct NDIlib_find_instance_type* NDIlib_find_instance_t;

    // nullptr settings take the defaults. Returns nullptr on failure.
    NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t* p_create_settings);
    void NDIlib_find_destroy(NDIlib_find_instance_t p_instance);
    // Waits up to the time-out for the set of sources to change since the last call of this or of
    // NDIlib_find_get_current_sources; true when it changed (returns as soon as it does).
    bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t p_instance, uint32_t timeout_in_ms);
    // The sources now on the network, sorted by name. The array and its texts stay valid until the
    // next call on this finder or its destruction.
    const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t p_instance, uint32_t* p_no_sources);

    // ---------------------------------------------------------------------------------------------
    // Senders
    // ---------------------------------------------------------------------------------------------

    typedef struct NDIlib_send_create_t
    {
        const char* p_ndi_name = nullptr;
        const char* p_groups = nullptr;
        bool clock_video = true;  // video sends are paced to the frame rate
        bool clock_audio = true;  // audio sends are paced to the sample rate
    } NDIlib_send_create_t;

    typedef struct NDIlib_send_instance_type* NDIlib_send_instance_t;

    // Publishes a source named "HOST (p_ndi_name)". nullptr when the name is taken on this machine,
    // the name is empty or too long, or the library cannot publish.
    NDIlib_send_instance_t NDIlib_send_create_v2(const NDIlib_send_create_t* p_create_settings);
    // Flushes pending video, disconnects every receiver and withdraws the source.
    void NDIlib_send_destroy(NDIlib_send_instance_t p_instance);
    // Sends one picture. The caller's buffer may be read until the next call of this function; a
    // nullptr frame only waits until the previous one is no longer read.
    void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t p_instance,
                                         const NDIlib_video_frame_v2_t* p_video_data);
    // Sends one picture; the caller's buffer is not read after the call returns.
    void NDIlib_send_send_video_v2(NDIlib_send_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data);
    void NDIlib_send_send_audio_v2(NDIlib_send_instance_t p_instance, const NDIlib_audio_frame_v2_t* p_audio_data);
    void NDIlib_send_send_metadata(NDIlib_send_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata);
    // Waits up to the time-out for metadata from a receiver (then frees it with
    // NDIlib_send_free_metadata) or for a status change (connection count or tally).
    NDIlib_frame_type_e NDIlib_send_capture(NDIlib_send_instance_t p_instance, NDIlib_metadata_frame_t* p_metadata,
                                            uint32_t timeout_in_ms);
    void NDIlib_send_free_metadata(NDIlib_send_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata);
    // The tally that the receivers report (on program when any receiver says so, same for
    // preview). Waits up to the time-out for a change; true when it changed since the last call.
    bool NDIlib_send_get_tally(NDIlib_send_instance_t p_instance, NDIlib_tally_t* p_tally, uint32_t timeout_in_ms);
    // The number of connected receivers, waiting up to the time-out for at least one.
    int NDIlib_send_get_no_connections(NDIlib_send_instance_t p_instance, uint32_t timeout_in_ms);
    // The source that this sender publishes; valid for the sender's life.
    const NDIlib_source_t* NDIlib_send_get_source_name(NDIlib_send_instance_t p_instance);

    // ---------------------------------------------------------------------------------------------
    // Receivers
    // ---------------------------------------------------------------------------------------------

    typedef enum NDIlib_recv_bandwidth_e
    {
        NDIlib_recv_bandwidth_metadata_only = -10,
        NDIlib_recv_bandwidth_audio_only = 10,
        NDIlib_recv_bandwidth_lowest = 0,  // a smaller picture of the sender's choosing
        NDIlib_recv_bandwidth_highest = 100
    } NDIlib_recv_bandwidth_e;

    // Pixel formats a receiver delivers. "X_Y": X for pictures without alpha, Y for pictures with
    // alpha. fastest and best deliver what the sender sent.
    typedef enum NDIlib_recv_color_format_e
    {
        NDIlib_recv_color_format_BGRX_BGRA = 0,
        NDIlib_recv_color_format_UYVY_BGRA = 1,
        NDIlib_recv_color_format_RGBX_RGBA = 2,
        NDIlib_recv_color_format_UYVY_RGBA = 3,
        NDIlib_recv_color_format_fastest = 100,
        NDIlib_recv_color_format_best = 101
    } NDIlib_recv_color_format_e;

    typedef struct NDIlib_recv_create_v3_t
    {
        NDIlib_source_t source_to_connect_to;
        NDIlib_recv_color_format_e color_format = NDIlib_recv_color_format_UYVY_BGRA;
        NDIlib_recv_bandwidth_e bandwidth = NDIlib_recv_bandwidth_highest;
        bool allow_video_fields = true;
        const char* p_ndi_recv_name = nullptr;
    } NDIlib_recv_create_v3_t;

    typedef struct NDIlib_recv_instance_type* NDIlib_recv_instance_t;

    // Creates a receiver for the named source (the texts are copied). It connects in the
    // background, and reconnects by name whenever the source comes back. nullptr on failure.
    NDIlib_recv_instance_t NDIlib_recv_create_v4(const NDIlib_recv_create_v3_t* p_create_settings);
    // Frees every frame still held and disconnects. Destroy a frame synchroniser made on this
    // receiver first.
    void NDIlib_recv_destroy(NDIlib_recv_instance_t p_instance);
    // Waits up to the time-out for one frame of the kinds whose pointers are given (nullptr: not
    // wanted) and fills that record. Threads may capture different kinds at the same time. The
    // bytes of a captured picture are read-only.
    NDIlib_frame_type_e NDIlib_recv_capture_v3(NDIlib_recv_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                               NDIlib_audio_frame_v3_t* p_audio_data,
                                               NDIlib_metadata_frame_t* p_metadata, uint32_t timeout_in_ms);
    void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data);
    void NDIlib_recv_free_audio_v3(NDIlib_recv_instance_t p_instance, const NDIlib_audio_frame_v3_t* p_audio_data);
    void NDIlib_recv_free_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata);
    // Tells the sender whether this receiver shows it on program or preview; kept across reconnects.
    bool NDIlib_recv_set_tally(NDIlib_recv_instance_t p_instance, const NDIlib_tally_t* p_tally);
    // Sends a metadata text to the sender (NDIlib_send_capture receives it).
    bool NDIlib_recv_send_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata);
    // 1 while connected to the sender, else 0.
    int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t p_instance);

    // Custom video memory. The allocator gets a frame record with xres, yres and FourCC set; it sets
    // p_data and line_stride_in_bytes and returns true, or returns false to refuse, which drops that
    // frame. It may turn UYVA into UYVY to take the picture without its alpha plane; a buffer
    // description that does not fit the picture drops the frame (the deallocator gets it back). The
    // deallocator gets the filled record exactly once, when the last holder of the frame (capture or
    // frame synchroniser) lets it go, at the latest when the receiver is destroyed.
    typedef bool (*NDIlib_video_alloc_t)(void* p_opaque, NDIlib_video_frame_v2_t* p_video_data);
    typedef bool (*NDIlib_video_free_t)(void* p_opaque, const NDIlib_video_frame_v2_t* p_video_data);
    // Both callbacks nullptr: back to the library's own memory.
    bool NDIlib_recv_set_video_allocator(NDIlib_recv_instance_t p_instance, void* p_opaque,
                                         NDIlib_video_alloc_t p_allocator, NDIlib_video_free_t p_deallocator);

    // ---------------------------------------------------------------------------------------------
    // Frame synchroniser: takes over a receiver's video and audio and hands them out on the
    // caller's clock.
    // ---------------------------------------------------------------------------------------------

    typedef struct NDIlib_framesync_instance_type* NDIlib_framesync_instance_t;

    NDIlib_framesync_instance_t NDIlib_framesync_create(NDIlib_recv_instance_t p_receiver);
    void NDIlib_framesync_destroy(NDIlib_framesync_instance_t p_instance);
    // Never blocks: the latest picture (the same one again while nothing newer came), or a record
    // without data before the first picture. Pictures come as sent, whatever the field type.
    void NDIlib_framesync_capture_video(NDIlib_framesync_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                        NDIlib_frame_format_type_e field_type);
    void NDIlib_framesync_free_video(NDIlib_framesync_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data);
    // Exactly no_samples samples per channel (silence where the source delivered too few), at
    // no_channels (0: the source's own; more channels than the source has are silent). The samples
    // are not resampled: the record always carries the source's rate. no_samples 0 or less takes
    // everything buffered. The backlog is bounded: audio not captured for a while is dropped oldest
    // first. Before the first audio: rate, channels and samples 0 and no data.
    void NDIlib_framesync_capture_audio_v2(NDIlib_framesync_instance_t p_instance,
                                           NDIlib_audio_frame_v3_t* p_audio_data, int sample_rate, int no_channels,
                                           int no_samples);
    void NDIlib_framesync_free_audio_v2(NDIlib_framesync_instance_t p_instance, NDIlib_audio_frame_v3_t* p_audio_data);

#if defined(__cplusplus)
}
#endif
