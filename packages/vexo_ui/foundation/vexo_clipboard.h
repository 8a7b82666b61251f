#pragma once

// VexoClipboard: plain text written to the system clipboard, with an answer. QClipboard::setText
// reports nothing, so the system clipboard writes the text and reads it back: no clipboard (no
// application, or a platform without one) or a read-back that differs, because another program
// took the clipboard or the platform refused the write, is a failure that the caller shows.
//
//     if (!VexoClipboard::system().setText(phone)) showNotice(u"Не удалось скопировать..."_s);
//
// Use on the UI thread.

#include <QString>

namespace vexo {

class VexoClipboard {
public:
    virtual ~VexoClipboard() = default;

    // True when the clipboard holds `text` afterwards.
    virtual bool setText(const QString &text) = 0;

    // The application's clipboard through Qt.
    static VexoClipboard &system();
};

class VexoQtClipboard : public VexoClipboard {
public:
    bool setText(const QString &text) override;
};

}  // namespace vexo
