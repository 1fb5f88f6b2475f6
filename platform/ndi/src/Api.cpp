// The public C functions: each checks its handle and forwards to the object behind it.
#include "NDIlib.h"

#include "Environment.h"
#include "Finder.h"
#include "FrameSync.h"
#include "Receiver.h"
#include "Sender.h"

using ndi_layer::Finder;
using ndi_layer::FrameSync;
using ndi_layer::Receiver;
using ndi_layer::Sender;

namespace
{

// Turns an opaque handle back into the object that the matching create call released into it. A
// handle from another kind of create call, or one already destroyed, is not detected here, and a
// null handle stays null.
Finder* AsFinder(NDIlib_find_instance_t instance)
{
    return reinterpret_cast<Finder*>(instance);
}
Sender* AsSender(NDIlib_send_instance_t instance)
{
    return reinterpret_cast<Sender*>(instance);
}
Receiver* AsReceiver(NDIlib_recv_instance_t instance)
{
    return reinterpret_cast<Receiver*>(instance);
}
FrameSync* AsFrameSync(NDIlib_framesync_instance_t instance)
{
    return reinterpret_cast<FrameSync*>(instance);
}

}  // namespace

extern "C"
{

    // Succeeds unless NDI_LAYER_FAIL lists "initialize"; no state is set up here.
    bool NDIlib_initialize(void)
    {
        return !ndi_layer::FailureRequested("initialize");
    }

    // Nothing is torn down globally; each finder, sender, receiver and frame sync is freed by its
    // own destroy call.
    void NDIlib_destroy(void) {}

    const char* NDIlib_version(void)
    {
        return "NDI local transport 1.0";
    }

    // Each call refreshes the text from the last RegistryFolder check, and it is empty when that
    // check found the folder usable.
    const char* NDIlib_layer_registry_problem(void)
    {
        // Being thread_local, the string keeps the returned pointer valid until this same thread
        // calls again, while calls on other threads write their own copy.
        thread_local std::string problem;
        problem = ndi_layer::RegistryProblem();
        return problem.c_str();
    }

    // A null settings pointer means default settings. Finder::Create returns null when
    // NDI_LAYER_FAIL lists "finder" or no registry folder can be used. Otherwise release hands
    // ownership to the caller, who frees it with NDIlib_find_destroy.
    NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t* p_create_settings)
    {
        const NDIlib_find_create_t defaults;
        auto finder = Finder::Create(p_create_settings ? *p_create_settings : defaults);
        return reinterpret_cast<NDIlib_find_instance_t>(finder.release());
    }

    // Deleting a null pointer does nothing, so a handle from a failed create may be passed here.
    void NDIlib_find_destroy(NDIlib_find_instance_t p_instance)
    {
        delete AsFinder(p_instance);
    }

    // A null handle returns false at once instead of waiting out the timeout.
    bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t p_instance, uint32_t timeout_in_ms)
    {
        return p_instance && AsFinder(p_instance)->WaitForSources(timeout_in_ms);
    }

    const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t p_instance, uint32_t* p_no_sources)
    {
        // A null handle still writes a count of zero, so callers that loop over the count see no
        // sources.
        if (!p_instance)
        {
            if (p_no_sources)
                *p_no_sources = 0;
            return nullptr;
        }
        // The array and the name strings it points into are rebuilt on every call, so a returned
        // pointer stays valid only until the next call on the same finder; with no sources it is
        // null.
        return AsFinder(p_instance)->CurrentSources(p_no_sources);
    }

    // Unlike the finder, a sender has no default settings: a null pointer creates nothing.
    NDIlib_send_instance_t NDIlib_send_create_v2(const NDIlib_send_create_t* p_create_settings)
    {
        if (!p_create_settings)
            return nullptr;
        return reinterpret_cast<NDIlib_send_instance_t>(Sender::Create(*p_create_settings).release());
    }

    void NDIlib_send_destroy(NDIlib_send_instance_t p_instance)
    {
        delete AsSender(p_instance);
    }

    void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data)
    {
        // Frames are copied when sent, so the flush that a null frame asks for has nothing to wait for.
        if (p_instance && p_video_data)
            AsSender(p_instance)->SendVideo(*p_video_data);
    }

    // This takes the same path as the async variant: the sender is handed the frame immediately.
    void NDIlib_send_send_video_v2(NDIlib_send_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data)
    {
        if (p_instance && p_video_data)
            AsSender(p_instance)->SendVideo(*p_video_data);
    }

    void NDIlib_send_send_audio_v2(NDIlib_send_instance_t p_instance, const NDIlib_audio_frame_v2_t* p_audio_data)
    {
        if (p_instance && p_audio_data)
            AsSender(p_instance)->SendAudio(*p_audio_data);
    }

    void NDIlib_send_send_metadata(NDIlib_send_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata)
    {
        if (p_instance && p_metadata)
            AsSender(p_instance)->SendMetadata(*p_metadata);
    }

    // A null handle reports NDIlib_frame_type_error without waiting for the timeout.
    NDIlib_frame_type_e NDIlib_send_capture(NDIlib_send_instance_t p_instance, NDIlib_metadata_frame_t* p_metadata,
                                            uint32_t timeout_in_ms)
    {
        if (!p_instance)
            return NDIlib_frame_type_error;
        return AsSender(p_instance)->Capture(p_metadata, timeout_in_ms);
    }

    // Metadata from Capture goes back to the sender that produced it; a null handle or frame is
    // ignored.
    void NDIlib_send_free_metadata(NDIlib_send_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata)
    {
        if (p_instance && p_metadata)
            AsSender(p_instance)->FreeMetadata(*p_metadata);
    }

    // Short-circuit evaluation means a null handle returns false and leaves the tally untouched.
    bool NDIlib_send_get_tally(NDIlib_send_instance_t p_instance, NDIlib_tally_t* p_tally, uint32_t timeout_in_ms)
    {
        return p_instance && AsSender(p_instance)->GetTally(p_tally, timeout_in_ms);
    }

    int NDIlib_send_get_no_connections(NDIlib_send_instance_t p_instance, uint32_t timeout_in_ms)
    {
        return p_instance ? AsSender(p_instance)->GetConnections(timeout_in_ms) : 0;
    }

    const NDIlib_source_t* NDIlib_send_get_source_name(NDIlib_send_instance_t p_instance)
    {
        return p_instance ? AsSender(p_instance)->Source() : nullptr;
    }

    // The v4 entry point takes the v3 settings structure; without settings no receiver is made.
    NDIlib_recv_instance_t NDIlib_recv_create_v4(const NDIlib_recv_create_v3_t* p_create_settings)
    {
        if (!p_create_settings)
            return nullptr;
        return reinterpret_cast<NDIlib_recv_instance_t>(Receiver::Create(*p_create_settings).release());
    }

    void NDIlib_recv_destroy(NDIlib_recv_instance_t p_instance)
    {
        delete AsReceiver(p_instance);
    }

    // Only the handle is tested here; the three frame pointers are forwarded as given, so
    // Receiver::Capture decides what a null one means.
    NDIlib_frame_type_e NDIlib_recv_capture_v3(NDIlib_recv_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                               NDIlib_audio_frame_v3_t* p_audio_data,
                                               NDIlib_metadata_frame_t* p_metadata, uint32_t timeout_in_ms)
    {
        if (!p_instance)
            return NDIlib_frame_type_error;
        return AsReceiver(p_instance)->Capture(p_video_data, p_audio_data, p_metadata, timeout_in_ms);
    }

    // Frames must be freed through the receiver whose Capture filled them; a null handle or frame
    // makes these free calls do nothing.
    void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data)
    {
        if (p_instance && p_video_data)
            AsReceiver(p_instance)->FreeVideo(*p_video_data);
    }

    void NDIlib_recv_free_audio_v3(NDIlib_recv_instance_t p_instance, const NDIlib_audio_frame_v3_t* p_audio_data)
    {
        if (p_instance && p_audio_data)
            AsReceiver(p_instance)->FreeAudio(*p_audio_data);
    }

    void NDIlib_recv_free_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata)
    {
        if (p_instance && p_metadata)
            AsReceiver(p_instance)->FreeMetadata(*p_metadata);
    }

    // Both the handle and the tally must be present before SetTally runs; otherwise the result is
    // false.
    bool NDIlib_recv_set_tally(NDIlib_recv_instance_t p_instance, const NDIlib_tally_t* p_tally)
    {
        return p_instance && p_tally && AsReceiver(p_instance)->SetTally(*p_tally);
    }

    bool NDIlib_recv_send_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata)
    {
        return p_instance && p_metadata && AsReceiver(p_instance)->SendMetadata(*p_metadata);
    }

    int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t p_instance)
    {
        return p_instance ? AsReceiver(p_instance)->Connections() : 0;
    }

    // The opaque pointer and both callbacks are passed on as given, null included.
    bool NDIlib_recv_set_video_allocator(NDIlib_recv_instance_t p_instance, void* p_opaque,
                                         NDIlib_video_alloc_t p_allocator, NDIlib_video_free_t p_deallocator)
    {
        return p_instance && AsReceiver(p_instance)->SetVideoAllocator(p_opaque, p_allocator, p_deallocator);
    }

    // The frame sync is built over the receiver object itself, taken by reference; a null receiver
    // gives a null frame sync and nothing is created.
    NDIlib_framesync_instance_t NDIlib_framesync_create(NDIlib_recv_instance_t p_receiver)
    {
        if (!p_receiver)
            return nullptr;
        return reinterpret_cast<NDIlib_framesync_instance_t>(FrameSync::Create(*AsReceiver(p_receiver)).release());
    }

    void NDIlib_framesync_destroy(NDIlib_framesync_instance_t p_instance)
    {
        delete AsFrameSync(p_instance);
    }

    void NDIlib_framesync_capture_video(NDIlib_framesync_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                        NDIlib_frame_format_type_e field_type)
    {
        if (p_instance && p_video_data)
            AsFrameSync(p_instance)->CaptureVideo(*p_video_data);
    }

    void NDIlib_framesync_free_video(NDIlib_framesync_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data)
    {
        if (p_instance && p_video_data)
            AsFrameSync(p_instance)->FreeVideo(*p_video_data);
    }

    void NDIlib_framesync_capture_audio_v2(NDIlib_framesync_instance_t p_instance,
                                           NDIlib_audio_frame_v3_t* p_audio_data, int sample_rate, int no_channels,
                                           int no_samples)
    {
        if (p_instance && p_audio_data)
            AsFrameSync(p_instance)->CaptureAudio(*p_audio_data, no_channels, no_samples);
    }

    void NDIlib_framesync_free_audio_v2(NDIlib_framesync_instance_t p_instance, NDIlib_audio_frame_v3_t* p_audio_data)
    {
        if (p_instance && p_audio_data)
            AsFrameSync(p_instance)->FreeAudio(*p_audio_data);
    }

}  // extern "C"
