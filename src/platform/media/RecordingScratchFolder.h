#pragma once

#include <QString>

// Where a recording keeps its temporary files (the temporary video, audio spools):
// $XDG_CACHE_HOME/<application id>/recordings, or ~/.cache/... when that is unset or not absolute.
// On disk, unlike the system temporary folder that many systems keep in memory and empty at boot,
// so that an hour's recording costs no RAM and a kept recording survives a restart. Created when
// missing; the system temporary folder when it cannot be.
QString recordingScratchFolder();
