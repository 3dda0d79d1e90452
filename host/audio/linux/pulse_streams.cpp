#include "host/audio/linux/pulse_streams.h"

#include <pulse/ext-stream-restore.h>

#include <charconv>
#include <cstdlib>

#include "host/audio/linux/pulse_program_identity.h"

namespace quorlin::host::audio::pulse {

namespace {

// The property under which module-stream-restore remembers a stream's program.
constexpr const char* restoreIdProperty = "module-stream-restore.id";

std::string keyFor(std::uint32_t cookie, std::uint32_t index)
{
    return "pulse:" + std::to_string(cookie) + ":" + std::to_string(index);
}

// The sink-input index of a key of this server run, or nullopt.
std::optional<std::uint32_t> indexOf(const std::string& key, std::uint32_t cookie)
{
    const std::string prefix = "pulse:" + std::to_string(cookie) + ":";
    if (key.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::uint32_t index = 0;
    const char* begin = key.data() + prefix.size();
    const char* end = key.data() + key.size();
    const auto [last, error] = std::from_chars(begin, end, index);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return index;
}

pa_cvolume toCvolume(const StreamVolume& volume)
{
    pa_cvolume result{};
    result.channels = static_cast<std::uint8_t>(std::min<std::size_t>(volume.channels.size(), PA_CHANNELS_MAX));
    for (unsigned c = 0; c < result.channels; ++c)
        result.values[c] = static_cast<pa_volume_t>(volume.channels[c]);
    return result;
}

// Puts a program's remembered volume back to `original`: reads the server's memory and
// rewrites the program's entry, keeping its device and mute; writes a new entry when the
// reading shows none (PipeWire's pulse server does not list WirePlumber's memory, but
// takes entries written to it). Under the main loop lock; returns the reading operation
// (null when the server has no such memory). The fix must live until it has ended.
struct RememberedVolumeFix {
    std::string name;
    pa_cvolume original;
    bool written = false;
};

void writeRememberedVolume(pa_context* context, pa_ext_stream_restore_info entry, const pa_cvolume& volume)
{
    if (entry.channel_map.channels == volume.channels)
        entry.volume = volume;
    else
        pa_cvolume_set(&entry.volume, entry.channel_map.channels, pa_cvolume_max(&volume));
    if (pa_operation* write = pa_ext_stream_restore_write(context, PA_UPDATE_REPLACE, &entry, 1, 0, nullptr, nullptr))
        pa_operation_unref(write);
}

pa_operation* startRememberedVolumeFix(pa_context* context, RememberedVolumeFix* fix)
{
    return pa_ext_stream_restore_read(
        context,
        [](pa_context* c, const pa_ext_stream_restore_info* entry, int eol, void* data) {
            auto* self = static_cast<RememberedVolumeFix*>(data);
            if (self->written)
                return;
            if (eol > 0) { // the memory has no entry for the program: make one
                pa_ext_stream_restore_info fresh{};
                fresh.name = self->name.c_str();
                if (!pa_channel_map_init_auto(&fresh.channel_map, self->original.channels, PA_CHANNEL_MAP_DEFAULT))
                    return;
                self->written = true;
                writeRememberedVolume(c, fresh, self->original);
                return;
            }
            if (eol != 0 || !entry || !entry->name || self->name != entry->name || !pa_cvolume_valid(&entry->volume))
                return;
            self->written = true;
            writeRememberedVolume(c, *entry, self->original);
        },
        fix);
}

} // namespace

PulseStreamList::PulseStreamList(PulseConnection& connection, const PulseCaptureDevice& capture,
                                 VolumeRecordFile recordFile)
    : connection_(connection), capture_(capture), recordFile_(std::move(recordFile))
{
    connection_.setSinkInputObserver([this](pa_context* context, pa_subscription_event_type_t type,
                                            std::uint32_t index) { onSinkInputEvent(context, type, index); });
}

PulseStreamList::~PulseStreamList()
{
    connection_.setSinkInputObserver(nullptr);
}

void PulseStreamList::onSinkInputEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index)
{
    ++changes_;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE)
        return;
    const auto found = turnedDown_.find(index);
    if (found == turnedDown_.end())
        return;
    const RecordedVolume record = found->second;
    turnedDown_.erase(found);
    if (record.rememberedAs.empty())
        return;
    // On the main loop's thread, so nothing may wait here: the fix frees itself when
    // its reading operation has ended.
    auto* fix = new RememberedVolumeFix{record.rememberedAs, toCvolume(record.original), false};
    pa_operation* read = startRememberedVolumeFix(context, fix);
    if (!read) {
        delete fix;
        return;
    }
    pa_operation_set_state_callback(
        read,
        [](pa_operation* operation, void* data) {
            if (pa_operation_get_state(operation) != PA_OPERATION_RUNNING)
                delete static_cast<RememberedVolumeFix*>(data);
        },
        fix);
    pa_operation_unref(read);
}

std::optional<std::uint64_t> PulseStreamList::changeMark()
{
    PulseConnection::Lock lock(connection_);
    if (!connection_.context())
        return std::nullopt;
    const std::uint32_t sink = capture_.capturedSink();
    std::string program = capture_.capturedProgram();
    if (connection_.contextsMade() != markedContexts_ || sink != markedSink_ || program != markedProgram_) {
        markedContexts_ = connection_.contextsMade();
        markedSink_ = sink;
        markedProgram_ = std::move(program);
        ++changes_;
    }
    return changes_;
}

std::optional<std::vector<AudioStream>> PulseStreamList::listStreams()
{
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    if (!context)
        return std::nullopt;

    struct Listing {
        std::uint32_t cookie = 0;
        std::uint32_t capturedSink = PA_INVALID_INDEX;
        std::string program;
        std::vector<std::pair<std::uint32_t, AudioStream>> inputs; // by sink
        std::vector<bool> ofProgram;
    } listing;
    listing.cookie = connection_.serverCookie();
    listing.capturedSink = capture_.capturedSink();
    listing.program = capture_.capturedProgram();

    // While no capture runs, the sink a capture would record: the default one. Both
    // requests go out together: one round trip per pass. With one program captured its
    // streams are the captured ones, wherever they play.
    const bool askDefaultSink = listing.capturedSink == PA_INVALID_INDEX && listing.program.empty();
    pa_operation* sinkRequest = nullptr;
    if (askDefaultSink) {
        sinkRequest = pa_context_get_sink_info_by_name(
            context, "@DEFAULT_SINK@",
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                if (eol == 0 && info)
                    static_cast<Listing*>(data)->capturedSink = info->index;
            },
            &listing);
    }
    pa_operation* inputsRequest = pa_context_get_sink_input_info_list(
        context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* result = static_cast<Listing*>(data);
            if (eol != 0 || !info || !info->has_volume || !info->volume_writable)
                return;
            AudioStream stream;
            stream.instanceId = keyFor(result->cookie, info->index);
            stream.handle = info->index;
            if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
                std::uint64_t value = 0;
                const char* end = pid + std::char_traits<char>::length(pid);
                if (const auto [last, error] = std::from_chars(pid, end, value); error == std::errc() && last == end)
                    stream.processId = value;
            }
            if (const char* remembered = pa_proplist_gets(info->proplist, restoreIdProperty))
                stream.rememberedAs = remembered;
            for (unsigned c = 0; c < info->volume.channels; ++c)
                stream.volume.channels.push_back(info->volume.values[c]);
            result->inputs.emplace_back(info->sink, std::move(stream));
            result->ofProgram.push_back(!result->program.empty() && programIdentity(info->proplist) == result->program);
        },
        &listing);
    const bool sinkListed = !askDefaultSink || connection_.await(sinkRequest);
    const bool inputsListed = connection_.await(inputsRequest);
    if (!sinkListed || !inputsListed)
        return std::nullopt;

    // Streams still waiting for their sink (PipeWire assigns it late) come with
    // PA_INVALID_INDEX and are turned down by a later pass.
    std::vector<AudioStream> streams;
    for (std::size_t i = 0; i < listing.inputs.size(); ++i) {
        auto& [sink, stream] = listing.inputs[i];
        if (listing.program.empty())
            stream.onCapturedOutput = sink != PA_INVALID_INDEX && sink == listing.capturedSink;
        else
            stream.onCapturedOutput = sink != PA_INVALID_INDEX && listing.ofProgram[i];
        streams.push_back(std::move(stream));
    }
    return streams;
}

bool PulseStreamList::setVolume(const AudioStream& stream, const StreamVolume& volume)
{
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    const pa_cvolume target = toCvolume(volume);
    if (!context || !pa_cvolume_valid(&target))
        return false;
    struct Result {
        bool ok = false;
    } result;
    const bool done = connection_.await(pa_context_set_sink_input_volume(
        context, static_cast<std::uint32_t>(stream.handle), &target,
        [](pa_context*, int success, void* data) { static_cast<Result*>(data)->ok = success != 0; }, &result));
    return done && result.ok;
}

StreamVolume PulseStreamList::turnedDown(const StreamVolume& original, float factor) const
{
    const pa_volume_t scale = pa_sw_volume_from_linear(factor);
    StreamVolume result;
    for (double v : original.channels)
        result.channels.push_back(pa_sw_volume_multiply(static_cast<pa_volume_t>(v), scale));
    return result;
}

void PulseStreamList::streamEnded(const RecordedVolume& record)
{
    if (record.rememberedAs.empty())
        return;
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    if (!context)
        return;
    RememberedVolumeFix fix{record.rememberedAs, toCvolume(record.original), false};
    // await cancels the reading at its limit, so `fix` is not used after it returns; the
    // write it may have queued is handled by the server before any later request.
    connection_.await(startRememberedVolumeFix(context, &fix));
}

void PulseStreamList::recordsChanged(const VolumeRecords& records)
{
    recordFile_.save(records);
    PulseConnection::Lock lock(connection_);
    turnedDown_.clear();
    const std::uint32_t cookie = connection_.serverCookie();
    for (const auto& [key, record] : records) {
        if (const auto index = indexOf(key, cookie))
            turnedDown_.emplace(*index, record);
    }
}

} // namespace quorlin::host::audio::pulse
