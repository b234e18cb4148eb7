#pragma once

#include "UpdateResult.h"

namespace zuvo::test
{
/** A check's result, field by field, in the order the struct declares them. */
inline update::UpdateResult makeResult (bool updateAvailable,
                                        bool failed,
                                        const char* version,
                                        const char* notes,
                                        const char* url)
{
    update::UpdateResult r;
    r.updateAvailable = updateAvailable;
    r.failed = failed;
    r.latestVersion = version;
    r.notes = notes;
    r.downloadUrl = url;
    return r;
}
} // namespace zuvo::test
