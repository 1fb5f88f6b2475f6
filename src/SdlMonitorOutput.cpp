/*
 * Adapts CSdlAudioSink to the audio monitor's output interface. The returned factory builds one
 * sink per call and holds the device setting by reference, so that setting must outlive the
 * factory.
 */
#include "SdlMonitorOutput.h"

#include "SdlAudioSink.h"

namespace multiviewer
{
namespace
{

class CSdlMonitorOutput final : public IMonitorOutput
{
public:
    CSdlMonitorOutput(int channels, int sampleRate, IAudioDeviceSetting& device) : m_sink(channels, sampleRate, device)
    {
    }
    void QueueAudio(const AudioFrame& stereo) override { m_sink.QueueAudio(stereo); }

private:
    CSdlAudioSink m_sink;
};

}  // namespace

MonitorOutputFactory SdlMonitorOutputs(IAudioDeviceSetting& device)
{
    return [&device](int channels, int sampleRate) -> std::unique_ptr<IMonitorOutput> {
        return std::make_unique<CSdlMonitorOutput>(channels, sampleRate, device);
    };
}

}  // namespace multiviewer
