#pragma once

// VexoTextController holds the text of an input and its selection (base and extent, as UTF-16
// offsets; a collapsed selection is the caret), and tells its listeners of every change. An owner
// keeps one to read and set what an input shows.
//
//     VexoTextController search;
//     auto subscription = search.changes().listen([](const VexoTextValue &v) { ... });
//     search.setText("Иванов");   // the caret goes to the end

#include <QString>

#include "platform/async/stream.h"

namespace vexo {

struct VexoTextSelection {
    int base = 0;
    int extent = 0;
    bool isCollapsed() const { return base == extent; }
    friend bool operator==(const VexoTextSelection &, const VexoTextSelection &) = default;
};

struct VexoTextValue {
    QString text;
    VexoTextSelection selection;
    friend bool operator==(const VexoTextValue &, const VexoTextValue &) = default;
};

class VexoTextController {
public:
    explicit VexoTextController(QString text = {});

    const VexoTextValue &value() const { return value_; }
    const QString &text() const { return value_.text; }
    const VexoTextSelection &selection() const { return value_.selection; }

    // Sets the text with the caret at its end.
    void setText(QString text);
    // Offsets are clamped into the text.
    void setSelection(VexoTextSelection selection);
    void setValue(VexoTextValue value);
    void clear() { setText({}); }

    // Every change of text or selection, synchronously, in order; an equal value sends nothing.
    async::Stream<VexoTextValue> changes() const { return changes_.stream(); }

private:
    VexoTextValue value_;
    async::StreamController<VexoTextValue> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
