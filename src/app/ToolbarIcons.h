#pragma once
// The toolbar's pictures and the application icon, drawn at start.

#include <QIcon>

namespace vorel {

QIcon CommandIcon(int commandId);
QIcon ApplicationIcon();

}  // namespace vorel
