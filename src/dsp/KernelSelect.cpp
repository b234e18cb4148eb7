#include "Kernel.h"

#include <cstdlib>
#include <cstring>

namespace zuvocomp::kernel
{
bool available (Isa isa) noexcept
{
    switch (isa)
    {
        case Isa::baseline:
            return true;
        case Isa::avx2:
#if ZUVO_HAVE_AVX2_KERNEL
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
            return false;
#endif
    }
    return false;
}

Functions functions (Isa isa) noexcept
{
#if ZUVO_HAVE_AVX2_KERNEL
    if (isa == Isa::avx2 && available (isa))
        return { avx2::process, avx2::gainCell, avx2::upsample, avx2::downsample };
#endif
    return { baseline::process, baseline::gainCell, baseline::upsample, baseline::downsample };
}

Isa preferred() noexcept
{
    static const Isa choice = []
    {
        const char* forced = std::getenv ("ZUVO_DSP_KERNEL");
        if (forced != nullptr && std::strcmp (forced, "baseline") == 0)
            return Isa::baseline;
        return available (Isa::avx2) ? Isa::avx2 : Isa::baseline;
    }();
    return choice;
}

const char* name (Isa isa) noexcept
{
    return isa == Isa::avx2 ? "avx2" : "baseline";
}
} // namespace zuvocomp::kernel
