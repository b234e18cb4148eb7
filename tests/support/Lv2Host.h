#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** A plain LV2 host on the system's lilv, for the tests: it loads the built bundle, owns the
    control port values as a host does and runs the plug-ins block by block. */
namespace zuvo::test::lv2
{
constexpr uint32_t kNumControls = 8;
constexpr uint32_t kEnabledPort = 8;
constexpr uint32_t kLatencyPort = 9;
constexpr uint32_t kFirstAudioPort = 10;

inline const char* uriFor (int numChannels)
{
    return numChannels == 1 ? ZUVO_LV2_MONO_URI : ZUVO_LV2_URI;
}

/** What the host offers at instantiation. */
enum class Features
{
    plain, // URID map and unmap, options with the block lengths, bounded block length
    noOptions, // URID map and unmap only
    none // nothing at all
};

const char* nameOf (Features features);

class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeatureData;
    LV2_URID_Unmap unmapFeatureData;

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
};

/** The lilv world with the built bundle (and the system's LV2 vocabularies) loaded; shared by
    every plug-in of a test program. */
class World
{
public:
    static World& get();

    LilvWorld* world() const noexcept { return lilvWorld; }
    const LilvPlugin* plugin (int numChannels) const;
    UridMap& urids() noexcept { return map; }

    /** A preset as a host lists it: found through the manifest, its own file then loaded. */
    struct Preset
    {
        std::string uri, label, comment;
    };
    std::vector<Preset> presets (int numChannels);

private:
    World();
    ~World();

    LilvWorld* lilvWorld = nullptr;
    UridMap map;
};

/** One plug-in instance with its ports connected to the host's own memory. */
class Plugin
{
public:
    Plugin (int numChannels, double sampleRate, Features features = Features::plain, int blockLength = 512);
    ~Plugin();

    bool isLoaded() const noexcept { return instance != nullptr; }
    std::string error;

    const int numChannels;
    const double sampleRate;

    /** The host's value of a control input port, by index or symbol; the plug-in reads it at its
        next block. */
    float& control (uint32_t index) { return controls[index]; }
    float& control (const char* symbol);
    float& enabled() { return controls[kEnabledPort]; }
    float latency() const { return controls[kLatencyPort]; }

    /** Leaves a control port unconnected until connectAll(). */
    void disconnect (uint32_t port);
    void connectAll();

    void activate();
    void deactivate();

    /** One call of run(): input and output are the host's buffers and may be the same; a null
        array or channel leaves that port unconnected. */
    void run (const float* const* input, float* const* output, uint32_t numSamples);

    /** Runs the buffer through in calls of blockSize, in place, with the hook before each call
        (a host's automation). */
    void process (juce::AudioBuffer<float>& buffer,
                  int blockSize,
                  const std::function<void (int call)>& beforeCall = {},
                  bool inPlace = false);

    /** The state as lilv saves it (plug-in state and port values), as Turtle text. */
    std::string saveState();

    /** Restores Turtle text from saveState() as lilv does: the plug-in's state, then the ports. */
    bool restoreState (const std::string& turtle);

    /** Applies a preset the world knows, as lilv restores any state; false if lilv cannot read it. */
    bool applyPreset (const std::string& uri);

    /** The plug-in's state interface, called directly: what it stores, and what it answers when
        given these values to retrieve. */
    struct StoredValue
    {
        std::string key, type;
        std::vector<char> data;
        uint32_t flags = 0;
    };
    LV2_State_Status saveDirect (std::vector<StoredValue>& stored);
    LV2_State_Status restoreDirect (const std::vector<StoredValue>& values);

    LV2_Handle handle() const;
    LilvInstance* lilvInstance() const noexcept { return instance; }

    /** What a host's own lilv calls on this instance need besides it. */
    const LilvPlugin* lilvPlugin() const noexcept { return plugin; }
    const LV2_Feature* const* features() const noexcept { return featureList.data(); }

private:
    bool restore (LilvState* state);

    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::array<float, kFirstAudioPort> controls {};
    bool active = false;

    int32_t blockLength;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> featureList;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
} // namespace zuvo::test::lv2
