#pragma once

#include "acquisition/owner_search.h"

class QWidget;

namespace quorvane::acquisition {

// The top-level widgets of this process in stacking order, the active window first, each of
// them the process's own; titles convert with TitleCodePage.
TopWindowList& ProcessTopWindows();

// The handle of a top-level widget, and the live top-level widget of a handle (null when the
// widget has gone or the handle names none).
WindowHandle WindowHandleOf(const QWidget* widget);
QWidget* TopWidgetOf(WindowHandle window);

}  // namespace quorvane::acquisition
