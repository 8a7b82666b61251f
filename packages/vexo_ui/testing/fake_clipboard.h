#pragma once

// FakeClipboard: a clipboard for tests that keeps what was written and fails on request.
//
//     FakeClipboard clipboard;
//     clipboard.failing = true;   // every setText() now answers false and keeps nothing

#include <QStringList>

#include "vexo_ui/foundation/vexo_clipboard.h"

namespace vexo::testing {

class FakeClipboard : public VexoClipboard {
public:
    bool setText(const QString &text) override {
        attempts.append(text);
        if (failing) return false;
        this->text = text;
        return true;
    }

    bool failing = false;
    QString text;          // the last text kept
    QStringList attempts;  // every text offered, kept or not
};

}  // namespace vexo::testing
