#pragma once

#include "platform/screen/linux/PortalRequest.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The desktop portal's Screenshot: the desktop takes the picture (with `interactive`, after the
// user chose what, in the desktop's own tool) and leaves it in a file.
namespace ScreenshotPortal {

// The local file the desktop wrote; none when the user cancelled. Throws TextError when the
// portal is missing or fails.
QCoro::Task<std::optional<QString>> take(PortalAddress portal, bool interactive);

} // namespace ScreenshotPortal
