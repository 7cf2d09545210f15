// Message boxes.
#pragma once

#include <QString>
#include <functional>

// A modal box with `text` and an OK button, no icon, centred on the screen; the caption is the
// application's title. Returns when the user presses OK.
void ShowMessage(const QString& text);

// Replaces the box for tests: while a hook is set, ShowMessage calls it with the text and returns
// without showing anything, as if OK was pressed. An empty function restores the box.
using TShowMessageHook = std::function<void(const QString& text)>;
void SetShowMessageHook(TShowMessageHook hook);
