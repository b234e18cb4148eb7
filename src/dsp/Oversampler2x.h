#pragma once

#include "HalfBandFilter.h"
#include "Kernel.h"

#include <vector>

namespace zuvocomp
{
/** 2x up- and down-sampling through two half-band lowpass filters, given as their taps.

    Up-sampling puts a zero between samples, doubles them and filters; down-sampling filters
    and keeps every other sample. Each filter has length 4P − 1 (P at least 1), is symmetric,
    and its odd-indexed taps other than the centre are zero; those are not read. The two
    together delay the signal by P_up + P_down − 1 host samples, a whole number.

    The per-sample work is in the kernels (HalfBandBody.h), built for more than one
    instruction set like the compressor's. Nothing allocates after prepare(). */
class Oversampler2x
{
public:
    explicit Oversampler2x (kernel::Isa isa = kernel::preferred()) noexcept;

    /** Takes the filters, sizes everything for numChannels channels and blocks of up to
        maxBlockSize host samples, and resets. Allocates. */
    void prepare (const std::vector<float>& upTaps,
                  const std::vector<float>& downTaps,
                  int numChannels,
                  int maxBlockSize);

    /** Clears every filter's memory, as if silence had always come in. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return ! channels.empty(); }

    /** The delay from up() to down(), in host samples. */
    int getLatencySamples() const noexcept { return upFilter.numPairs + downFilter.numPairs - 1; }

    /** Up-samples samples [start, start + n) of the first numChannels channels (no more than
        prepared; n no more than the prepared block size) and returns those channels at the
        double rate, 2n samples each, to be worked on in place until down() takes them. */
    float* const* up (const float* const* input, int numChannels, int start, int n) noexcept;

    /** Down-samples what up() returned, after any change in place, into samples
        [start, start + n) of the given channels. */
    void down (float* const* output, int numChannels, int start, int n) noexcept;

private:
    /** A channel's recent samples of one signal in one line: the newest block after the
        history the filter reads, so the kernels never wrap. The history moves back to the
        front only when the line is full. */
    class History
    {
    public:
        void prepare (int historySamples, int maxBlockSize);
        void reset() noexcept;
        /** Room for the next n samples, with the history just before it. */
        float* append (int n) noexcept;

    private:
        std::vector<float> line;
        int keep = 0, end = 0;
    };

    struct Channel
    {
        History input, even, odd;
        std::vector<float> oversampled;
    };

    kernel::Functions kernels;
    std::vector<float> upPairs, downPairs;
    detail::HalfBandFilter upFilter, downFilter;
    std::vector<Channel> channels;
    std::vector<float*> oversampled;
};
} // namespace zuvocomp
