#pragma once

// ClientSupervisorOutboundDialogFrame: the modal frame of the outbound campaign's dialogs. It lies
// on the window's overlay layer over a dimmed barrier that swallows presses, and holds a title, a
// content area of a fixed size (bounded by the frame's maximum width) and a row of buttons at the
// end. Escape calls escape(); the dialog decides whether it closes. close() hides the dialog and
// deletes it later, so that a press that closes it may still finish.
//
// Use on the UI thread.

#include <QPointer>
#include <QWidget>

#include "vexo_ui/foundation/vexo_theme.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vexo {

struct ClientSupervisorOutboundDialogFrameStyle {
    int padding = 24;
    int titleGap = 12;
    int buttonGap = 24;
    int buttonSpacing = 8;
    int radius = 8;
    int defaultMaximumWidth = 560;  // the kit's dialogs
};

class ClientSupervisorOutboundDialogFrame : public QWidget {
    Q_OBJECT
public:
    // Over `parent`'s window; the frame is at most `maximumWidth` wide (none: the kit's default).
    ClientSupervisorOutboundDialogFrame(QWidget *parent, const QString &key, std::optional<int> maximumWidth,
                                        QSize contentSize);
    ~ClientSupervisorOutboundDialogFrame() override;

    QWidget *frame() const { return frame_; }
    QLabel *titleLabel() const { return title_; }
    void setTitle(const QString &title);
    // The content area, of the size asked for within the frame.
    QWidget *content() const { return content_; }
    QHBoxLayout *buttons() const { return buttons_; }
    bool isClosing() const { return closing_; }

protected:
    // Escape; the default does nothing.
    virtual void escape() {}
    // Shows the dialog on its layer; call once the content is built.
    void present();
    void close();

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    ClientSupervisorOutboundDialogFrameStyle style_;
    VexoThemeCache theme_{this};

private:
    void applyTheme();

    QPointer<QWidget> parent_;
    QWidget *frame_;
    QLabel *title_;
    QWidget *content_;
    QHBoxLayout *buttons_;
    bool closing_ = false;
};

}  // namespace vexo
