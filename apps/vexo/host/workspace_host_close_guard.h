#pragma once

// Holds back the program window's close while a call is live and asks first, in the kit's dialog:
// "Остаться" (also Esc and the dialog's own close) keeps the window and its calls, "Закрыть" lets
// the close go on, and the program ends its calls as it shuts down. Without a live call the close
// goes on at once; a close that comes while the question is open is held back without a second
// one. Gone or disposed, the guard withdraws an open question and lets every close through.
//
//     WorkspaceHostCloseGuard guard(window, [this] { return liveCallCount(); });
//
// UI thread only; the guard watches the window's events, it never owns the window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {

class WorkspaceHostCloseGuard final : public QObject {
public:
    static inline const QString dialogKey = QStringLiteral("vexo-close-during-call");
    static inline const QString title = QStringLiteral("Закрыть приложение?");
    static inline const QString stayText = QStringLiteral("Остаться");
    static inline const QString closeText = QStringLiteral("Закрыть");
    // What the question says with `calls` live calls (one or more).
    static QString message(int calls);

    // `liveCalls` counts the calls that closing would end.
    WorkspaceHostCloseGuard(QWidget *window, std::function<int()> liveCalls, QObject *parent = nullptr);
    ~WorkspaceHostCloseGuard() override;

    // The open question; null while none is.
    VexoContentDialog *dialog() const { return dialog_; }
    // Idempotent; the destructor runs it.
    void dispose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ask(int calls);
    void closeAfterAnswer(bool close);

    QPointer<QWidget> window_;
    std::function<int()> liveCalls_;
    QPointer<VexoContentDialog> dialog_;
    bool closeConfirmed_ = false;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace vexo
