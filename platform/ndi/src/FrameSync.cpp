/*
 * Sits between a receiver thread and a caller that captures on its own clock. The receiver pushes
 * each picture through OnVideo, which keeps only the newest, and each audio frame through OnAudio,
 * which appends per-channel samples to a backlog capped at kMaxBacklogSeconds. CaptureVideo hands
 * out the newest picture without waiting and records it by data pointer until FreeVideo.
 * CaptureAudio drains the asked number of samples into a new planar buffer that lives until
 * FreeAudio. One mutex guards all state, since the two sides run on different threads.
 */
#include "FrameSync.h"

#include <algorithm>
#include <utility>

#include "Environment.h"
#include "Receiver.h"

namespace ndi_layer
{

std::unique_ptr<FrameSync> FrameSync::Create(Receiver& receiver)
{
    if (FailureRequested("framesync"))
        return nullptr;
    auto frameSync = std::unique_ptr<FrameSync>(new FrameSync(receiver));
    // AttachFrameSync fails when the receiver already has one; the new object is then destroyed
    // here, and its destructor's DetachFrameSync leaves the existing one attached because it
    // compares pointers.
    if (!receiver.AttachFrameSync(frameSync.get()))
        return nullptr;
    return frameSync;
}

FrameSync::~FrameSync()
{
    receiver_.DetachFrameSync(this);
}

std::shared_ptr<ReceivedVideo> FrameSync::OnVideo(std::shared_ptr<ReceivedVideo> video)
{
    std::lock_guard lock(mutex_);
    // Captures may still hold the old picture in capturedVideo_, so handing it back only drops
    // this object's own reference.
    return std::exchange(latest_, std::move(video));
}

void FrameSync::OnAudio(const ReceivedAudio& audio)
{
    const auto& frame = audio.frame;
    std::lock_guard lock(mutex_);
    if (frame.sample_rate != sampleRate_ || size_t(frame.no_channels) != backlog_.size())
    {
        // A new format starts a new backlog: samples of the old one cannot be mixed in.
        sampleRate_ = frame.sample_rate;
        backlog_.assign(size_t(frame.no_channels), {});
    }
    // For example 48000 Hz keeps at most 24000 samples per channel; older samples are erased
    // first.
    const size_t limit = static_cast<size_t>(kMaxBacklogSeconds * sampleRate_);
    const auto* samples = reinterpret_cast<const float*>(frame.p_data);
    for (size_t c = 0; c < backlog_.size(); ++c)
    {
        auto& channel = backlog_[c];
        // Input is planar with a tight stride: channel c starts c * no_samples floats into p_data.
        const float* begin = samples + c * size_t(frame.no_samples);
        channel.insert(channel.end(), begin, begin + frame.no_samples);
        if (channel.size() > limit)
            channel.erase(channel.begin(), channel.end() - limit);
    }
}

void FrameSync::CaptureVideo(NDIlib_video_frame_v2_t& video)
{
    std::lock_guard lock(mutex_);
    // No picture has arrived yet: the caller gets a zeroed frame with zero size and rate.
    if (!latest_)
    {
        video = NDIlib_video_frame_v2_t{};
        video.xres = video.yres = 0;
        video.frame_rate_N = video.frame_rate_D = 0;
        video.timecode = 0;
        return;
    }
    video = latest_->frame;
    // A multimap, because the same picture can be captured several times before a newer one
    // arrives; each capture adds one reference and each FreeVideo removes one.
    capturedVideo_.emplace(video.p_data, latest_);
}

void FrameSync::FreeVideo(const NDIlib_video_frame_v2_t& video)
{
    // Declared before the lock so it is destroyed after the lock is released, and the picture's
    // buffer is given back unlocked.
    std::shared_ptr<ReceivedVideo> released;  // let go outside the lock
    std::lock_guard lock(mutex_);
    released = TakeCaptured(capturedVideo_, video.p_data);
}

void FrameSync::CaptureAudio(NDIlib_audio_frame_v3_t& audio, int channels, int samples)
{
    std::lock_guard lock(mutex_);
    audio = NDIlib_audio_frame_v3_t{};
    audio.sample_rate = audio.no_channels = audio.no_samples = 0;
    audio.timecode = NowTicks();
    if (sampleRate_ == 0)
        return;
    const size_t buffered = backlog_.empty() ? 0 : backlog_[0].size();
    // samples <= 0 takes everything buffered; channels <= 0 keeps the source's channel count.
    const size_t count = samples > 0 ? size_t(samples) : buffered;
    const size_t outChannels = channels > 0 ? size_t(channels) : backlog_.size();
    // make_unique value-initialises the floats, so samples and channels with no data are zero.
    auto data = std::make_unique<float[]>(outChannels * count);  // silence where nothing came
    // For example, asked for 1024 with 600 buffered: 600 are copied, the last 424 stay silent, and
    // 600 leave the backlog.
    const size_t taken = std::min(count, buffered);
    for (size_t c = 0; c < backlog_.size(); ++c)
    {
        auto& channel = backlog_[c];
        if (c < outChannels)
            std::copy_n(channel.begin(), taken, data.get() + c * count);
        // Channels beyond outChannels are still drained, so all channels stay aligned in time.
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    audio.sample_rate = sampleRate_;
    audio.no_channels = static_cast<int>(outChannels);
    audio.no_samples = static_cast<int>(count);
    audio.channel_stride_in_bytes = static_cast<int>(count * sizeof(float));
    audio.p_data = reinterpret_cast<uint8_t*>(data.get());
    // With no samples no buffer is kept and p_data is null, so FreeAudio has nothing to find.
    if (count > 0)
        capturedAudio_.emplace(audio.p_data, std::move(data));
    else
        audio.p_data = nullptr;
}

void FrameSync::FreeAudio(const NDIlib_audio_frame_v3_t& audio)
{
    std::lock_guard lock(mutex_);
    capturedAudio_.erase(audio.p_data);
}

}  // namespace ndi_layer
