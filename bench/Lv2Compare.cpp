// Times installed LV2 plug-ins in one harness: each plug-in is instantiated through lilv at
// the given rate, fed the same programme material in blocks of the given size, and timed
// block by block; the figure is the median block's cost per sample per channel, which other
// programs on a busy machine hardly move. The plug-ins take turns of a few blocks each, so
// that a busy spell of the machine falls on all of them alike rather than on whichever ran then.
// Plug-ins run at their default settings.
//
//   zuvo_lv2_compare [--rate R] [--block N] [--seconds S] URI...
//
// prints one line per URI: uri, audio channels, ns per sample per channel, real-time factor.

#include "Lv2Host.h"
#include "Median.h"
#include "ProgrammeSignal.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
int quietLog (LV2_Log_Handle, LV2_URID, const char*, ...)
{
    return 0;
}
int quietLogV (LV2_Log_Handle, LV2_URID, const char*, va_list)
{
    return 0;
}

// Work a plug-in schedules is done at once; compressors at their defaults schedule none.
struct Worker
{
    const LV2_Worker_Interface* interface = nullptr;
    LV2_Handle instance = nullptr;

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<Worker*> (handle);
        if (self.interface != nullptr && self.interface->work_response != nullptr)
            return self.interface->work_response (self.instance, size, data);
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status schedule (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<Worker*> (handle);
        if (self.interface != nullptr && self.interface->work != nullptr)
            return self.interface->work (self.instance, respond, handle, size, data);
        return LV2_WORKER_SUCCESS;
    }
};

struct Result
{
    int channels = 0;
    double nsPerSampleChannel = 0.0, realTimeFactor = 0.0;
    std::string problem;
};

/** One plug-in instantiated with its buffers, run one block at a time. */
class Run
{
public:
    Run (LilvWorld* world, const char* uri, double rate, int blockSize)
        : sampleRate (rate),
          block (blockSize)
    {
        LilvNode* uriNode = lilv_new_uri (world, uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
        {
            result.problem = "not installed";
            return;
        }

        rateValue = static_cast<float> (rate);
        blockValue = static_cast<int32_t> (block);
        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        const LV2_URID floatType = urids.map (LV2_ATOM__Float);
        options = {
            LV2_Options_Option { LV2_OPTIONS_INSTANCE,
                                 0,
                                 urids.map (LV2_PARAMETERS__sampleRate),
                                 sizeof (float),
                                 floatType,
                                 &rateValue },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE,
                                 0,
                                 urids.map (LV2_BUF_SIZE__minBlockLength),
                                 sizeof (int32_t),
                                 intType,
                                 &blockValue },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE,
                                 0,
                                 urids.map (LV2_BUF_SIZE__maxBlockLength),
                                 sizeof (int32_t),
                                 intType,
                                 &blockValue },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE,
                                 0,
                                 urids.map (LV2_BUF_SIZE__nominalBlockLength),
                                 sizeof (int32_t),
                                 intType,
                                 &blockValue },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        featureData = {
            LV2_Feature { LV2_URID__map, &urids.mapFeatureData },
            LV2_Feature { LV2_URID__unmap, &urids.unmapFeatureData },
            LV2_Feature { LV2_LOG__log, &log },
            LV2_Feature { LV2_OPTIONS__options, options.data() },
            LV2_Feature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            LV2_Feature { LV2_BUF_SIZE__fixedBlockLength, nullptr },
            LV2_Feature { LV2_WORKER__schedule, &schedule },
        };
        for (auto& feature : featureData)
            features.push_back (&feature);
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, rate, features.data());
        if (instance == nullptr)
        {
            result.problem = "could not be instantiated";
            return;
        }
        worker.instance = lilv_instance_get_handle (instance);
        worker.interface = static_cast<const LV2_Worker_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

        connectPorts (world, plugin);

        result.channels = static_cast<int> (std::min (audioInputs.size(), audioOutputs.size()));
        if (result.channels == 0)
        {
            result.problem = "has no audio input and output";
            return;
        }

        chunkType = urids.map (LV2_ATOM__Chunk);
        source = zuvo::bench::programme (result.channels, rate, 0.5);
        walk = zuvo::bench::LoopingBlocks { source[0].size(), static_cast<size_t> (block) };
        for (auto& channel : audioInputs)
            inputChannels.push_back (channel.data());
        lilv_instance_activate (instance);
        active = true;
    }

    ~Run()
    {
        if (active)
            lilv_instance_deactivate (instance);
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    Run (const Run&) = delete;
    Run& operator= (const Run&) = delete;

    bool ready() const { return active; }

    /** Runs one block; its time counts unless it is part of the warm-up. */
    void step (bool counts)
    {
        walk.fill (source, result.channels, { inputChannels.data() });
        for (size_t a = 0; a < atomBuffers.size(); ++a)
            if (atomIsOutput[a])
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[a].data());
                sequence->atom.size = atomCapacity;
                sequence->atom.type = chunkType;
            }

        const auto t0 = std::chrono::steady_clock::now();
        lilv_instance_run (instance, static_cast<uint32_t> (block));
        const auto t1 = std::chrono::steady_clock::now();
        if (counts)
            times.push_back (std::chrono::duration<double> (t1 - t0).count());
    }

    Result finish()
    {
        if (! times.empty())
        {
            const double median = zuvo::bench::median (times);
            result.nsPerSampleChannel = median * 1.0e9 / (block * result.channels);
            result.realTimeFactor = block / sampleRate / median;
        }
        return result;
    }

private:
    static constexpr uint32_t atomCapacity = 8192;

    void connectPorts (LilvWorld* world, const LilvPlugin* plugin)
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        // Buffers are reserved up front: ports hold pointers into them.
        audioInputs.reserve (numPorts);
        audioOutputs.reserve (numPorts);
        otherBuffers.reserve (numPorts);
        atomBuffers.reserve (numPorts);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                auto& list = isInput ? audioInputs : audioOutputs;
                list.emplace_back (static_cast<size_t> (block), 0.0f);
                lilv_instance_connect_port (instance, i, list.back().data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                if (defaultValue != nullptr)
                {
                    controls[i] = lilv_node_as_float (defaultValue);
                    lilv_node_free (defaultValue);
                }
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atomBuffers.emplace_back (atomCapacity / 8 + 2, 0);
                atomIsOutput.push_back (! isInput);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers.back().data());
                sequence->atom.size = isInput ? sizeof (LV2_Atom_Sequence_Body) : atomCapacity;
                sequence->atom.type = urids.map (isInput ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
                lilv_instance_connect_port (instance, i, sequence);
            }
            else
            {
                otherBuffers.emplace_back (static_cast<size_t> (block), 0.0f); // CV and the like: silence
                lilv_instance_connect_port (instance, i, otherBuffers.back().data());
            }
        }

        for (auto* node : { audioClass, controlClass, atomClass, inputClass })
            lilv_node_free (node);
    }

    double sampleRate;
    int block;
    Result result;

    zuvo::test::lv2::UridMap urids;
    LV2_Log_Log log { nullptr, quietLog, quietLogV };
    Worker worker;
    LV2_Worker_Schedule schedule { &worker, Worker::schedule };
    float rateValue = 0.0f;
    int32_t blockValue = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureData;
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
    bool active = false;
    std::vector<float> controls;
    std::vector<std::vector<float>> audioInputs, audioOutputs, otherBuffers;
    std::vector<std::vector<uint64_t>> atomBuffers; // 8-byte aligned
    std::vector<bool> atomIsOutput;
    LV2_URID chunkType = 0;

    std::vector<std::vector<float>> source;
    zuvo::bench::LoopingBlocks walk { 1, 1 };
    std::vector<float*> inputChannels;
    std::vector<double> times;
};
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0, seconds = 4.0;
    int block = 512;
    std::vector<const char*> uris;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--block") == 0 && i + 1 < argc)
            block = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else
            uris.push_back (argv[i]);
    }
    if (uris.empty() || rate <= 0.0 || block <= 0)
    {
        std::fprintf (stderr, "usage: %s [--rate R] [--block N] [--seconds S] URI...\n", argv[0]);
        return 2;
    }

    // As a host's audio thread would run: denormals flushed.
    _mm_setcsr (_mm_getcsr() | 0x8040);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    int failures = 0;
    {
        std::vector<std::unique_ptr<Run>> runs;
        for (const char* uri : uris)
            runs.push_back (std::make_unique<Run> (world, uri, rate, block));

        // Turns of a few blocks each: the first block of a turn finds the caches holding the
        // plug-in before it and is not counted, so each figure is the plug-in's own steady
        // cost, as when it runs alone, while a busy spell of the machine spans several turns.
        constexpr size_t blocksPerTurn = 8;
        const auto blocks = std::max<size_t> (50, static_cast<size_t> (seconds * rate / block));
        const size_t turns = (blocks + blocksPerTurn - 2) / (blocksPerTurn - 1);
        const size_t warmUpTurns = std::max<size_t> (1, turns / 10);
        for (size_t turn = 0; turn < turns + warmUpTurns; ++turn)
            for (auto& run : runs)
                if (run->ready())
                    for (size_t b = 0; b < blocksPerTurn; ++b)
                        run->step (turn >= warmUpTurns && b > 0);

        for (size_t i = 0; i < runs.size(); ++i)
        {
            const auto r = runs[i]->finish();
            if (! r.problem.empty())
            {
                std::printf ("%s\t-\t-\t-\t%s\n", uris[i], r.problem.c_str());
                ++failures;
                continue;
            }
            std::printf ("%s\t%d\t%.1f\t%.0f\n", uris[i], r.channels, r.nsPerSampleChannel, r.realTimeFactor);
        }
        std::fflush (stdout);
    } // the instances go before the world that loaded them
    lilv_world_free (world);
    return failures == 0 ? 0 : 1;
}
