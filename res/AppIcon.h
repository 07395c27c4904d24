#pragma once

#include <QIcon>

namespace res {

// Icon resource 128: the program's icon, drawn at the sizes a window manager asks for.
QIcon AppIcon();

} // namespace res
